// Builds the Leaf archives for tests: LEAFPACK (a scrambled directory at the end), PAK2 (a directory of
// 28-byte records, members stored or packed) and PAK3 (a directory of 32-byte records with nibble-swapped names,
// members stored, wrapped or packed).
#pragma once

#include "archive_member.h"

// LEAFPACK ------------------------------------------------------------------------------------------------
struct leafpack_options {
    int key = -1;              // 0..6; -1: 0 for the ":M" form, else 1
    bool marked = false;       // the ":M" form
    char base_pad = 0;         // what fills the base name field after the base (0 or ' ')
};
// Each member's name is split at its last "." into base (up to 8 bytes) and extension (up to 3 bytes); members
// lie back to back from the lowest offset in order, scrambled with the key; the directory follows them.
bytes leafpack_archive(const archive_members& members, const leafpack_options& o = {});
// Where record i of the unscrambled directory starts, and where member i's data starts.
size_t leafpack_record_at(const bytes& archive, size_t count, size_t i);
size_t leafpack_member_at(const archive_members& members, const leafpack_options& o, size_t i);
// Subtracts the key as the reader does (scrambles when add is set).
void leafpack_scramble(bytes& data, int key, bool add);
// The reader's stand-in for the ":M" form's count bias.
uint16_t leafpack_count_bias();

// PAK2 ----------------------------------------------------------------------------------------------------
struct leafpak2_record {
    std::string name;   // up to 12 bytes
    bytes stored;       // the member as it lies in the archive; empty: a record not in use (size 0)
    uint32_t flag = 0;  // 1: packed
};
// The code of the PAK2 LZSS for a ring of 2048 bytes (mode 2) or 4096 (other modes): greedy references of up to
// 273 bytes to absolute ring positions.
bytes leafpak2_code(const bytes& data, int mode = 0);
// A packed member: its size, the unpacked size, the code.
bytes leafpak2_member(const bytes& code, uint32_t unpacked_size);
// The archive: the count, the records, then the stored members in order.
bytes leafpak2_archive(const std::vector<leafpak2_record>& records);
// Where record i's member lies.
size_t leafpak2_member_at(const std::vector<leafpak2_record>& records, size_t i);

// PAK3 ----------------------------------------------------------------------------------------------------
struct leafpak3_record {
    std::string name;  // up to 12 bytes, stored with each byte's nibbles swapped
    bytes stored;      // the member as it lies in the data area; empty: size 0
};
bytes leafpak3_archive(const std::vector<leafpak3_record>& records);
// Where record i's member lies, and where its record starts.
size_t leafpak3_member_at(const std::vector<leafpak3_record>& records, size_t i);
inline size_t leafpak3_record_at(size_t i) { return 32 + 32 * i; }
// A member behind a 20-byte chunk header whose length field (at 12) says L = data size.
bytes leafpak3_wrapped(const bytes& data);
// A packed member: the chunk header with L = 36 + code size, 16 more bytes with U at their offset 4, the code,
// and `padding` (0..3) bytes after it.
bytes leafpak3_packed(const bytes& code, uint32_t unpacked_size, size_t padding = 0);
// The byte-code LZ of the packed members: zero runs, byte runs, copies and literal runs, greedily.
bytes leafpak3_code(const bytes& data);
