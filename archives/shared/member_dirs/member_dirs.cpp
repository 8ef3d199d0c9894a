// Member directories: the name rule and the creation of the directory parts.
#include "member_dirs.h"

#include <cstring>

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

ERRCODE create_member_directory(const char* out_dir, const char* member_name) {
    const size_t dir_part = folder_length(member_name);
    if (dir_part == 0) return ERR_OK;
    char path[PATH_BUFFER];
    ERRCODE r = member_output_path(path, out_dir, member_name);
    if (r != ERR_OK) return r;
    // path ends with member_name, whose directory part is dir_part >= 1 bytes long.
    path[strlen(path) - strlen(member_name) + dir_part - 1] = 0;
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return ERR_OK;
    return create_directory_path(path) ? ERR_OK : ERR_WRITE;
}
