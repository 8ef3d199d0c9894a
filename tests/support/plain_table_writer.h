// Builds the plain offset-table archives: Accent DAT, Active PAK and PAK2, VFS and Mink ARC2.
#pragma once

#include "archive_member.h"

// An 8.3 member name as its two fields: the base before the last dot padded with spaces to 8 bytes, the
// extension after it padded to 3 (11 bytes).
std::string name83_fields(const std::string& name);

// Accent DAT: u32 record count, 17-byte records {offset, 13-byte name}, the end record, the data.
bytes accentdat_archive(const archive_members& members);
// Active PAK2: u16 record count, 16-byte records {8.3 fields, 0, offset}, the end record, the data.
bytes activepak2_archive(const archive_members& members);
// VFS: "VF" header, 32-byte records {12-byte name, 7 bytes, offset, size, 5 bytes}, the data.
bytes vfs_archive(const archive_members& members);
// Active PAK: u16, u16 entry count, the offset table, the 8.3 name-and-size table, the data (members in
// reverse order, so that the table's order is not the data's).
bytes activepak_archive(const archive_members& members);
// Mink ARC2: the 48-byte header, 28-byte records (with `extra` unread directory bytes after them), the data.
bytes minkarc2_archive(const archive_members& members, uint32_t extra = 0);
