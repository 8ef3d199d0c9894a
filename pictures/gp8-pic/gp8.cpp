// GP8 pictures: a palette and 8-bit rows packed with the G24 family's LZSS code.
//
//   0     x, y            u16 each, below 0x7FFF
//   4     width, height   u16 each, 1..0x7FFF; x + width and y + height at most 0x7FFF
//   8     palette         256 x (blue, green, red, one more byte)
//   1032  LZSS code of height rows of width bytes padded to a multiple of 4, bottom row first
//
// The code's last token may reach past the last row. After it no code byte may follow, except that a file
// whose palette has every fourth byte 0 may carry up to 511 more.
//
// Failures: ERR_NOT_SUPPORTED for a field out of range and for code that does not make the rows or ends
// otherwise; ERR_NO_MEMORY, ERR_CANCELLED.
#include "fixed_fill.h"
#include "g24_code.h"
#include "frames.h"
#include "picture_rows.h"

namespace {

constexpr uint32_t GP8_HEADER_SIZE = 1032;

struct gp8_format {
    static ERRCODE check_picture(bytestream& s, _pixelinfo* info) {
        if (s.size() <= GP8_HEADER_SIZE) return ERR_NOT_SUPPORTED;
        const uint32_t x = s.read_u16le(), y = s.read_u16le();
        const uint32_t width = s.read_u16le(), height = s.read_u16le();
        if (x >= 0x7FFF || y >= 0x7FFF || width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF ||
            x + width > 0x7FFF || y + height > 0x7FFF)
            return ERR_NOT_SUPPORTED;
        RGBQUAD palette[256];
        if (s.read(palette, sizeof(palette)) != sizeof(palette)) return ERR_NOT_SUPPORTED;
        bool fourth_bytes_zero = true;
        for (const RGBQUAD& q : palette) fourth_bytes_zero = fourth_bytes_zero && q.rgbReserved == 0;
        ERRCODE r = g24_scan(s, (width + 3) & ~3u, height,
                             fourth_bytes_zero ? g24_end::overshoot_slack : g24_end::overshoot);
        if (r != ERR_OK) return r;
        if (info) {
            set_picture_place(info, x, y, width, height);
            for (int i = 0; i < 256; i++) {
                info->palette[i] = palette[i];
                info->palette[i].rgbReserved = 0;
            }
        }
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) { fill_pixelinfo_8bit(info); }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return decode_g24_rows(s, info, 8, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(gp8_format)
