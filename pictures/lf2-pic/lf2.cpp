// LF2 ("LEAF256") pictures: 8-bit rows packed with the inverted LZSS row coding, bottom row first.
//
//   0   "LEAF256" NUL
//   8   x, y           u16 each, below 0x7FFF
//   12  width, height  u16 each, 1..0x7FFF; x + width and y + height at most 0x7FFF
//   16  data offset    u16, = 24 + 3P and inside the file
//   18  transparent    u16, 0..255, or 0xFFFF for none
//   20  B              u16, B + P <= 256, no other use
//   22  P              u16, palette entries
//   24  palette        P x (blue, green, red)
//   data offset        the rows, to the end of the file
//
// Failures: ERR_NOT_SUPPORTED for any header rule, ERR_NO_MEMORY, ERR_CANCELLED. Damaged code is not detected.
#include <cstring>

#include "frames.h"
#include "leafrows.h"
#include "keep_fill.h"

namespace {

const BYTE lf2_signature[8] = {'L', 'E', 'A', 'F', '2', '5', '6', 0};

struct lf2_format {
    static ERRCODE check_picture(bytestream& s, _pixelinfo* info) {
        if (s.size() <= 24) return ERR_NOT_SUPPORTED;
        BYTE magic[8];
        if (s.read(magic, 8) != 8 || memcmp(magic, lf2_signature, 8) != 0) return ERR_NOT_SUPPORTED;
        uint32_t x = s.read_u16le();
        uint32_t y = s.read_u16le();
        uint32_t width = s.read_u16le();
        uint32_t height = s.read_u16le();
        uint32_t data_offset = s.read_u16le();
        uint32_t transparent = s.read_u16le();
        uint32_t b = s.read_u16le();
        uint32_t entries = s.read_u16le();
        if (x >= 0x7FFF || y >= 0x7FFF || width < 1 || height < 1 || width > 0x7FFF || height > 0x7FFF ||
            x + width > 0x7FFF || y + height > 0x7FFF || (transparent > 255 && transparent != 0xFFFF) ||
            entries + b > 256 || data_offset >= s.size() || data_offset != 3 * entries + 24)
            return ERR_NOT_SUPPORTED;
        if (!info) return ERR_OK;
        info->left = (LONG)x;
        info->top = (LONG)y;
        info->header.biWidth = (LONG)width;
        info->header.biHeight = (LONG)height;
        memset(info->palette, 0, sizeof(info->palette));
        for (uint32_t i = 0; i < entries; i++) {
            info->palette[i].rgbBlue = s.read_byte();
            info->palette[i].rgbGreen = s.read_byte();
            info->palette[i].rgbRed = s.read_byte();
        }
        if (transparent == 0xFFFF) {
            info->transparent[3] = 0xFF;
        } else {
            info->transparent[0] = (BYTE)transparent;
            info->transparent[3] = 0;
        }
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) { fill_pixelinfo_8bit_keep(info); }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return inverted_lzss_picture(s, info, false, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(lf2_format)
