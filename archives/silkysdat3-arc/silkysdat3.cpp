// Silky DAT3 archives: a plain table of named 19-byte entries and stored members.
//
//   0          u16 N, at least 1
//   2          N entries of 19 bytes
//   D = 2 + 19N    member data, to the end; the window is longer than 21 bytes and than D
//
// Entry: name[13] (1..12 characters ended by a zero; no byte below 0x20, at most one ".", no drive or directory,
// a file part), u16 size S, u32 offset from the window's start: 1 <= S <= T - D, D <= offset < T,
// offset + S <= T (T: window size). Members may come in any order and overlap; they are written with
// WriteOneFile under their names.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 21 bytes or fewer; N = 0; D at or past the end; an entry breaking
// the rules above. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include "checked.h"
#include "directory.h"
#include "frames.h"
#include "short_entry.h"

namespace {

constexpr uint32_t SMALLEST_ARCHIVE = 21;  // an archive must be longer
constexpr uint32_t TABLE_START = 2;

struct silkysdat3_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        const uint64_t window = s.size();
        if (window <= SMALLEST_ARCHIVE) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t n = s.read_u16le();
        const uint64_t data_start = TABLE_START + (uint64_t)ENTRY19_SIZE * n;
        if (n == 0 || data_start >= window) return ERR_NOT_SUPPORTED;
        const auto pass = [&](auto entry_at, uint32_t* found) {
            s.seek(TABLE_START, SEEK_FROM_START);
            for (uint32_t i = 0; i < n; i++) {
                BYTE raw[ENTRY19_SIZE];
                if (s.read(raw, ENTRY19_SIZE) != ENTRY19_SIZE) return false;
                named_entry& e = entry_at(i);
                if (!parse_entry19(raw, e) || e.size == 0 || e.size > window - data_start ||
                    e.offset < data_start || e.offset >= window || !range_fits(e.offset, e.size, window))
                    return false;
            }
            *found = n;
            return true;
        };
        return judge_then_fill(pass, entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(silkysdat3_format)
