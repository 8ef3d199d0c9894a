// NZT pictures: a "MAKI02" MAG stream from byte 0 whose header holds the y end before the x end, on a
// 640 x 400 screen.
//
//   "MAKI02", any bytes up to the first 0x1A, then the MAG header (offsets from just after the 0x1A):
//   3   screen mode: bit 7 256 colours, bit 0 lines shown twice
//   4   u16 x start, u16 y start, u16 y end, u16 x end (both inclusive)
//   12  u32 flag A, flag B, flag B size, pixel data, pixel data size
//   32  palette, 3 x 2^depth bytes (green, red, blue)
//
// Failures: ERR_NOT_SUPPORTED for a stream under 112 bytes, every header rejection, a picture reaching past
// 640 x 400, and an allocation failure while loading.
#include "frames.h"
#include "mag.h"

namespace {

constexpr uint32_t MIN_STREAM_SIZE = 112;
constexpr uint32_t SCREEN_WIDTH = 640;
constexpr uint32_t SCREEN_HEIGHT = 400;

struct nzt_format {
    using header_type = mag_record;

    static bool check_picture(bytestream& s, mag_record& m, _pixelinfo* info) {
        if (s.size() < MIN_STREAM_SIZE) return false;
        return read_mag_stream(s, m, info != nullptr, MAG_END_Y_FIRST, SCREEN_WIDTH, SCREEN_HEIGHT);
    }

    static void fill_pixelinfo(bytestream&, mag_record& m, _pixelinfo* info) { mag_fill_pixelinfo(m, info); }

    static ERRCODE decode_picture(bytestream&, mag_record& m, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return mag_decode_picture(m, info, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(nzt_format)
