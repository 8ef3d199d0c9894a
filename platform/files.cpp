// Kernel32 stand-ins for files, read-only file mappings, directories and the thread's last error.
// A file HANDLE is a POSIX descriptor, (HANDLE)(intptr_t)fd; a mapping HANDLE points at a small heap record
// that the layer keeps in a registry of live mappings, so CloseHandle tells the two apart.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "layer_internal.h"

namespace vmx_layer {

std::string posix_path(const char* path) {
    std::string out = path ? path : "";
    for (size_t i = 0; i < out.size(); i += cp932::char_length(out.c_str() + i))
        if (out[i] == '\\') out[i] = '/';
    return out;
}

DWORD error_from_errno(int err, const char* path) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: {
        // Windows: ERROR_PATH_NOT_FOUND when a directory on the way is missing, else ERROR_FILE_NOT_FOUND.
        if (path) {
            const char* slash = strrchr(path, '/');
            if (slash && slash != path) {
                std::string dir(path, slash - path);
                struct stat st;
                if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENXIO:
    case ENODEV:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP: return ERROR_INVALID_NAME;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ESPIPE: return ERROR_INVALID_FUNCTION;
    case EFAULT: return ERROR_NOACCESS;
    default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace vmx_layer

using namespace vmx_layer;

// ---- Last error ---------------------------------------------------------------------------------------

// GetLastError/SetLastError: one value per thread, as in Windows (each plug-in's copy of the layer has its own).
// Static TLS (initial-exec), not the dynamic kind a loaded module gets by default: four bytes fit the loader's
// reserve, and the leak checker cannot walk dynamic TLS of modules loaded at run time.
static thread_local DWORD t_last_error __attribute__((tls_model("initial-exec"))) = 0;

extern "C" DWORD GetLastError(void) { return t_last_error; }
extern "C" void SetLastError(DWORD error) { t_last_error = error; }

static void set_errno_error(const char* path) { t_last_error = error_from_errno(errno, path); }

// ---- Mapping objects and views --------------------------------------------------------------------------

namespace {

struct mapping_record {
    int fd;       // a duplicate of the file's descriptor: the mapping outlives a closed file handle, as in Windows
    size_t size;  // bytes the mapping covers (the whole file)
};

std::mutex g_map_mutex;
std::unordered_set<mapping_record*>& live_mappings() {
    static std::unordered_set<mapping_record*> set;
    return set;
}
std::unordered_map<const void*, size_t>& live_views() {
    static std::unordered_map<const void*, size_t> map;
    return map;
}

bool is_mapping(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_map_mutex);
    return live_mappings().count(static_cast<mapping_record*>(h)) != 0;
}

// The descriptor a file HANDLE stands for; false for INVALID_HANDLE_VALUE, values that are no int, and
// mapping objects.
bool fd_of(HANDLE h, int* fd) {
    intptr_t v = reinterpret_cast<intptr_t>(h);
    if (v < 0 || v > INT_MAX || is_mapping(h)) return false;
    *fd = static_cast<int>(v);
    return true;
}

// A read or write on an open descriptor of the wrong direction gives EBADF on Linux, ERROR_ACCESS_DENIED on
// Windows; a descriptor that is not open is ERROR_INVALID_HANDLE in both.
DWORD io_error(int fd, int err) {
    if (err == EBADF && fcntl(fd, F_GETFD) != -1) return ERROR_ACCESS_DENIED;
    return error_from_errno(err, nullptr);
}

}  // namespace

// ---- Files -------------------------------------------------------------------------------------------

// CreateFileA: opens or creates a regular file. Copies: dispositions CREATE_NEW (ERROR_FILE_EXISTS when it
// exists), CREATE_ALWAYS and OPEN_ALWAYS (success with ERROR_ALREADY_EXISTS when it existed, else 0),
// OPEN_EXISTING and TRUNCATE_EXISTING (ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when missing;
// TRUNCATE_EXISTING needs GENERIC_WRITE); a directory gives ERROR_ACCESS_DENIED. Share modes, security and
// attributes are accepted and ignored; a template handle is ignored. Differs on purpose: FIFOs, devices and
// sockets are refused with ERROR_ACCESS_DENIED (their contents would hang a plug-in), and they are never
// opened: the name is examined first and the open itself is non-blocking.
extern "C" HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD attributes, HANDLE template_file) {
    if (!name) {
        t_last_error = ERROR_INVALID_PARAMETER;
        return INVALID_HANDLE_VALUE;
    }
    if (!*name) {
        t_last_error = ERROR_PATH_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    std::string path = posix_path(name);

    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool rd = (access & GENERIC_READ) != 0, wr = (access & GENERIC_WRITE) != 0;
    flags |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
        if (!wr) {
            t_last_error = ERROR_INVALID_PARAMETER;
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_TRUNC;
        break;
    default: t_last_error = ERROR_INVALID_PARAMETER; return INVALID_HANDLE_VALUE;
    }

    struct stat st;
    bool existed = stat(path.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) {
        // A directory, FIFO, device or socket: refused before open() so that nothing is truncated, waited
        // for or rewound.
        t_last_error = (disposition == CREATE_NEW) ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED;
        return INVALID_HANDLE_VALUE;
    }
    if (existed && disposition == CREATE_NEW) {
        t_last_error = ERROR_FILE_EXISTS;
        return INVALID_HANDLE_VALUE;
    }

    int fd;
    do {
        fd = open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        set_errno_error(path.c_str());
        return INVALID_HANDLE_VALUE;
    }
    // The name may have changed between stat() and open(): check what was opened.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        t_last_error = ERROR_ACCESS_DENIED;
        return INVALID_HANDLE_VALUE;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);

    t_last_error = (existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)) ? ERROR_ALREADY_EXISTS
                                                                                            : ERROR_SUCCESS;
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

// ReadFile (synchronous): reads up to to_read bytes, fewer only at the end of the file; TRUE with *read 0 at
// the end. A handle opened without GENERIC_READ gives ERROR_ACCESS_DENIED. Overlapped I/O is not supported.
extern "C" BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read_count, void* overlapped) {
    if (read_count) *read_count = 0;
    int fd;
    if (!fd_of(file, &fd)) {
        t_last_error = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    if (!buffer && to_read) {
        t_last_error = ERROR_NOACCESS;
        return FALSE;
    }
    char* dst = static_cast<char*>(buffer);
    DWORD done = 0;
    while (done < to_read) {
        size_t chunk = to_read - done;
        if (chunk > 0x40000000u) chunk = 0x40000000u;
        ssize_t n = read(fd, dst + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (read_count) *read_count = done;
            t_last_error = io_error(fd, errno);
            return FALSE;
        }
        if (n == 0) break;  // end of file
        done += static_cast<DWORD>(n);
    }
    if (read_count) *read_count = done;
    return TRUE;
}

// WriteFile (synchronous): writes all bytes or fails (ERROR_DISK_FULL when the disk is full) with *written
// telling how many went out. A handle opened without GENERIC_WRITE gives ERROR_ACCESS_DENIED.
extern "C" BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, LPDWORD written, void* overlapped) {
    if (written) *written = 0;
    int fd;
    if (!fd_of(file, &fd)) {
        t_last_error = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    if (!buffer && to_write) {
        t_last_error = ERROR_NOACCESS;
        return FALSE;
    }
    const char* src = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < to_write) {
        size_t chunk = to_write - done;
        if (chunk > 0x40000000u) chunk = 0x40000000u;
        ssize_t n = write(fd, src + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (written) *written = done;
            t_last_error = io_error(fd, errno);
            return FALSE;
        }
        if (n == 0) {
            if (written) *written = done;
            t_last_error = ERROR_DISK_FULL;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    return TRUE;
}

// SetFilePointer: distance is a signed 32-bit value, or the low half of a signed 64-bit one whose high half
// is *distance_high. Returns the new position's low DWORD (high DWORD into *distance_high) and sets last
// error 0, so that a low part of 0xFFFFFFFF can be told from INVALID_SET_FILE_POINTER. Fails with
// INVALID_SET_FILE_POINTER and: ERROR_NEGATIVE_SEEK before the start, ERROR_INVALID_PARAMETER for another
// method or, without distance_high, a position that does not fit 32 bits; the position then stays.
extern "C" DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method) {
    int fd;
    if (!fd_of(file, &fd)) {
        t_last_error = ERROR_INVALID_HANDLE;
        return INVALID_SET_FILE_POINTER;
    }
    int64_t move = static_cast<int64_t>(distance);
    if (distance_high) {
        uint64_t high = static_cast<uint32_t>(*distance_high);
        move = static_cast<int64_t>((high << 32) | static_cast<uint32_t>(distance));
    }
    int64_t origin;
    if (method == FILE_BEGIN) {
        origin = 0;
    } else if (method == FILE_CURRENT) {
        off_t cur = lseek(fd, 0, SEEK_CUR);
        if (cur < 0) {
            t_last_error = error_from_errno(errno, nullptr);
            return INVALID_SET_FILE_POINTER;
        }
        origin = cur;
    } else if (method == FILE_END) {
        struct stat st;
        if (fstat(fd, &st) != 0) {
            t_last_error = error_from_errno(errno, nullptr);
            return INVALID_SET_FILE_POINTER;
        }
        origin = st.st_size;
    } else {
        t_last_error = ERROR_INVALID_PARAMETER;
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target = origin + move;
    if (target < 0) {
        t_last_error = ERROR_NEGATIVE_SEEK;
        return INVALID_SET_FILE_POINTER;
    }
    if (!distance_high && target > 0xFFFFFFFELL) {
        t_last_error = ERROR_INVALID_PARAMETER;
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        t_last_error = error_from_errno(errno, nullptr);
        return INVALID_SET_FILE_POINTER;
    }
    if (distance_high) *distance_high = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
    t_last_error = ERROR_SUCCESS;
    return static_cast<DWORD>(target);
}

// GetFileSize: the low DWORD of the size, the high DWORD into *size_high; last error 0 on success (a low part
// of 0xFFFFFFFF is then a size), INVALID_FILE_SIZE with ERROR_INVALID_HANDLE on failure.
extern "C" DWORD GetFileSize(HANDLE file, LPDWORD size_high) {
    int fd;
    struct stat st;
    if (!fd_of(file, &fd) || fstat(fd, &st) != 0) {
        t_last_error = ERROR_INVALID_HANDLE;
        return INVALID_FILE_SIZE;
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size_high) *size_high = static_cast<DWORD>(size >> 32);
    t_last_error = ERROR_SUCCESS;
    return static_cast<DWORD>(size);
}

// CloseHandle: closes a mapping object or a descriptor. ERROR_INVALID_HANDLE for anything else, except
// (HANDLE)-1, which Windows reads as the current-process pseudo handle and "closes" with success.
extern "C" BOOL CloseHandle(HANDLE object) {
    {
        std::lock_guard<std::mutex> lock(g_map_mutex);
        auto it = live_mappings().find(static_cast<mapping_record*>(object));
        if (it != live_mappings().end()) {
            mapping_record* rec = *it;
            live_mappings().erase(it);
            close(rec->fd);
            delete rec;
            return TRUE;
        }
    }
    if (object == INVALID_HANDLE_VALUE) return TRUE;
    int fd;
    if (!fd_of(object, &fd)) {
        t_last_error = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    if (close(fd) != 0 && errno == EBADF) {
        t_last_error = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    return TRUE;
}

// ---- Mappings ----------------------------------------------------------------------------------------

// CreateFileMappingA: a read-only mapping object (PAGE_READONLY only: another protection gives
// ERROR_INVALID_PARAMETER) over the file; size 0 means the whole file. Copies Windows: a zero-length file
// with size 0 fails with ERROR_FILE_INVALID; a read-only mapping larger than the file fails with
// ERROR_NOT_ENOUGH_MEMORY; named mappings are not supported (the name is ignored).
extern "C" HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD size_high,
                                     DWORD size_low, LPCSTR name) {
    int fd;
    struct stat st;
    if (!fd_of(file, &fd) || fstat(fd, &st) != 0) {
        t_last_error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if ((protect & 0xFFu) != PAGE_READONLY) {
        t_last_error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    int fl = fcntl(fd, F_GETFL);
    if (!S_ISREG(st.st_mode) || fl == -1 || (fl & O_ACCMODE) == O_WRONLY) {  // needs a readable file
        t_last_error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    uint64_t file_size = static_cast<uint64_t>(st.st_size);
    uint64_t want = (static_cast<uint64_t>(size_high) << 32) | size_low;
    if (want == 0) {
        if (file_size == 0) {
            t_last_error = ERROR_FILE_INVALID;
            return nullptr;
        }
        want = file_size;
    } else if (want > file_size) {
        t_last_error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    if (want > SIZE_MAX) {
        t_last_error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    int dup_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (dup_fd < 0) {
        set_errno_error(nullptr);
        return nullptr;
    }
    mapping_record* rec = new (std::nothrow) mapping_record{dup_fd, static_cast<size_t>(want)};
    if (!rec) {
        close(dup_fd);
        t_last_error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(g_map_mutex);
        live_mappings().insert(rec);
    }
    t_last_error = ERROR_SUCCESS;
    return static_cast<HANDLE>(rec);
}

// MapViewOfFile: a read-only view (FILE_MAP_READ; a write access gives ERROR_ACCESS_DENIED) of the mapping
// from the offset (a multiple of 64 KiB, else ERROR_MAPPED_ALIGNMENT) for bytes (0: to the end of the
// mapping; past the end: ERROR_ACCESS_DENIED). The view stays valid after the mapping is closed.
extern "C" LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, size_t bytes) {
    int fd;
    size_t size;
    {
        std::lock_guard<std::mutex> lock(g_map_mutex);
        auto it = live_mappings().find(static_cast<mapping_record*>(mapping));
        if (it == live_mappings().end()) {
            t_last_error = ERROR_INVALID_HANDLE;
            return nullptr;
        }
        fd = (*it)->fd;
        size = (*it)->size;
    }
    if (access & 0x0002u /* FILE_MAP_WRITE */) {
        t_last_error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    uint64_t offset = (static_cast<uint64_t>(offset_high) << 32) | offset_low;
    if (offset % 0x10000u) {
        t_last_error = ERROR_MAPPED_ALIGNMENT;
        return nullptr;
    }
    if (offset > size || (bytes == 0 && offset == size) || (bytes != 0 && bytes > size - offset)) {
        t_last_error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    size_t length = bytes ? bytes : static_cast<size_t>(size - offset);
    void* view = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        t_last_error = (errno == ENOMEM) ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(g_map_mutex);
        live_views()[view] = length;
    }
    t_last_error = ERROR_SUCCESS;
    return view;
}

// UnmapViewOfFile: unmaps a view that MapViewOfFile returned; any other address gives ERROR_INVALID_ADDRESS.
extern "C" BOOL UnmapViewOfFile(LPCVOID view) {
    size_t length;
    {
        std::lock_guard<std::mutex> lock(g_map_mutex);
        auto it = live_views().find(view);
        if (it == live_views().end()) {
            t_last_error = ERROR_INVALID_ADDRESS;
            return FALSE;
        }
        length = it->second;
        live_views().erase(it);
    }
    munmap(const_cast<void*>(view), length);
    return TRUE;
}

// ---- Directories and attributes -------------------------------------------------------------------------

// CreateDirectoryA: one directory (mode 0777 less the umask). ERROR_ALREADY_EXISTS when the name exists
// (also as a file), ERROR_PATH_NOT_FOUND when its parent is missing.
extern "C" BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
    if (!path || !*path) {
        t_last_error = ERROR_PATH_NOT_FOUND;
        return FALSE;
    }
    std::string p = posix_path(path);
    if (mkdir(p.c_str(), 0777) != 0) {
        t_last_error = (errno == EEXIST) ? ERROR_ALREADY_EXISTS
                       : (errno == ENOENT) ? ERROR_PATH_NOT_FOUND
                                           : error_from_errno(errno, p.c_str());
        return FALSE;
    }
    return TRUE;
}

// GetFileAttributesA: FILE_ATTRIBUTE_DIRECTORY for a directory; for anything else FILE_ATTRIBUTE_READONLY
// when no write permission bit is set, else FILE_ATTRIBUTE_NORMAL. INVALID_FILE_ATTRIBUTES with
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when missing.
extern "C" DWORD GetFileAttributesA(LPCSTR path) {
    if (!path || !*path) {
        t_last_error = ERROR_PATH_NOT_FOUND;
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string p = posix_path(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) {
        set_errno_error(p.c_str());
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return FILE_ATTRIBUTE_READONLY;
    return FILE_ATTRIBUTE_NORMAL;
}
