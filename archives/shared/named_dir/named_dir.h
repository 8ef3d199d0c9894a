// What the archives with a named directory of stored members share: their entry record and name rules.
#pragma once

#include <cstdint>

#include "frames.h"

// One member, as every directory parser of this family hands it to the extraction frames.
struct named_entry {
    char name[16];    // NUL-terminated stored name
    uint32_t offset;  // relative to the archive's window
    uint32_t size;
};
static_assert(sizeof(named_entry) == 24, "the entry record is 24 bytes");

// Variations of the name rule; the plain rule is 0.
enum : unsigned {
    NAME_ANY_DOTS = 1u << 0,  // any number of dots (the plain rule allows one)
    NAME_NO_FF = 1u << 1,     // a byte 0xFF is refused as well
};

// The family's name rule: not empty, no byte below 0x20, at most one dot, and, split into parts, no drive,
// no directory and a non-empty file name. This decides which archives are accepted; whether a name may be
// written under the output directory is member_output_path's separate check at write time.
bool named_dir_name_ok(const char* name, unsigned rules);

// Copies a stored name field of n bytes (n < 16) into an entry and terminates it.
void named_dir_copy_name(named_entry& e, const char* field, uint32_t n);
