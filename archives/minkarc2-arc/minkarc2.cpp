// Mink ARC2 archives: a 48-byte header, a directory of 28-byte records, then the data area.
//
//   0        u32 0x00435241 ("ARC" and a zero byte)
//   4        u32 48
//   8        u32 the archive size
//   12       u32 X
//   16       u32 D, the directory's size: a multiple of 28, at least 28N
//   20       u32 S, the data area's size
//   24       u32 Y, with X + Y = P
//   28       u32 P, the directory's start
//   32       u32 Q, the data area's start: P + D = Q and Q + S = the archive size
//   36       u32 N, the members, not 0
//   40       8 bytes not read
//   P        N records: char[16] name (byte 0 not 0, byte 15 0), u32 offset in the data area, u32 size,
//            u32 not read; bytes of the directory after them are not read
//   Q        the data area
//
// Refusals (ERR_NOT_SUPPORTED): below 48 bytes; another header word or archive size; header sums that do not
// hold (worked out without wrapping); N of 0 or a directory too small for N records or off the record grid; a
// member of size 0, starting at or past the data area's end or running past it; an unruly name.
#include "plain_dir.h"

namespace {

struct minkarc2_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        const uint64_t window = s.size();
        if (window < 48) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        uint32_t h[10];
        for (uint32_t& v : h) v = s.read_u32le();
        const uint64_t x = h[3], directory_size = h[4], data_size = h[5], y = h[6], directory = h[7],
                       data_start = h[8], n = h[9];
        if (h[0] != 0x00435241 || h[1] != 48 || h[2] != window || x + y != directory || directory_size % 28 != 0 ||
            n == 0 || directory_size < 28 * n || directory + directory_size != data_start ||
            data_size + data_start != window)
            return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* members) {
            for (uint32_t i = 0; i < n; i++) {
                s.seek(directory + 28 * (uint64_t)i, SEEK_FROM_START);
                char name[16];
                s.read(name, 16);
                const uint32_t offset = s.read_u32le();
                const uint32_t size = s.read_u32le();
                named_entry& e = entry_at(i);
                if (name[0] == 0 || !plain_record_ok(name, offset, size, 0, data_size, e)) return false;
                e.offset = (uint32_t)(data_start + offset);
            }
            *members = (uint32_t)n;
            return true;
        };
        return judge_then_fill<named_entry>(pass, entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(minkarc2_format)
