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
// else (a directory, a FIFO, a device), which would hang or confuse a plug-in.
HANDLE open_input(const std::string& path);
void close_input(HANDLE handle);

// Blocks handed out by plug-ins come from the process heap: the C allocator of the Linux layer, the heap of
// GetProcessHeap on Windows, where each plug-in carries its own C run-time and free() would be the wrong one.
void release_block(void* block);
void* allocate_block(size_t size);
// The usable size of such a block; 0 when it cannot be told.
uint64_t block_size(const void* block);

// A plug-in module: null with a reason when it cannot be loaded.
void* load_module(const std::string& path, std::string* error);
void* module_symbol(void* module, const char* name);
void unload_module(void* module);

// Every name in dir but "." and ".."; false when dir cannot be read.
bool list_directory(const std::string& dir, std::vector<std::string>* names);
bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);
// Creates one directory; an existing one is fine. False with a reason otherwise.
bool make_directory(const std::string& path, std::string* error);

// Path separators: "/" on Linux; "/" and "\" on Windows, where the second byte of a code page 932 double-byte
// character is never one. npos when there is none.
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

}  // namespace vmx::sys
