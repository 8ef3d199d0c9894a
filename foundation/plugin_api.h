// The host boundary: records that cross it, result codes, exports and the callback helpers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win.h"

enum ERRCODE : int32_t {
    ERR_OK = 0,
    ERR_CANCELLED = 1,
    ERR_NOT_SUPPORTED = 2,
    ERR_CORRUPT = 3,
    ERR_NO_MEMORY = 4,
    ERR_OPEN = 6,
    ERR_PAST_END = 7,
    ERR_DIALOG = 8,
    ERR_INTERNAL = 9,
    ERR_WRITE = 10,
    ERR_READ = 11,
    ERR_NO_MEMBER = 13,
    ERR_BAD_SHORTCUT = 14,
};

enum : uint8_t {
    CB_WRITE_SHORTCUTS = 1,
    CB_CASE_SENSITIVE = 2,
    CB_NO_PROGRESS = 8,
};

struct _callbackinfo;

extern "C" {
typedef int (*progress_fn)(int done, int total, const _callbackinfo* cb);
typedef int (*find_companion_fn)(const char* wanted, char* found, const _callbackinfo* cb);
typedef int (*shortcut_reader_fn)(const char* archive, int offset, int size, const char* tag, const void* tail,
                                  int tail_length, const _callbackinfo* cb, void** data, int* data_size);
}

struct _callbackinfo {
    char shortcut_tag[260];
    progress_fn progress;
    void* reserved1;
    find_companion_fn find_companion;
    shortcut_reader_fn shortcut_reader;
    uint8_t reserved2[8];
    uint8_t flags;
};

struct _pixelinfo {
    int32_t left;
    int32_t top;
    int32_t source_depth;
    int32_t reserved;
    uint8_t transparent[4];  // [0..2]: index, or blue, green, red; [3]: 0xFF none, 0 set
    BITMAPINFOHEADER header;
    RGBQUAD palette[256];
};

static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(_pixelinfo) == 1084, "_pixelinfo is 1084 bytes on both targets");
#if defined(_WIN32) && !defined(_WIN64)
static_assert(offsetof(_callbackinfo, progress) == 260, "_callbackinfo layout");
static_assert(offsetof(_callbackinfo, reserved1) == 264, "_callbackinfo layout");
static_assert(offsetof(_callbackinfo, find_companion) == 268, "_callbackinfo layout");
static_assert(offsetof(_callbackinfo, shortcut_reader) == 272, "_callbackinfo layout");
static_assert(offsetof(_callbackinfo, reserved2) == 276, "_callbackinfo layout");
static_assert(offsetof(_callbackinfo, flags) == 284, "_callbackinfo layout");
#endif

#if defined(_WIN32)
#define VMX_EXPORT __declspec(dllexport)
#else
#define VMX_EXPORT __attribute__((visibility("default")))
#endif

class bytestream;

// Exports. Each plug-in defines the ones of its kind; the declarations fix their signatures.
extern "C" {
VMX_EXPORT int GetVexilmoraPluginInfo(char* info_buffer, int info_buffer_size);
VMX_EXPORT ERRCODE IsSupported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb);
VMX_EXPORT ERRCODE GetPicture(const char* file_name, HANDLE file_handle, int offset, _pixelinfo** info, BYTE** bits,
                              _callbackinfo* cb);
VMX_EXPORT ERRCODE GetMultiPicture(const char* file_name, HANDLE file_handle, int offset, int* count,
                                   _pixelinfo*** infos, BYTE*** bits_list, _callbackinfo* cb);
VMX_EXPORT ERRCODE ExtractFiles(const char* archive_path, int offset, const char* out_dir, _callbackinfo* cb);
VMX_EXPORT ERRCODE ExtractOneFile(const char* archive_path, int offset, const char* out_dir, const char* member_name,
                                  _callbackinfo* cb);
VMX_EXPORT ERRCODE ExtractShortcut(const char* archive_path, int offset, int member_size, const char* tail,
                                   int tail_length, _callbackinfo* cb, BYTE** out_data, int* out_size);
VMX_EXPORT ERRCODE WriteOneFile(bytestream* src, int offset, int member_size, const char* out_path,
                                const _callbackinfo* cb, bool with_progress, bool force_data);
}

// The module handle recorded at load, and what a plug-in wants done before it answers its information string.
extern HMODULE g_module;
extern void (*g_before_info)();

// The only way plug-in code reaches the host's callbacks; each does nothing and returns 0 when cb or its
// function pointer is null.
int call_progress(int done, int total, const _callbackinfo* cb);
int call_find_companion(const char* wanted, char* found, const _callbackinfo* cb);
int call_shortcut_reader(const char* archive, int offset, int size, const char* tag, const void* tail, int tail_length,
                         const _callbackinfo* cb, void** data, int* data_size);

// Archive exports take a null cb as a record with flags 0 and no callbacks.
const _callbackinfo* callbackinfo_or_empty(const _callbackinfo* cb);
