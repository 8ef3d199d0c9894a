// Builds the archives whose directories hold 16-byte records {12-byte name, offset} closed by an empty record.
#pragma once

#include "archive_member.h"

// DOARC: the records from 0 with offsets / 16, the terminator (offset field `terminator_field`, or the
// archive size / 16 when it is ~0u), then each member's data padded with zero bytes to a multiple of 16 (a
// member runs to the next one's offset, so the padding belongs to it). Names are cut to 12 bytes.
bytes doarc_archive(const archive_members& members, uint32_t terminator_field = ~0u);
// A member as a DOARC archive holds it: its data padded to a multiple of 16.
archive_members doarc_held(archive_members members);

// DOARC3 (u16 record count) and DOARC2 (u16 directory size): the records from 2 with byte offsets, the
// terminator with the end of the last member, the data, then `trailing` bytes after it.
bytes doarc3_archive(const archive_members& members, uint32_t trailing = 0);
bytes doarc2_archive(const archive_members& members, uint32_t trailing = 0);
