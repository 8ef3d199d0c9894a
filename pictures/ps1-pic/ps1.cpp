// PS1 pictures: 256 colours, pair copies and plain 8-bit literals.
//
//   0     0x20
//   1     transparent    u16, 0..255, or 0xFFFF for none
//   3     x, y           u16 each, 0..639 and 0..479
//   7     u16            not used
//   9     width, height  u16 each, 1..640 and 1..480; x + width <= 640, y + height <= 480
//   13    palette        256 x (not used, green, red, blue)
//   1037  bit stream     to the end of the file, which the last code must reach exactly
//
// Failures: ERR_NOT_SUPPORTED (header, or a dry run that does not end exactly at the end of the file),
// ERR_NO_MEMORY, ERR_CANCELLED.
#include "bitstreams.h"
#include "frames.h"
#include "pair_copy.h"
#include "keep_fill.h"

namespace {

constexpr uint32_t data_start = 1037;

struct ps1_literals {
    BYTE first(lsb_bitstream& s) { return (BYTE)s.read_bits(8); }
    BYTE literal(lsb_bitstream& s, BYTE) { return (BYTE)s.read_bits(8); }
};

struct ps1_format {
    using stream_type = lsb_bitstream;

    static bool check_picture(lsb_bitstream& s, _pixelinfo* info) {
        if (s.size() <= data_start) return false;
        if (s.read_byte() != 0x20) return false;
        uint32_t transparent = s.read_u16le();
        uint32_t x = s.read_u16le();
        uint32_t y = s.read_u16le();
        s.read_u16le();
        uint32_t width = s.read_u16le();
        uint32_t height = s.read_u16le();
        if ((transparent > 255 && transparent != 0xFFFF) || x > 639 || y > 479 || width < 1 || width > 640 ||
            height < 1 || height > 480 || x + width > 640 || y + height > 480)
            return false;
        if (info) {
            info->left = (LONG)x;
            info->top = (LONG)y;
            info->header.biWidth = (LONG)width;
            info->header.biHeight = (LONG)height;
            if (transparent == 0xFFFF) {
                info->transparent[3] = 0xFF;
            } else {
                info->transparent[0] = (BYTE)transparent;
                info->transparent[3] = 0;
            }
            for (int j = 0; j < 256; j++) {
                BYTE entry[4];
                s.read(entry, 4);
                info->palette[j] = RGBQUAD{entry[3], entry[1], entry[2], 0};
            }
        }
        ps1_literals lit;
        return pair_dry_run(s, data_start, width, height, lit);
    }

    static void fill_pixelinfo(lsb_bitstream&, _pixelinfo* info) { fill_pixelinfo_8bit_keep(info); }

    static ERRCODE decode_picture(lsb_bitstream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        ps1_literals lit;
        return pair_decode_block(s, info, 8, lit, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(ps1_format)
