// The Elf ARC tables: a u32 entry count, then fixed-size entries of a name field, a u32 size and a u32 offset,
// stored plain or scrambled with one of three XOR schemes. Shared by the split-file archive and the two plain
// ARC archives.
//
//   entry:  name field (name_length bytes) | u32 size | u32 offset from the window start
//
// A scheme XORs every name byte with its name key and each u32, as stored, with its size or offset key. A table
// is read as stored first, then with schemes 1, 2 and 3, each from the stored bytes; the first reading in which
// every entry passes is taken. That offsets rise is checked on the reading taken only.
#pragma once

#include <cstdint>
#include <cstring>

#include "bytestream.h"
#include "checked.h"
#include "named_dir.h"

struct elfarc_scheme {
    uint8_t name_key;
    uint32_t size_key;
    uint32_t offset_key;
};

// Every archive of the family scrambles with one of these; scheme k is ELFARC_SCHEMES[k - 1].
constexpr elfarc_scheme ELFARC_SCHEMES[3] = {
    {0x3C, 0x71E2D09Bu, 0x6F14A8C3u},
    {0x4D, 0xB2096E5Au, 0xD83C17F0u},
    {0x9A, 0x0E6CB3F7u, 0x2A59C4D8u},
};

constexpr uint32_t ELFARC_MAX_ENTRIES = 99999;

// The shape of one table: the name field's length and the name rule it follows.
struct elfarc_layout {
    uint32_t name_length;  // the entry is name_length + 8 bytes
    bool name_may_fill;    // the name may fill its field without a terminating zero
    unsigned name_rules;   // named_dir_name_ok's rule variations
    uint32_t entry_size() const { return name_length + 8; }
};

inline uint32_t elfarc_u32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
inline uint32_t elfarc_size(const BYTE* entry, const elfarc_layout& l) { return elfarc_u32(entry + l.name_length); }
inline uint32_t elfarc_offset(const BYTE* entry, const elfarc_layout& l) {
    return elfarc_u32(entry + l.name_length + 4);
}

// Copies the stored table into table, descrambled with scheme 1..3, or as it is for scheme 0.
void elfarc_reading(BYTE* table, const BYTE* stored, uint32_t count, const elfarc_layout& l, int scheme);

// The rules every entry of the family meets: 1 <= size <= window - data_start, data_start <= offset < window,
// offset + size <= window; a name of at least one character (ending before the field does unless it may fill
// it) that named_dir_name_ok accepts under the layout's rules. The name, terminated, goes to name (room for
// name_length + 1 bytes).
bool elfarc_entry_ok(const BYTE* entry, const elfarc_layout& l, uint64_t data_start, uint64_t window, char* name);

// Offsets rise strictly from entry to entry.
bool elfarc_offsets_rise(const BYTE* table, uint32_t count, const elfarc_layout& l);

// Tries the readings as stored and with schemes 1..schemes; the first in which entry_ok(entry) holds for every
// entry stays in table. Its number (0 as stored), or -1 when none passes.
template <class EntryOk>
int elfarc_find_reading(BYTE* table, const BYTE* stored, uint32_t count, const elfarc_layout& l, int schemes,
                        EntryOk entry_ok) {
    for (int scheme = 0; scheme <= schemes; scheme++) {
        elfarc_reading(table, stored, count, l, scheme);
        uint32_t i = 0;
        while (i < count && entry_ok(table + (uint64_t)i * l.entry_size())) i++;
        if (i == count) return scheme;
    }
    return -1;
}
