// GRA pictures: a 24-byte header of sizes and offsets that must add up exactly, a 256-colour palette and
// MAG-coded lines stored bottom row first.
//
//   0   u16 width: 4..0x7FFF, a multiple of 4
//   2   u16 height: 1..0x7FFF
//   4   u32 flag A offset: 792
//   8   u32 flag B offset: 792 + (width x height + 31) / 32
//   12  u32 flag B size: flag B offset + flag B size = pixel offset
//   16  u32 pixel data offset
//   20  u32 pixel data size: pixel offset + pixel size = the stream size
//   24  palette, 256 entries green, red, blue
//   792 flag A, flag B, pixel data
//
// Failures: ERR_NOT_SUPPORTED for every header rejection (the sums are taken without wrapping) and for an
// allocation failure while loading.
#include "frames.h"
#include "mag.h"

namespace {

constexpr uint32_t FLAG_A_OFFSET = 792;
constexpr uint32_t PALETTE_OFFSET = 24;
constexpr uint32_t MAX_SIDE = 0x7FFF;

struct gra_format {
    using header_type = mag_record;

    static bool check_picture(bytestream& s, mag_record& m, _pixelinfo* info) {
        uint64_t total = s.size();
        uint32_t header = (uint32_t)s.tell();
        magdata_init(&m);
        m.depth = 8;
        uint32_t width = s.read_u16le();
        uint32_t height = s.read_u16le();
        if (width < 4 || width % 4 != 0 || width > MAX_SIDE || height == 0 || height > MAX_SIDE) return false;
        m.width = (int32_t)width;
        m.height = (int32_t)height;

        uint64_t flag_a = s.read_u32le();
        uint64_t flag_b = s.read_u32le();
        uint64_t flag_b_size = s.read_u32le();
        uint64_t pixels = s.read_u32le();
        uint64_t pixel_size = s.read_u32le();
        // 64-bit sums: sizes near 4 GiB must not wrap round to match.
        if (flag_a != FLAG_A_OFFSET || flag_b != FLAG_A_OFFSET + ((uint64_t)width * height + 31) / 32 ||
            flag_b + flag_b_size != pixels || pixels + pixel_size != total - header)
            return false;

        if (info) {
            if (!mag_alloc_lines(m) || !mag_load_data(s, m, header)) {
                mag_free(m);
                return false;
            }
            m.flag_a = m.data + flag_a;
            m.flag_b = m.data + flag_b;
            m.pixels = m.data + pixels;
            m.palette = m.data + PALETTE_OFFSET;
        }
        return true;
    }

    // The MAG picture header at 8 bits: position 0, no doubled lines, the stored green, red, blue palette.
    static void fill_pixelinfo(bytestream&, mag_record& m, _pixelinfo* info) { mag_fill_pixelinfo(m, info); }

    static ERRCODE decode_picture(bytestream&, mag_record& m, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return mag_decode_picture(m, info, cb, bits, true);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(gra_format)
