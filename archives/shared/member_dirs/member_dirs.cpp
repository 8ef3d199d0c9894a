// Member directories: the name rule and the creation of the directory parts.
#include "member_dirs.h"

#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "shortcut.h"

bool path_name_ok(const char* name) {
    if (!name[0]) return false;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++)
        if (*p < 0x20) return false;
    char drive[_MAX_DRIVE], fname[_MAX_FNAME];
    _splitpath(name, drive, nullptr, fname, nullptr);
    return !drive[0] && fname[0];
}

bool create_directory_path(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_NOT_FOUND) return false;
    // The parent: the folder part without its final separator. None left ends the climb.
    const size_t folder = folder_length(path);
    if (folder <= 1) return false;
    char parent[PATH_BUFFER];
    if (folder > sizeof(parent)) return false;
    memcpy(parent, path, folder - 1);
    parent[folder - 1] = 0;
    if (!create_directory_path(parent)) return false;
    return CreateDirectoryA(path, nullptr) != 0;
}

#ifdef _WIN32

ERRCODE create_member_directory(const char* out_dir, const char* member_name) {
    const size_t dir_part = folder_length(member_name);
    if (dir_part == 0) return ERR_OK;
    char path[PATH_BUFFER];
    ERRCODE r = member_output_path(path, out_dir, member_name);
    if (r != ERR_OK) return r;
    // path ends with member_name, whose directory part is dir_part >= 1 bytes long.
    const size_t start = strlen(path) - strlen(member_name), end = start + dir_part - 1;
    path[end] = 0;
    // A directory part that exists must not be a link or a junction: one would lead out of the output folder.
    for (size_t i = start; i <= end; i++) {
        if (path[i] && path[i] != '\\' && path[i] != '/') {
            if (_ismbblead((unsigned char)path[i]) && path[i + 1]) i++;
            continue;
        }
        const char kept = path[i];
        path[i] = 0;
        const DWORD attributes = GetFileAttributesA(path);
        path[i] = kept;
        if (attributes == INVALID_FILE_ATTRIBUTES) break;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return ERR_WRITE;
    }
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return ERR_OK;
    return create_directory_path(path) ? ERR_OK : ERR_WRITE;
}

#else

// The layer creates directories through the path as given, following links; here each part below the output
// folder is opened without following one, and a missing part is made inside the part above it, so nothing is
// created through a link standing among the member's directories.
ERRCODE create_member_directory(const char* out_dir, const char* member_name) {
    const size_t dir_part = folder_length(member_name);
    if (dir_part == 0) return ERR_OK;
    char path[PATH_BUFFER];
    ERRCODE r = member_output_path(path, out_dir, member_name);
    if (r != ERR_OK) return r;
    const size_t start = strlen(path) - strlen(member_name);
    path[start + dir_part - 1] = 0;
    // The layer's separator rule: every '\\' that is not the second byte of a character becomes '/'.
    for (char* p = path; *p; p++) {
        if (_ismbblead((unsigned char)*p) && p[1])
            p++;
        else if (*p == '\\')
            *p = '/';
    }
    // The output folder is the user's choice and may itself be a link.
    const size_t folder = folder_length(out_dir);
    int dir;
    if (folder == 0) {
        dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        const char kept = path[folder];
        path[folder] = 0;
        dir = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        path[folder] = kept;
    }
    char* part = path + folder;
    while (dir >= 0 && *part) {
        char* slash = strchr(part, '/');
        if (slash) *slash = 0;
        if (part[0]) {
            int next = openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0 && errno == ENOENT && mkdirat(dir, part, 0777) == 0)
                next = openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            close(dir);
            dir = next;
        }
        if (!slash) break;
        part = slash + 1;
    }
    if (dir < 0) return ERR_WRITE;
    close(dir);
    return ERR_OK;
}

#endif
