// LF3 ("LEAF64K") pictures: RGB555 rows packed with the inverted LZSS row coding, output at 24 bits.
//
//   0   "LEAF64K" NUL
//   8   x, y           u16 each, below 0x7FFF
//   12  width, height  u16 each, 1..0x7FFF; x + width and y + height at most 0x7FFF
//   16  data offset    u32, = 24
//   20  key            u32, = 0xFFFFFFFF
//   24  the rows, bottom row first, 2 x width bytes each, to the end of the file
//
// Failures: ERR_NOT_SUPPORTED for any header rule, ERR_NO_MEMORY, ERR_CANCELLED. Damaged code is not detected.
#include <cstring>

#include "frames.h"
#include "leafrows.h"
#include "pixelinfo.h"

namespace {

const BYTE lf3_signature[8] = {'L', 'E', 'A', 'F', '6', '4', 'K', 0};

struct lf3_format {
    static ERRCODE check_picture(bytestream& s, _pixelinfo* info) {
        if (s.size() <= 4) return ERR_NOT_SUPPORTED;
        BYTE magic[8];
        if (s.read(magic, 8) != 8 || memcmp(magic, lf3_signature, 8) != 0 || s.size() < 25)
            return ERR_NOT_SUPPORTED;
        uint32_t x = s.read_u16le();
        uint32_t y = s.read_u16le();
        uint32_t width = s.read_u16le();
        uint32_t height = s.read_u16le();
        uint32_t data_offset = s.read_u32le();
        uint32_t key = s.read_u32le();
        if (x >= 0x7FFF || y >= 0x7FFF || width < 1 || height < 1 || width > 0x7FFF || height > 0x7FFF ||
            x + width > 0x7FFF || y + height > 0x7FFF || data_offset != 24 || key != 0xFFFFFFFF)
            return ERR_NOT_SUPPORTED;
        if (info) {
            info->transparent[3] = 0xFF;
            info->left = (LONG)x;
            info->top = (LONG)y;
            info->header.biWidth = (LONG)width;
            info->header.biHeight = (LONG)height;
        }
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) {
        fill_picture_header(info, info->header.biWidth, info->header.biHeight, 24, 15);
    }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return inverted_lzss_picture(s, info, true, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(lf3_format)
