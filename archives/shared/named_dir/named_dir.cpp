// The name rules of the archives with a named directory.
#include "named_dir.h"

#include <cstring>

// An empty name is refused before the loop, so a name that is only a terminator never reaches
// _splitpath.
bool named_dir_name_ok(const char* name, unsigned rules) {
    if (!name[0]) return false;
    unsigned dots = 0;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++) {
        if (*p < 0x20) return false;
        if (*p == 0xFF && (rules & NAME_NO_FF)) return false;
        if (*p == '.') dots++;
    }
    // Dots are counted over the whole name: "A.B.C" has two and passes only under NAME_ANY_DOTS.
    if (dots > 1 && !(rules & NAME_ANY_DOTS)) return false;
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(name, drive, dir, fname, ext);
    // A separator anywhere leaves dir non-empty and is refused; ".txt" splits into an empty file
    // name and is refused as well.
    return !drive[0] && !dir[0] && fname[0];
}

void named_dir_copy_name(named_entry& e, const char* field, uint32_t n) {
    memcpy(e.name, field, n);
    // The field need not hold a zero of its own; e.name[n] ends the copy, and n < 16 keeps it
    // inside.
    e.name[n] = 0;
}
