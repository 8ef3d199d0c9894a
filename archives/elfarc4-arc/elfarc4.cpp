// Elf ARC archives of named stored members, with 28-byte or 24-byte table entries.
//
//   0          u32 N: entries, 1..99999; E x N below the window size T
//   4          N entries of E bytes:
//                28-byte form (tried first): name[20] (1..19 characters, byte 19 zero), u32 size, u32 offset;
//                  plain or scrambled with one of the index XOR schemes (elfarc_index.h)
//                24-byte form (when the 28-byte one fails for any reason): name[16] (1..15 characters, byte
//                  15 zero), u32 size, u32 offset; plain only
//   D = 4+EN   member data; every member: 1 <= size <= T - D, D <= offset < T, offset + size <= T
//
// Names: no byte below 0x20, no drive and no directory, a non-empty file part. Offsets rise strictly from entry
// to entry (checked on the reading taken; no further reading is tried). Every entry is a member, written with
// WriteOneFile under its name.
//
// Refusals: ERR_NOT_SUPPORTED for a table that fails in both forms; ERR_NO_MEMORY when the table cannot be held.
#include "elfarc_index.h"
#include "frames.h"

namespace {

constexpr elfarc_layout WIDE = {20, false, NAME_ANY_DOTS};
constexpr elfarc_layout NARROW = {16, false, NAME_ANY_DOTS};

struct elfarc4_entry {
    char name[20];
    uint32_t size;
    uint32_t offset;
};
static_assert(sizeof(elfarc4_entry) == 28, "the entries handed out have the wide form's layout");

struct elfarc4_format {
    using entry_type = elfarc4_entry;

    static ERRCODE read_index(bytestream& s, elfarc4_entry** entries, uint32_t* count) {
        BYTE* block = nullptr;
        ERRCODE r = elfarc_read_table(s, WIDE, 3, nullptr, sizeof(elfarc4_entry), elfarc_entry_passes<WIDE>, &block, count);
        if (r != ERR_OK) {
            r = elfarc_read_table(s, NARROW, 0, nullptr, sizeof(elfarc4_entry), elfarc_entry_passes<NARROW>, &block, count);
            if (r != ERR_OK) return r;
            elfarc_widen(block, *count, NARROW, WIDE.name_length);
        }
        *entries = (elfarc4_entry*)block;
        return ERR_OK;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(elfarc4_format)
