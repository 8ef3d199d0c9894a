// Elf ARC archives of the "KAKYUSEI.ARC" kind: a table of named 20-byte entries, each byte scrambled with one
// fixed byte, and stored members. The table has no count: it ends with the first record that is no entry.
//
//   0          "KAKYUSEI.ARC"
//   12         4 bytes, not examined
//   16         entries of 20 bytes, each byte rotated left by one bit and then XORed with TABLE_XOR
//   M          the first member (the smallest offset): 16 + 20 x entries or later by whole records
//
// Entry: name[14] (1..13 characters ended by a zero; no byte below 0x20, at most one ".", no drive or directory,
// a file part), u32 offset from the window's start, u16 size S: 1 <= S <= T - 16, 16 <= offset < T,
// offset + S <= T (T: window size). Entries are read until one breaks these rules or cannot be read whole. The
// table then holds at least one entry, M > 16, M - 16 is a multiple of 20 and M lies at or after the table's
// end; every size is at most T - M and the offsets rise strictly. Members are written with WriteOneFile under
// their names.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 36 bytes or fewer; another signature; a table that breaks the rules
// above; entries valid up to the end of the window with no record to end them (counted, as ever for this
// format, from the window's size although entries start at 16). ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE,
// ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include <cstring>

#include "checked.h"
#include "directory.h"
#include "frames.h"
#include "short_entry.h"

namespace {

constexpr uint32_t SMALLEST_ARCHIVE = 36;  // an archive must be longer
constexpr char SIGNATURE[] = "KAKYUSEI.ARC";
constexpr uint32_t SIGNATURE_LENGTH = 12;
constexpr uint32_t TABLE_START = 16;
// The games' byte that every table byte is XORed with after its rotation.
constexpr BYTE TABLE_XOR = 0x55;

bool entry_ok(const named_entry& e, uint64_t window) {
    return e.size != 0 && e.size <= window - TABLE_START && e.offset >= TABLE_START && e.offset < window &&
           range_fits(e.offset, e.size, window);
}

struct elfarc_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        const uint64_t window = s.size();
        if (window <= SMALLEST_ARCHIVE) return ERR_NOT_SUPPORTED;
        char head[TABLE_START];
        s.seek(0, SEEK_FROM_START);
        if (s.read(head, TABLE_START) != TABLE_START || memcmp(head, SIGNATURE, SIGNATURE_LENGTH) != 0)
            return ERR_NOT_SUPPORTED;
        const auto pass = [&](auto entry_at, uint32_t* found) {
            s.seek(TABLE_START, SEEK_FROM_START);
            uint64_t left = window;
            uint32_t n = 0;
            uint64_t first = 0, previous = 0;
            for (;;) {
                BYTE raw[ENTRY20_SIZE];
                // A record cut by the end of the window is no entry: it ends the table like a broken one.
                if (s.read(raw, ENTRY20_SIZE) != ENTRY20_SIZE) break;
                left -= ENTRY20_SIZE;
                BYTE key = TABLE_XOR;
                unscramble(raw, ENTRY20_SIZE, 1, key, 0);
                named_entry& e = entry_at(n);
                if (!parse_entry20(raw, e) || !entry_ok(e, window)) break;
                if (n == 0) first = e.offset;
                // With offsets rising strictly, the first is the smallest, M.
                if ((n > 0 && e.offset <= previous) || e.size > window - first) return false;
                previous = e.offset;
                n++;
                if (left <= ENTRY20_SIZE) return false;
            }
            if (n == 0 || first <= TABLE_START || (first - TABLE_START) % ENTRY20_SIZE != 0 ||
                first < TABLE_START + (uint64_t)ENTRY20_SIZE * n)
                return false;
            *found = n;
            return true;
        };
        return judge_then_fill(pass, entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(elfarc_format)
