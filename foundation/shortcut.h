// Archive member output: shortcut texts, the output-path check, and the writers of member files.
#pragma once

#include <cstdint>

#include "plugin_api.h"

constexpr char SHORTCUT_MAGIC[] = "Vexilmora Archive Shortcut 2\n";
constexpr uint32_t SHORTCUT_MAGIC_LENGTH = 29;
constexpr uint32_t PATH_BUFFER = 260;

// Formats into buf of size bytes with snprintf; false when the result does not fit (nothing is cut).
bool format_bounded(char* buf, size_t size, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// The one check that keeps archive output inside out_dir: false for a member name with a drive, a leading
// separator or a ".." part (and, on Windows, a device name such as CON or NUL as a part).
bool member_name_is_safe(const char* member_name);

// out = out_dir followed by member_name, in a PATH_BUFFER-byte buffer. ERR_WRITE when the name is not safe
// or the path does not fit.
ERRCODE member_output_path(char* out, const char* out_dir, const char* member_name);

// The one place member files are created (both writers below go through it, and so must any plug-in writer):
// replaces a file of that name. INVALID_HANDLE_VALUE when it cannot.
HANDLE create_member_file(const char* out_path);

// Formats the five shortcut lines for a member; false when they do not fit. Offsets and sizes are unsigned.
bool format_shortcut_text(char* buf, size_t size, const char* archive, uint32_t offset, uint32_t member_size,
                          const char* tag);

// The shortcut half of a member writer: creates out_path (CREATE_ALWAYS, ERR_WRITE when it cannot), reports
// progress 0 when with_progress (ERR_CANCELLED when the host stops), writes the five lines and the plug-in's
// tail (none from WriteOneFile). A file left by a failure stays.
ERRCODE write_member_shortcut(const char* out_path, const char* archive, uint32_t offset, uint32_t member_size,
                              const _callbackinfo* cb, bool with_progress, const void* tail, uint32_t tail_length);

constexpr uint32_t WRITE_CHUNK = 0x10000;

class bytestream;

// The data half: creates out_path (CREATE_ALWAYS, ERR_WRITE when it cannot) and copies length bytes from offset
// of src's window in WRITE_CHUNK pieces, reporting progress before each when with_progress (ERR_CANCELLED when
// the host stops). Bytes src cannot deliver are written as zeros. A file left by a failure stays.
ERRCODE write_member_data(bytestream& src, uint32_t offset, uint32_t length, const char* out_path,
                          const _callbackinfo* cb, bool with_progress);
