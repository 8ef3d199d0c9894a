// What the archives with short entries share: a name of at most 13 (or 12) characters, an offset and a 16-bit
// size, in a table stored plain or scrambled byte by byte.
//
//   20-byte entry: name[14] (ended by a zero within the field), u32 offset, u16 size
//   19-byte entry: name[13] (ended likewise), u16 size, u32 offset
//
// Names keep the family rule of named_dir.h (at least one character, none below 0x20, at most one dot, no
// drive, no directory, a non-empty file part).
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "named_dir.h"

constexpr uint32_t ENTRY20_SIZE = 20;
constexpr uint32_t ENTRY19_SIZE = 19;

// How a table's bytes are undone, in file order across all its entries: each byte is rotated left by `rotate`
// bits within the byte and then XORed with the key; after every byte the key grows by `step` (mod 256).
struct table_scramble {
    unsigned rotate = 0;  // 0..7
    BYTE key = 0;
    BYTE step = 0;        // 1 for a key that runs on, 0 for one fixed byte
};

// Undoes n bytes, leaving `key` where the next byte needs it.
void unscramble(BYTE* p, uint32_t n, unsigned rotate, BYTE& key, BYTE step);

// An entry's fields into e (offset as stored); false when its name breaks the rule.
bool parse_entry20(const BYTE* p, named_entry& e);
bool parse_entry19(const BYTE* p, named_entry& e);

// The counted table of 20-byte entries: n entries from `start`, the member data from D = start + 20n to the end
// of the window, stored offsets counting from D. Every entry: a name by the rule, a size of at least 1, and the
// member inside the data area. Hands out the entries with offsets from the window's start; ERR_NOT_SUPPORTED
// for n = 0, D at or past the end or any broken entry, ERR_NO_MEMORY.
ERRCODE read_counted_table20(bytestream& s, uint32_t start, uint32_t n, const table_scramble& scramble,
                             named_entry** entries, uint32_t* count);

// The counted archives' header: u16 N at 0, then either a rotation byte R (its low 3 bits) and a first key K with
// the table at 4, or the table at 2 and a first key that every archive of the format shares. The key grows by 1
// after every table byte.
struct counted_table_form {
    uint32_t smallest_archive;  // the window must be longer
    bool key_in_header;         // R and K follow the count
    bool rotate_right;          // with key_in_header: the table is rotated right by r on reading, else left
    BYTE first_key;             // without key_in_header
};

// The header, then read_counted_table20 over the table it describes.
ERRCODE read_counted_archive(bytestream& s, const counted_table_form& form, named_entry** entries, uint32_t* count);
