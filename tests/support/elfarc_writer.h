// Builds Elf ARC archives for tests: a u32 entry count, a table of fixed-size entries (name field, u32 size,
// u32 offset), plain or scrambled, then the entries' data in table order; and the parts of split files.
#pragma once

#include "archive_member.h"

// name_length 20 (28-byte entries), 16 (24-byte) or 12 (20-byte). scheme 0 stores the table plain, 1..3
// scrambles it with that index XOR scheme. A name fills its field and is cut there when it is that long.
bytes elfarc_archive(const archive_members& entries, uint32_t name_length, int scheme = 0);

// The 20-byte form scrambled by the byte permutation and the running key.
bytes elfarc2_permuted_archive(const archive_members& entries);

// Where entry i of such an archive starts in its table and its data.
size_t elfarc_entry_at(uint32_t name_length, size_t i);
size_t elfarc_data_at(const archive_members& entries, uint32_t name_length, size_t i);

// The table entries of one split file: part names NAME.000, NAME.001, ... (or `names`, when given), the data cut
// after the given lengths (the last part takes the rest), each part packed on its own; NAME.000 starts with
// the header of the part count, the data's size and the extension.
archive_members elfarc_split_file(const std::string& base, const std::string& extension, const bytes& data,
                                  const std::vector<size_t>& cuts, const std::vector<std::string>& names = {});

// The LZSS of the parts: reference layout 0, a ring of zeros written from LZSS_RING_START.
bytes elfarc_pack(const bytes& data);
