// Elf ARC3 archives: a count, plain 24-byte records, the members stored.
//
//   0        u32 N, not 0
//   4        N records: char[16] name (byte 15 is 0), u32 offset from the archive's start, u32 size
//   4 + 24N  member data, in record order, perhaps with gaps
//
// Refusals (ERR_NOT_SUPPORTED): 27 bytes or less; N = 0 or N x 24 reaching the end; a member of size 0,
// starting inside the directory or at or past the end, or running past the end; an unruly name; an offset
// not above the previous record's.
#include "plain_dir.h"

namespace {

struct elfarc3_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        const uint64_t window = s.size();
        if (window <= 27) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t n = s.read_u32le();
        const uint64_t data_start = 4 + 24 * (uint64_t)n;  // no wrap: n x 24 stays below 2^37
        if (n == 0 || data_start - 4 >= window) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(4, SEEK_FROM_START);
            uint64_t previous = 0;
            for (uint32_t i = 0; i < n; i++) {
                char field[16];
                s.read(field, 16);
                const uint32_t offset = s.read_u32le();
                const uint32_t size = s.read_u32le();
                if (!plain_record_ok(field, offset, size, data_start, window, entry_at(i)) ||
                    (i > 0 && offset <= previous))
                    return false;
                previous = offset;
            }
            *members = n;
            return true;
        };
        return judge_then_fill<named_entry>(pass, entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(elfarc3_format)
