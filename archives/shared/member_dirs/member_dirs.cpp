// Member directories: the name rule and the creation of the directory parts.
#include "member_dirs.h"

#include "shortcut.h"

bool path_name_ok(const char* name) {
    if (!name[0]) return false;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++)
        if (*p < 0x20) return false;
    char drive[_MAX_DRIVE], fname[_MAX_FNAME];
    _splitpath(name, drive, nullptr, fname, nullptr);
    return !drive[0] && fname[0];
}

ERRCODE create_member_directory(const char* out_dir, const char* member_name) {
    member_place place;
    return walk_member_path(out_dir, member_name, missing_folders::made, &place) ? ERR_OK : ERR_WRITE;
}
