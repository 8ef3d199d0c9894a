// SCG pictures: a 34-byte header, the palette, then MAG-coded data located from the end of the palette.
//
//   0   8 bytes   not examined
//   8   "C-lab."
//   14  2 bytes   not examined
//   16  u16 x start, u16 x end (inclusive), u16 y start, u16 y end (inclusive)
//   24  u16 depth: 4 (16 colours) or 8 (256 colours)
//   26  u32 flag B offset, counted from the start of flag A
//   30  u32 pixel data offset, counted from the start of flag A
//   34  palette, 3 x 2^depth bytes (green, red, blue)
//   34 + palette: flag A, then flag B and the pixel data at their offsets
//
// Failures: ERR_NOT_SUPPORTED for every header rejection (also an offset that runs past the data, counted
// without wrapping) and for an allocation failure while loading.
#include <cstring>

#include "frames.h"
#include "mag.h"

namespace {

struct scg_format {
    using header_type = mag_record;

    static bool check_picture(bytestream& s, mag_record& m, _pixelinfo* info) {
        bool load = info != nullptr;
        magdata_init(&m);
        uint8_t head[16];
        if (s.read(head, sizeof(head)) != sizeof(head) || memcmp(head + 8, "C-lab.", 6) != 0) return false;
        uint32_t x_start = s.read_u16le();
        uint32_t x_end = s.read_u16le();
        uint32_t y_start = s.read_u16le();
        uint32_t y_end = s.read_u16le();
        uint32_t depth = s.read_u16le();
        if (depth != 4 && depth != 8) return false;
        uint32_t group = depth == 4 ? 8 : 4;
        uint32_t x0 = x_start / group * group;
        uint32_t x1 = x_end / group * group + group - 1;
        if (x0 > x1 || y_start > y_end) return false;
        m.depth = (int32_t)depth;
        m.x0 = (int32_t)x0;
        m.y0 = (int32_t)y_start;
        m.width = (int32_t)(x1 - x0 + 1);
        m.height = (int32_t)(y_end - y_start + 1);
        if (m.width == 0 || m.height == 0) return false;
        if (load && !mag_alloc_lines(m)) return false;

        uint64_t flag_b = s.read_u32le();
        uint64_t pixels = s.read_u32le();
        uint32_t header = (uint32_t)s.tell();
        int64_t rest = (int64_t)s.size() - header;
        uint64_t palette = 3u << depth;
        // Sums in 64 bits: an offset near 4 GiB must not wrap round to a small one.
        if (!((int64_t)palette < rest && (int64_t)(palette + flag_b) < rest && (int64_t)(palette + pixels) < rest)) {
            mag_free(m);
            return false;
        }
        if (load) {
            if (!mag_load_data(s, m, header)) return false;
            m.palette = m.data;
            m.flag_a = m.data + palette;
            m.flag_b = m.data + palette + flag_b;
            m.pixels = m.data + palette + pixels;
        }
        return true;
    }

    static void fill_pixelinfo(bytestream&, mag_record& m, _pixelinfo* info) { mag_fill_pixelinfo(m, info); }

    static ERRCODE decode_picture(bytestream&, mag_record& m, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return mag_decode_picture(m, info, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(scg_format)
