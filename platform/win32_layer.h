// The Win32 subset the plug-ins use, standing in for the Windows kernel, user library and registry on Linux.
// Each function's source comment names the Windows behaviour it copies and where it differs. On failure every
// function returns what the real call returns and sets GetLastError as it does (thread-local). Each plug-in links
// its own static copy of the layer with hidden symbols (see the end of this file for the two hooks that cross that
// boundary). Linux only: on Windows foundation/win.h includes <windows.h> instead.
//
// What the layer fixes, so that a host, the tests and every plug-in agree on it:
// - A HANDLE a host passes is a POSIX file descriptor, (HANDLE)(intptr_t)fd; INVALID_HANDLE_VALUE is
//   (HANDLE)(intptr_t)-1. CreateFileA opens regular files only: a FIFO or device named by a file's contents would
//   hang a plug-in.
// - The process heap is the C allocator: HeapAlloc with HEAP_ZERO_MEMORY is calloc, HeapReAlloc realloc (zeroing
//   the new part when asked), HeapFree free; a host frees what a plug-in hands out with free().
// - Paths take '\' and '/' alike; '\' becomes '/' before it reaches the file system, except where it is the
//   second byte of a double-byte character. Names are bytes, never re-encoded.
// - The system code page is 932 (lead bytes 0x81-0x9F and 0xE0-0xFC): splitting paths and comparing names without
//   case keep each double-byte character whole and fold only ASCII letters. A '/' or '.' is never a character's
//   second byte, so a Linux path splits where Linux splits it, whatever byte stands before them.
// - HKEY_CURRENT_USER is a text file in the registry editor's export format: $VEXILMORA_REGISTRY, else
//   $XDG_CONFIG_HOME/vexilmora/registry.reg (~/.config/vexilmora/registry.reg). A missing file is an empty
//   registry, one that cannot be parsed reads as missing keys; writes replace the file atomically.
// - There is no window system: DialogBoxParamA runs a dialog procedure headless with the clicks a registered driver
//   supplies, and fails as a dialog that cannot be created when there is none.
// - String resource 1024 (LoadStringA) is the plug-in's information string; the DLL entry point is a load-time
//   constructor that records the module handle.
#pragma once

#include <cstddef>
#include <cstdint>

typedef void* HANDLE;
typedef void* HMODULE;
typedef void* HINSTANCE;
typedef void* HWND;
typedef void* HKEY;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int BOOL;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LPARAM;
typedef uintptr_t WPARAM;
typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef void* LPSECURITY_ATTRIBUTES;
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define WINAPI
#define CALLBACK
#define APIENTRY

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u
#define FILE_ATTRIBUTE_READONLY 0x1u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define PAGE_READONLY 0x02u
#define FILE_MAP_READ 0x0004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILE_EXISTS 80L
#define ERROR_MORE_DATA 234L
#define ERROR_HANDLE_EOF 38L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_GEN_FAILURE 31L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_DISK_FULL 112L
#define ERROR_INVALID_NAME 123L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_INVALID_ADDRESS 487L
#define ERROR_NOACCESS 998L
#define ERROR_FILE_INVALID 1006L
#define ERROR_REGISTRY_CORRUPT 1015L
#define ERROR_KEY_DELETED 1018L
#define ERROR_MAPPED_ALIGNMENT 1132L
#define ERROR_CANCELLED 1223L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_CLOSE 0x0010u
#define BST_UNCHECKED 0u
#define BST_CHECKED 1u
#define BST_INDETERMINATE 2u
#define BN_CLICKED 0u
#define IDOK 1
#define IDCANCEL 2

#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define HKEY_USERS ((HKEY)(uintptr_t)0x80000003u)
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define REG_OPTION_NON_VOLATILE 0u
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#define MAKEINTRESOURCEA(i) ((LPSTR)(uintptr_t)((WORD)(i)))
#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xffff))

extern "C" {

// Kernel: files. A file HANDLE is a POSIX descriptor, (HANDLE)(intptr_t)fd (so descriptor 0 is the null
// pointer; INVALID_HANDLE_VALUE is -1). Every path the layer is given may use `\` or `/`; `\` becomes `/`
// before the file system, except a 0x5C that is the trail byte of a CP932 double-byte character. Names are
// bytes. CreateFileA opens regular files only: a directory, FIFO, device or socket is refused
// (ERROR_ACCESS_DENIED) without being opened. Share modes are accepted and ignored. ReadFile/WriteFile are
// synchronous (overlapped must be null) and loop until done, end of file or error.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD attributes, HANDLE template_file);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, LPDWORD written, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD size_high);
BOOL CloseHandle(HANDLE object);
DWORD GetLastError(void);
void SetLastError(DWORD error);

// Kernel: thread-local storage slots on POSIX thread keys. TlsAlloc answers TLS_OUT_OF_INDEXES when no slot is
// left; TlsGetValue answers null for a slot this thread never set and sets the last error to ERROR_SUCCESS, as it
// does; TlsSetValue and TlsFree answer FALSE (ERROR_INVALID_PARAMETER) for a slot that is not taken.
#define TLS_OUT_OF_INDEXES ((DWORD)0xFFFFFFFF)
DWORD TlsAlloc(void);
BOOL TlsFree(DWORD index);
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);

// Kernel: read-only mappings of a whole file. A mapping HANDLE is a heap record kept in a registry of live
// mappings, so CloseHandle tells it from a descriptor. PAGE_READONLY / FILE_MAP_READ only; a zero-length file
// cannot be mapped (ERROR_FILE_INVALID); views need a 64 KiB-aligned offset and outlive the handles.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD size_high,
                          DWORD size_low, LPCSTR name);
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, size_t bytes);
BOOL UnmapViewOfFile(LPCVOID view);

// Kernel: the process heap is the C allocator: HeapAlloc is calloc(1, n) with HEAP_ZERO_MEMORY, else malloc
// (n == 0 gives a valid block); HeapReAlloc is realloc, zero-filling the part beyond the old size when asked;
// HeapFree is free. A host frees blocks with free().
HANDLE GetProcessHeap(void);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, size_t bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, size_t bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);

// Kernel: directories and attributes. CreateDirectoryA makes one directory (ERROR_ALREADY_EXISTS,
// ERROR_PATH_NOT_FOUND); GetFileAttributesA answers FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_READONLY (no write
// permission bit) or FILE_ATTRIBUTE_NORMAL, INVALID_FILE_ATTRIBUTES when missing.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
DWORD GetFileAttributesA(LPCSTR path);

// User library: string resources (from platform_resource_string, below) and the headless dialog (driven by
// vexilmora_dialog_driver, below). LoadStringA copies at most buffer_size - 1 characters and a NUL and returns
// the count; 0 for a missing string, a null buffer or a size <= 0. The HWND of a dialog points at the layer's
// record; CheckDlgButton/IsDlgButtonChecked keep per-control states while DialogBoxParamA runs.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_size);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc, LPARAM init);
BOOL EndDialog(HWND dialog, INT_PTR result);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// Registry: HKEY_CURRENT_USER kept in a text file in the registry editor's REGEDIT4 export format:
// $VEXILMORA_REGISTRY, else $XDG_CONFIG_HOME/vexilmora/registry.reg, else ~/.config/vexilmora/registry.reg.
// Read anew on every call; a missing file is an empty registry; an unparsable file has no keys (and is never
// overwritten: writes give ERROR_REGISTRY_CORRUPT); writes keep every other line and replace the file
// atomically (temporary file + rename). HKEY_CURRENT_USER\Software always exists, as in Windows. Key and value
// names compare case-insensitively (ASCII letters only, double-byte characters whole). An HKEY from
// RegOpenKeyExA/RegCreateKeyExA is a heap record holding the key's path, freed by RegCloseKey. Other
// predefined roots are empty and read-only. Format details: registry.cpp.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM sam, HKEY* result);
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR class_name, DWORD options, REGSAM sam,
                        LPSECURITY_ATTRIBUTES security, HKEY* result, LPDWORD disposition);
LSTATUS RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size);
LSTATUS RegSetValueExA(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data, DWORD data_size);
LSTATUS RegCloseKey(HKEY key);

// Code page 932 multibyte strings: a lead byte (0x81-0x9F, 0xE0-0xFC) and the byte after it are one character
// when that byte can be a second byte (0x40-0x7E, 0x80-0xFC: never a NUL, '/' or '.'); otherwise the lead byte
// is a character of its own, as the last byte of a UTF-8 character often is (code_page_932.h).
// _splitpath accepts `\` and `/` (not a second byte) as separators and cuts each part at a character boundary
// to fit _MAX_DRIVE/_MAX_DIR/_MAX_FNAME/_MAX_EXT; any output may be null. _mbsicmp/_mbsnbicmp fold ASCII
// letters only and compare a double-byte character whole; _mbsnbicmp reads no byte past a NUL or past its
// n-byte limit (of a character straddling the limit, the lead byte is compared as a character of its own), so
// it may be handed buffers of n bytes without a NUL. A null argument gives
// _NLSCMPERROR. _ismbcprint takes one character: a single byte is printable when it is ASCII 0x20-0x7E or a
// half-width katakana 0xA1-0xDF; a double-byte character (lead byte << 8 | trail byte) when its lead byte is one
// and its trail byte is 0x40-0x7E or 0x80-0xFC.
int _ismbblead(unsigned int c);
int _ismbcprint(unsigned int c);
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
int _mbsicmp(const unsigned char* a, const unsigned char* b);
int _mbsnbicmp(const unsigned char* a, const unsigned char* b, size_t n);

}  // extern "C"

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
#define MAX_PATH 260
#define _NLSCMPERROR 2147483647

// ---------------------------------------------------------------------------------------------------------
// Layer-only hooks (not Win32).
//
// String resources: every plug-in's CMake declaration generates
//     extern "C" const char* platform_resource_string(UINT id);
// (the information string for id 1024, nullptr otherwise). LoadStringA returns it. The layer refers to it
// weakly, so a test or the host links without it: LoadStringA then finds no string and returns 0.
//
// The headless dialog: DialogBoxParamA sends WM_INITDIALOG and then hands the dialog to a driver, which
// clicks buttons by calling the DLGPROC it is given:
//     proc(dialog, WM_COMMAND, control_id, 0);
// The driver is a global C function that the host or the test defines and exports from the executable (link
// it with -rdynamic / ENABLE_EXPORTS, or from a library loaded RTLD_GLOBAL):
//     extern "C" __attribute__((visibility("default")))
//     void vexilmora_dialog_driver(HWND dialog, DLGPROC proc);
// Each plug-in carries its own hidden static copy of this layer, so the layer finds the driver at every
// DialogBoxParamA call with dlsym(RTLD_DEFAULT, VEXILMORA_DIALOG_DRIVER_SYMBOL). Without one, DialogBoxParamA
// fails as a dialog that cannot be created: it returns -1 (GetLastError: ERROR_NOT_SUPPORTED).
// The proc the driver receives is the layer's forwarder to the dialog procedure: once EndDialog has been
// called it delivers nothing more (returns 0). The layer's IsDlgButtonChecked/CheckDlgButton work on the
// dialog while the driver runs, but a driver in another module cannot reach the plug-in's hidden copy of
// them: it only sends messages, and it asks the layer which buttons are checked with the layer-only message
//     proc(dialog, VEXILMORA_DM_NEXT_CHECKED, first_id, 0);
// which answers the lowest control id at or above first_id whose state is BST_CHECKED, or -1, and never
// reaches the dialog procedure. When the driver returns with the dialog not yet ended, the layer closes it
// as the close box would: WM_CLOSE, then WM_COMMAND IDCANCEL; if the procedure still does not call
// EndDialog, DialogBoxParamA returns -1 (GetLastError: ERROR_CANCELLED).
// ---------------------------------------------------------------------------------------------------------
extern "C" __attribute__((visibility("hidden"))) const char* platform_resource_string(UINT id);

#define VEXILMORA_DIALOG_DRIVER_SYMBOL "vexilmora_dialog_driver"
#define VEXILMORA_DM_NEXT_CHECKED 0xBF00u  // in the application's message range, which no dialog here uses
typedef void (*vexilmora_dialog_driver_fn)(HWND dialog, DLGPROC proc);
