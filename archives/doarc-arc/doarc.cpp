// DOARC archives: a directory of 16-byte records from the start, offsets in units of 16 bytes.
//
//   0        records: char[12] name (zero-padded, not terminated at 12 characters), u32 offset / 16;
//            record 0's offset is the directory's end F (at least 32); the last record of the directory is
//            the terminator, whose 12 name bytes add up to 0 as signed bytes and whose offset field is 0 or
//            the archive size / 16
//   F        member data: member i runs from its offset to the next record's, the last one to the end
//
// The archive size is a multiple of 16. Members keep rising offsets, each at least F; a member may start at
// the archive's end and then is empty.
//
// Refusals (ERR_NOT_SUPPORTED): below 32 bytes or not a multiple of 16; an offset past the end; record 0's
// below 32; a later member's 0, below F or not above the previous record's; a terminator first, off the
// directory's last slot or with another offset; an unruly name; no terminator within F.
#include "plain_dir.h"

namespace {

bool is_terminator(const char name[12]) {
    int sum = 0;
    for (int i = 0; i < 12; i++) sum += (signed char)name[i];
    return sum == 0;
}

struct doarc_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        const uint64_t window = s.size();
        if (window < 32 || window % 16 != 0) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(0, SEEK_FROM_START);
            uint64_t directory_end = 32, previous = 0;
            // Record k lies inside the directory while (k + 1) x 16 <= F; the terminator fills its last slot.
            for (uint32_t k = 0; (uint64_t)(k + 1) * 16 <= directory_end; k++) {
                char name[12];
                s.read(name, 12);
                const uint64_t offset = (uint64_t)s.read_u32le() * 16;
                if (offset > window) return false;
                if (k == 0) {
                    if (offset < 32) return false;
                    directory_end = offset;
                } else if (offset != 0 && (offset < directory_end || offset <= previous)) {
                    return false;
                }
                if (is_terminator(name)) {
                    if ((offset != window && offset != 0) || k == 0 || (uint64_t)(k + 1) * 16 != directory_end)
                        return false;
                    entry_at(k - 1).size = (uint32_t)(window - previous);
                    *members = k;
                    return true;
                }
                named_entry& e = entry_at(k);
                named_dir_copy_name(e, name, 12);
                if (offset == 0 || !named_dir_name_ok(e.name, 0)) return false;
                e.offset = (uint32_t)offset;
                if (k > 0) entry_at(k - 1).size = (uint32_t)(offset - previous);
                previous = offset;
            }
            return false;
        };
        return judge_then_fill<named_entry>(pass, entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(doarc_format)
