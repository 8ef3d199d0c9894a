// Test archives whose directories are plain tables: Escude DAT (offsets and sizes), FKLIB (variable-length
// names), BID (16-byte names, some members nibble-swapped), FGF (numbered and named layouts) and the archives
// whose directory is a companion file (".LST" and ".HED").
#pragma once

#include <string>
#include <vector>

#include "archive_member.h"

// N, the marker, the records in table order (indices into members; empty: as given), the zero word, then the
// members back to back in the order given.
bytes escude_archive(const std::vector<bytes>& members, const std::vector<size_t>& table_order = {});

// The signature, N, each name with its NUL and the three words (the first `spare`), then the members.
bytes fklib_archive(const archive_members& members, uint32_t spare = 0);

// Byte b becomes its two 4-bit halves exchanged; the same again restores it.
bytes nibble_swapped(const bytes& data);
// D, the second word, one 24-byte record per member (names of up to 15 characters), then the members as given
// (a member meant to be stored swapped is passed swapped).
bytes bid_archive(const archive_members& members, uint32_t second_word = 0);

// "@FGF", 12, N, the 512 slots (the first word of each record `spare`), then the members from 6156.
bytes fgf_numbered_archive(const std::vector<bytes>& members, uint32_t spare = 0);
// N, the 300 markers, the 300 sizes, the 300 names of 260 bytes, then the members from 80404.
bytes fgf_named_archive(const archive_members& members);

// An archive of members back to back and its directory in a companion file.
struct companion_archive {
    bytes archive;
    bytes directory;
};
// ".LST": a 22-byte record per member (14-byte name field, offset, size).
companion_archive blackpkg_archive(const archive_members& members);
// ".HED": the archive's file name and its NUL, 8 spare bytes, a 20-byte record per member (16-byte name field,
// offset) and the end record "end" at the archive's size.
companion_archive jast_archive(const std::string& archive_file_name, const archive_members& members);
