// The reference host's operating-system calls: POSIX descriptors and dlopen on Linux, the Win32 API on Windows.
#include "portable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vmx::sys {

#if defined(_WIN32)

namespace {

bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

std::string last_error_text() {
    const DWORD code = GetLastError();
    char text[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             (DWORD)sizeof(text), nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.')) n--;
    std::string out(text, n);
    return out.empty() ? "system error " + std::to_string(code) : out + " (system error " + std::to_string(code) + ")";
}

}  // namespace

HANDLE open_input(const std::string& path, std::string* why) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Directories do not open without backup semantics and answer "access denied", which misleads.
        const std::string reason = last_error_text();
        if (why) *why = is_directory(path) ? "Is a directory" : reason;
        return INVALID_HANDLE_VALUE;
    }
    // Devices and pipes open but are not disk files.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        if (why) *why = "Not a regular file";
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

void close_input(HANDLE handle) { CloseHandle(handle); }

bool input_size(HANDLE handle, uint64_t* size) {
    LARGE_INTEGER n;
    if (!GetFileSizeEx(handle, &n)) return false;
    *size = (uint64_t)n.QuadPart;
    return true;
}

void release_block(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

void* allocate_block(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

uint64_t block_size(const void* block) {
    const SIZE_T size = HeapSize(GetProcessHeap(), 0, block);
    return size == (SIZE_T)-1 ? 0 : (uint64_t)size;
}

// LoadLibrary wants backslashes, and a full path so that no search order applies. "/" is never the second byte
// of a double-byte character.
std::string native_module_path(const std::string& path) {
    std::string native = path;
    for (char& c : native)
        if (c == '/') c = '\\';
    char full[MAX_PATH] = {};
    const DWORD n = GetFullPathNameA(native.c_str(), (DWORD)sizeof(full), full, nullptr);
    if (n > 0 && n < sizeof(full)) native = full;
    return native;
}

void* load_module(const std::string& path, std::string* error) {
    // A DLL that cannot be loaded must not stop the host with a message box.
    const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(native_module_path(path).c_str());
    if (!module) *error = last_error_text();
    SetErrorMode(old_mode);
    return (void*)module;
}

bool read_module_string(const std::string& path, unsigned id, std::string* text) {
    // As data: the file is mapped for its resources only; its imports are not resolved and none of its code runs.
    const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryExA(native_module_path(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    SetErrorMode(old_mode);
    if (!module) return false;
    char buffer[1024] = {};
    const int n = LoadStringA(module, id, buffer, (int)sizeof(buffer));
    FreeLibrary(module);
    if (n <= 0 || n >= (int)sizeof(buffer)) return false;
    text->assign(buffer, (size_t)n);
    return true;
}

void* module_symbol(void* module, const char* name) { return (void*)GetProcAddress((HMODULE)module, name); }

void unload_module(void* module) { FreeLibrary((HMODULE)module); }

bool list_directory(const std::string& dir, std::vector<std::string>* names) {
    names->clear();
    const std::string pattern = (dir.empty() ? std::string(".") : dir) + (ends_with_path_separator(dir) ? "*" : "\\*");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names->push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}

bool is_regular_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool is_directory(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool get_file_state(const std::string& path, file_state* state) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    state->directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    state->size = ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    state->modified = ((uint64_t)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
    state->changed = 0;
    return true;
}

bool make_directory(const std::string& path, std::string* error) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    // A drive ("C:") answers access denied rather than "exists".
    if (GetLastError() == ERROR_ALREADY_EXISTS || is_directory(path)) return true;
    *error = path + ": " + last_error_text();
    return false;
}

size_t next_path_separator(const std::string& path, size_t from) {
    for (size_t i = 0; i < path.size(); i++) {
        if (is_lead_byte((unsigned char)path[i]) && i + 1 < path.size()) {
            i++;
            continue;
        }
        if (i >= from && (path[i] == '/' || path[i] == '\\')) return i;
    }
    return std::string::npos;
}

size_t last_path_separator(const std::string& path) {
    size_t last = std::string::npos;
    for (size_t i = next_path_separator(path, 0); i != std::string::npos; i = next_path_separator(path, i + 1))
        last = i;
    return last;
}

bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

#else

HANDLE open_input(const std::string& path, std::string* why) {
    // O_NONBLOCK keeps a FIFO from hanging the open.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (why) *why = strerror(errno);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why) *why = S_ISDIR(st.st_mode) ? strerror(EISDIR) : "Not a regular file";
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return (HANDLE)(intptr_t)fd;
}

void close_input(HANDLE handle) { close((int)(intptr_t)handle); }

bool input_size(HANDLE handle, uint64_t* size) {
    struct stat st;
    if (fstat((int)(intptr_t)handle, &st) != 0) return false;
    *size = (uint64_t)st.st_size;
    return true;
}

void release_block(void* block) { free(block); }

void* allocate_block(size_t size) { return malloc(size); }

uint64_t block_size(const void* block) { return malloc_usable_size(const_cast<void*>(block)); }

#if defined(__SANITIZE_ADDRESS__)
#define VMX_KEEP_MODULES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VMX_KEEP_MODULES 1
#endif
#endif

void* load_module(const std::string& path, std::string* error) {
    int flags = RTLD_LOCAL | RTLD_NOW;
#if defined(VMX_KEEP_MODULES)
    // The leak checker runs at exit and can name a plug-in's functions only while the module is mapped.
    flags |= RTLD_NODELETE;
#endif
    void* module = dlopen(path.c_str(), flags);
    if (!module) {
        const char* why = dlerror();
        *error = why ? why : "cannot be loaded";
    }
    return module;
}

namespace {

// The contents of the section named `wanted` in an ELF file of the host's own class, at most `limit` bytes;
// false when the file is no such ELF file or has no such section. Every offset and size comes from the file and
// is checked against what was read before it is used.
bool read_elf_section(int fd, const std::string& wanted, size_t limit, std::string* out) {
    auto read_at = [fd](void* buffer, size_t size, uint64_t offset) {
        return offset <= (uint64_t)INT64_MAX && pread(fd, buffer, size, (off_t)offset) == (ssize_t)size;
    };
    ElfW(Ehdr) header;
    if (!read_at(&header, sizeof(header), 0) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum)
        return false;
    // e_shnum is 16 bits, so the table is at most 64 Ki entries.
    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    if (!read_at(sections.data(), sections.size() * sizeof(ElfW(Shdr)), header.e_shoff)) return false;
    const ElfW(Shdr)& names_section = sections[header.e_shstrndx];
    constexpr uint64_t MAX_NAMES = 1 << 20;
    if (names_section.sh_type != SHT_STRTAB || names_section.sh_size > MAX_NAMES) return false;
    std::string names((size_t)names_section.sh_size, '\0');
    if (!read_at(&names[0], names.size(), names_section.sh_offset)) return false;
    for (const ElfW(Shdr)& section : sections) {
        // c_str() ends the names with a NUL even when the file's table does not.
        if (section.sh_name >= names.size() || section.sh_type == SHT_NOBITS ||
            wanted != names.c_str() + section.sh_name)
            continue;
        if (section.sh_size > limit) return false;
        out->assign((size_t)section.sh_size, '\0');
        return read_at(&(*out)[0], out->size(), section.sh_offset);
    }
    return false;
}

}  // namespace

bool read_module_string(const std::string& path, unsigned id, std::string* text) {
    // The plug-in build puts string resource N into section ".vmx.string.N", which stands in for a DLL's
    // string table; the file is read, never loaded.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string section;
    const bool found = read_elf_section(fd, ".vmx.string." + std::to_string(id), 4096, &section);
    close(fd);
    if (!found) return false;
    const size_t end = section.find('\0');
    if (end == 0 || end == std::string::npos) return false;
    *text = section.substr(0, end);
    return true;
}

void* module_symbol(void* module, const char* name) { return dlsym(module, name); }

void unload_module(void* module) { dlclose(module); }

bool list_directory(const std::string& dir, std::vector<std::string>* names) {
    names->clear();
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names->push_back(name);
    }
    closedir(d);
    return true;
}

bool is_regular_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool get_file_state(const std::string& path, file_state* state) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    state->directory = S_ISDIR(st.st_mode);
    state->size = (uint64_t)st.st_size;
    state->modified = (uint64_t)st.st_mtim.tv_sec * 1000000000u + (uint64_t)st.st_mtim.tv_nsec;
    state->changed = (uint64_t)st.st_ctim.tv_sec * 1000000000u + (uint64_t)st.st_ctim.tv_nsec;
    return true;
}

bool make_directory(const std::string& path, std::string* error) {
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
    *error = path + ": " + strerror(errno);
    return false;
}

size_t next_path_separator(const std::string& path, size_t from) { return path.find('/', from); }

size_t last_path_separator(const std::string& path) { return path.find_last_of('/'); }

bool stderr_is_terminal() { return isatty(STDERR_FILENO) != 0; }

#endif

bool ends_with_path_separator(const std::string& path) {
    return !path.empty() && last_path_separator(path) == path.size() - 1;
}

}  // namespace vmx::sys
