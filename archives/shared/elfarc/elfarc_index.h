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
#include "le_loads.h"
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

inline uint32_t elfarc_size(const BYTE* entry, const elfarc_layout& l) { return load_u32le(entry + l.name_length); }
inline uint32_t elfarc_offset(const BYTE* entry, const elfarc_layout& l) {
    return load_u32le(entry + l.name_length + 4);
}

// Copies the stored table into table, descrambled with scheme 1..3, or as it is for scheme 0.
void elfarc_reading(BYTE* table, const BYTE* stored, uint32_t count, const elfarc_layout& l, int scheme);

// The rules every entry of the family meets: 1 <= size <= window - data_start, data_start <= offset < window,
// offset + size <= window; a name of at least one character (ending before the field does unless it may fill
// it) that named_dir_name_ok accepts under the layout's rules. The name, terminated, goes to name (room for
// name_length + 1 bytes).
bool elfarc_entry_ok(const BYTE* entry, const elfarc_layout& l, uint64_t data_start, uint64_t window, char* name);

// elfarc_entry_ok for a layout, the name not kept: the entry test of tables whose names need nothing more.
template <const elfarc_layout& L>
bool elfarc_entry_passes(const BYTE* entry, uint64_t data_start, uint64_t window) {
    char name[64];
    static_assert(L.name_length < sizeof(name), "the name fits");
    return elfarc_entry_ok(entry, L, data_start, window, name);
}

// Moves the count entries of layout l at the start of block apart into entries of a to_name_length-byte name
// field (longer than l's; the block has the room), each name zero-padded to the field's end, then u32 size and
// u32 offset as before.
void elfarc_widen(BYTE* block, uint32_t count, const elfarc_layout& l, uint32_t to_name_length);

// Offsets rise strictly from entry to entry.
bool elfarc_offsets_rise(const BYTE* table, uint32_t count, const elfarc_layout& l);

// Descrambles a stored table of count entries into table by a reading of a plug-in's own.
using elfarc_other_reading = void (*)(BYTE* table, const BYTE* stored, uint32_t count);

// Reads the table from the window's start: the u32 count (1..99999; the window holds more than the count's
// entries and at least one), then the entries, tried as stored, with schemes 1..schemes and with `other` when
// given, each from the stored bytes; the first reading in which entry_ok(entry, data_start, window) holds for
// every entry is taken, and its offsets must rise. The table fills the first count entries of *block, which
// has room for block_bytes_per_entry bytes per entry (the rest zero); the caller frees it. ERR_NO_MEMORY when a
// block cannot be had, else ERR_NOT_SUPPORTED for every fault.
template <class EntryOk>
ERRCODE elfarc_read_table(bytestream& s, const elfarc_layout& l, int schemes, elfarc_other_reading other,
                          uint64_t block_bytes_per_entry, EntryOk entry_ok, BYTE** block, uint32_t* count) {
    const uint64_t window = s.size();
    if (window < 4 + l.entry_size()) return ERR_NOT_SUPPORTED;
    s.seek(0, SEEK_FROM_START);
    const uint32_t n = s.read_u32le();
    const uint64_t table_bytes = (uint64_t)l.entry_size() * n;
    if (n < 1 || n > ELFARC_MAX_ENTRIES || table_bytes >= window) return ERR_NOT_SUPPORTED;
    const uint64_t data_start = 4 + table_bytes;  // at most the window size
    BYTE* table = heap_alloc_array(n, block_bytes_per_entry);
    BYTE* stored = heap_alloc(table_bytes);
    ERRCODE r = table && stored ? ERR_NOT_SUPPORTED : ERR_NO_MEMORY;
    if (r != ERR_NO_MEMORY && s.read(stored, (uint32_t)table_bytes) == table_bytes) {
        const auto passes = [&] {
            for (uint32_t i = 0; i < n; i++)
                if (!entry_ok(table + (uint64_t)i * l.entry_size(), data_start, window)) return false;
            return true;
        };
        bool taken = false;
        for (int scheme = 0; scheme <= schemes && !taken; scheme++) {
            elfarc_reading(table, stored, n, l, scheme);
            taken = passes();
        }
        if (!taken && other) {
            other(table, stored, n);
            taken = passes();
        }
        if (taken && elfarc_offsets_rise(table, n, l)) r = ERR_OK;
    }
    heap_free(stored);
    if (r != ERR_OK) {
        heap_free(table);
        return r;
    }
    *block = table;
    *count = n;
    return ERR_OK;
}
