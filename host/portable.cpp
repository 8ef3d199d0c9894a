// The reference host's operating-system calls: POSIX descriptors and dlopen on Linux, the Win32 API on Windows.
#include "portable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>

#include "system_code_page.h"
#else
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#endif

namespace vmx::sys {

#if defined(_WIN32)

namespace {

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
    for (size_t i = 0; i < path.size(); i += system_code_page::char_length(path.c_str() + i))
        if (i >= from && (path[i] == '/' || path[i] == '\\')) return i;
    return std::string::npos;
}

size_t last_path_separator(const std::string& path) {
    size_t last = std::string::npos;
    for (size_t i = next_path_separator(path, 0); i != std::string::npos; i = next_path_separator(path, i + 1))
        last = i;
    return last;
}

bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

std::string absolute_path(const std::string& path, bool* whole) {
    char full[4096];
    const DWORD n = GetFullPathNameA(path.c_str(), (DWORD)sizeof(full), full, nullptr);
    const bool made = n != 0 && n < sizeof(full);
    if (whole) *whole = made;
    return made ? std::string(full, n) : path;
}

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

// The description of the note (name "Vexilmora", this type) in notes[0, size): false when there is none. Every
// size comes from the file and is checked against what remains before it is used.
bool find_note(const unsigned char* notes, uint64_t size, uint32_t type, std::string* desc) {
    static const char NAME[] = "Vexilmora";
    auto padded = [](uint64_t n) { return (n + 3) & ~(uint64_t)3; };
    uint64_t at = 0;
    while (size - at >= 12) {  // at <= size holds: each step checks its note fits
        uint32_t header[3];
        memcpy(header, notes + at, sizeof header);
        const uint64_t name_size = padded(header[0]), desc_size = padded(header[1]);
        if (name_size > size - at - 12 || desc_size > size - at - 12 - name_size) return false;
        const unsigned char* name = notes + at + 12;
        const unsigned char* data = name + name_size;
        if (header[2] == type && header[0] == sizeof(NAME) && memcmp(name, NAME, sizeof(NAME)) == 0) {
            const unsigned char* end = (const unsigned char*)memchr(data, 0, header[1]);
            if (!end) return false;
            desc->assign((const char*)data, (size_t)(end - data));
            return true;
        }
        at += 12 + name_size + desc_size;
    }
    return false;
}

// The note of that type in an ELF file of the host's own class. The linker puts notes right after the program
// headers, so one read of the file's start mostly finds them; a note segment further in is read on its own.
bool read_elf_note(int fd, uint32_t type, std::string* desc) {
    unsigned char head[4096];
    const ssize_t got = pread(fd, head, sizeof head, 0);
    if (got < (ssize_t)sizeof(ElfW(Ehdr))) return false;
    ElfW(Ehdr) header;
    memcpy(&header, head, sizeof header);
    if (memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_phentsize != sizeof(ElfW(Phdr)))
        return false;
    const uint64_t have = (uint64_t)got;
    // e_phnum is 16 bits: the table is at most 64 Ki entries, checked against what was read.
    if (header.e_phoff > have || (uint64_t)header.e_phnum * sizeof(ElfW(Phdr)) > have - header.e_phoff) return false;
    for (uint32_t i = 0; i < header.e_phnum; i++) {
        ElfW(Phdr) segment;
        memcpy(&segment, head + header.e_phoff + i * sizeof(ElfW(Phdr)), sizeof segment);
        if (segment.p_type != PT_NOTE) continue;
        if (segment.p_offset <= have && segment.p_filesz <= have - segment.p_offset) {
            if (find_note(head + segment.p_offset, segment.p_filesz, type, desc)) return true;
            continue;
        }
        constexpr uint64_t MAX_NOTES = 1 << 16;
        if (segment.p_filesz > MAX_NOTES || segment.p_offset > (uint64_t)INT64_MAX) continue;
        std::vector<unsigned char> notes((size_t)segment.p_filesz);
        if (pread(fd, notes.data(), notes.size(), (off_t)segment.p_offset) == (ssize_t)notes.size() &&
            find_note(notes.data(), notes.size(), type, desc))
            return true;
    }
    return false;
}

}  // namespace

bool read_module_string(const std::string& path, unsigned id, std::string* text) {
    // The plug-in build makes string resource N an ELF note of type N, standing in for a DLL's string table;
    // the file is read, never loaded.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string found;
    const bool ok = read_elf_note(fd, id, &found) && !found.empty();
    close(fd);
    if (ok) *text = found;
    return ok;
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

std::string absolute_path(const std::string& path, bool* whole) {
    std::string full = path;
    // getcwd's own buffer, as long as the directory's path is; it fails for a directory that was removed.
    char* cwd = path.empty() || path[0] == '/' ? nullptr : getcwd(nullptr, 0);
    if (cwd) {
        full = cwd;
        free(cwd);
        full += (ends_with_path_separator(full) ? "" : "/") + path;
        // No call opens a path of PATH_MAX bytes or more, though the same file opens by its relative name.
        if (full.size() >= PATH_MAX) full = path;
    }
    if (whole) *whole = !full.empty() && full[0] == '/';
    return full;
}

#endif

bool ends_with_path_separator(const std::string& path) {
    return !path.empty() && last_path_separator(path) == path.size() - 1;
}

}  // namespace vmx::sys
