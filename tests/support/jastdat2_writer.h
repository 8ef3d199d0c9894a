// Builds JAST DAT2 archives for tests: a directory of 20-byte slots, then the members.
#pragma once

#include "archive_member.h"

struct jastdat2_layout {
    uint32_t slots = 0;  // slots in the directory; fewer than the members (0 too) means one per member
    uint32_t gap = 0;    // filler bytes written before each member's data
};

// Names longer than 12 bytes are cut; a 12-byte name has no terminator. Slots after the members are zero.
bytes jastdat2_archive(const archive_members& members, const jastdat2_layout& layout = {});
