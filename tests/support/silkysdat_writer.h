// Builds Silky DAT archives for tests: a 504-byte header with the header text, a XOR-chained directory of
// 24-byte slots and the members' data.
#pragma once

#include "archive_member.h"

struct silkysdat_options {
    size_t text_at = 0;         // where the header text starts
    uint8_t first_stored = 0x5A;  // the stored directory's first byte (the reader does not use it)
};

// One slot per member; a member with an empty name makes an empty slot (its data is not stored). The first
// member's name must start with the reader's stand-in first byte, 'A', which the chaining leaves out of the data.
bytes silkysdat_archive(const archive_members& slots, const silkysdat_options& o = {});
// Where the data area starts and where a stored member lies in it (relative to the data area).
size_t silkysdat_data_start(const archive_members& slots);
size_t silkysdat_member_offset(const archive_members& slots, size_t i);
// The directory as stored from a plain one.
bytes silkysdat_chain(const bytes& plain, uint8_t first_stored);
