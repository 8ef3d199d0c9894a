// Elf ARC archives of named stored members with 20-byte table entries, plain or scrambled two ways.
//
//   0          u32 N: entries, 1..99999; 20 N below the window size T
//   4          N entries of 20 bytes: name[12] (zero-padded, or 12 characters filling the field), u32 size,
//              u32 offset from the window start
//   D = 4+20N  member data; every member: 1 <= size <= T - D, D <= offset < T, offset + size <= T
//
// Readings tried in turn, each from the stored bytes, the first in which every entry passes taken: as stored;
// the first index XOR scheme (elfarc_index.h) over the 12 name bytes, the size and the offset; the permutation
// scramble: a running key that starts as the low byte of N and after every byte becomes key x MULTIPLIER +
// ADDEND (mod 256), running on across the entries; stored byte j of an entry, XOR the key, is byte
// PERMUTATION[j] of the entry.
//
// Names: no byte below 0x20, at most one ".", no drive and no directory, a non-empty file part. Offsets rise
// strictly (checked on the reading taken; no further reading is tried). Every entry is a member, written with
// WriteOneFile under its name.
//
// Refusals: ERR_NOT_SUPPORTED for a table no reading passes; ERR_NO_MEMORY when the table cannot be held.
#include "elfarc_index.h"
#include "frames.h"

namespace {

constexpr elfarc_layout LAYOUT = {12, true, 0};

// The permutation scramble's permutation and running key. The games' values are not known: these are stand-ins,
// so archives in this form are read only when made with them.
constexpr uint8_t PERMUTATION[20] = {3, 10, 17, 4, 11, 18, 5, 12, 19, 6, 13, 0, 7, 14, 1, 8, 15, 2, 9, 16};
constexpr uint8_t KEY_MULTIPLIER = 0x6D;
constexpr uint8_t KEY_ADDEND = 0x1F;

struct elfarc2_entry {
    char name[16];  // the stored 12 bytes, terminated
    uint32_t size;
    uint32_t offset;
};

void unpermute(BYTE* table, const BYTE* stored, uint32_t count) {
    uint8_t key = (uint8_t)count;
    for (uint64_t i = 0; i < count; i++) {
        const BYTE* from = stored + i * 20;
        BYTE* to = table + i * 20;
        for (int j = 0; j < 20; j++) {
            to[PERMUTATION[j]] = from[j] ^ key;
            key = (uint8_t)(key * KEY_MULTIPLIER + KEY_ADDEND);
        }
    }
}

struct elfarc2_format {
    using entry_type = elfarc2_entry;

    static ERRCODE read_index(bytestream& s, elfarc2_entry** entries, uint32_t* count) {
        BYTE* block = nullptr;
        const ERRCODE r = elfarc_read_table(s, LAYOUT, 1, unpermute, sizeof(elfarc2_entry), elfarc_entry_passes<LAYOUT>, &block, count);
        if (r != ERR_OK) return r;
        elfarc_widen(block, *count, LAYOUT, sizeof(elfarc2_entry::name));
        *entries = (elfarc2_entry*)block;
        return ERR_OK;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(elfarc2_format)
