// Where the reference host meets the operating system: input handles, plug-in modules, the blocks plug-ins hand
// out, directories and path separators. One implementation for Linux, one for Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win.h"

namespace vmx::sys {

// A read-only handle of a regular file, as a plug-in expects to be given it; INVALID_HANDLE_VALUE for anything
// else (a directory, a FIFO, a device), which would hang or confuse a plug-in, with the reason in *why as the
// system words it ("No such file or directory", "Is a directory", ...) when why is not null.
HANDLE open_input(const std::string& path, std::string* why = nullptr);
void close_input(HANDLE handle);
// The size of an open input; false when it cannot be told.
bool input_size(HANDLE handle, uint64_t* size);

// Blocks handed out by plug-ins come from the process heap: the C allocator of the Linux layer, the heap of
// GetProcessHeap on Windows, where each plug-in carries its own C run-time and free() would be the wrong one.
void release_block(void* block);
void* allocate_block(size_t size);
// The usable size of such a block; 0 when it cannot be told.
uint64_t block_size(const void* block);

// A plug-in module: null with a reason when it cannot be loaded.
void* load_module(const std::string& path, std::string* error);
// String resource `id` of a module file, read from the file without loading it (no code of it runs); false when
// the file holds no such resource. Plug-ins carry their information string as resource 1024.
bool read_module_string(const std::string& path, unsigned id, std::string* text);
void* module_symbol(void* module, const char* name);
void unload_module(void* module);

// Every name in dir but "." and ".."; false when dir cannot be read.
bool list_directory(const std::string& dir, std::vector<std::string>* names);
bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);
// What tells a file's state before a command apart from its state after: kind, size and times of change.
struct file_state {
    bool directory = false;
    uint64_t size = 0;
    uint64_t modified = 0;  // in the system's own units
    uint64_t changed = 0;   // Linux: the status change time, which any write moves; Windows: 0
    bool operator==(const file_state& o) const {
        return directory == o.directory && size == o.size && modified == o.modified && changed == o.changed;
    }
};
bool get_file_state(const std::string& path, file_state* state);
// Creates one directory; an existing one is fine. False with a reason otherwise.
bool make_directory(const std::string& path, std::string* error);

// Path separators: "/" on Linux; "/" and "\" on Windows, where the second byte of a double-byte character of the
// file code page is never one (system_code_page::char_length). npos when there is none.
size_t next_path_separator(const std::string& path, size_t from);
size_t last_path_separator(const std::string& path);
bool ends_with_path_separator(const std::string& path);

// What separates the directories of a list in an environment variable.
#if defined(_WIN32)
constexpr char PATH_LIST_SEPARATOR = ';';
#else
constexpr char PATH_LIST_SEPARATOR = ':';
#endif

bool stderr_is_terminal();

// The whole path of a file named relative to the current directory, as a viewer hands its plug-ins a file: the
// current directory and path joined (on Windows as GetFullPathNameA joins them), or the path as it is when it is
// absolute already. The path as typed where no whole path the system opens can be formed: the current directory
// cannot be told (it was removed) or the joined path would reach PATH_MAX bytes. *whole, when given, says which.
std::string absolute_path(const std::string& path, bool* whole = nullptr);

}  // namespace vmx::sys
