// G24 pictures: 24-bit rows packed with the G24 family's LZSS code.
//
//   0   x, y            u16 each, below 0x7FFF
//   4   width, height   u16 each, 1..0x7FFF
//   8   LZSS code of height rows of 3 x width bytes (blue, green, red) padded to a multiple of 4, bottom row
//       first, to the end of the file
//
// Failures: ERR_NOT_SUPPORTED for a field out of range and for code that does not make exactly the rows (a
// reference to a ring byte nothing wrote, below the 18 before the start, included); ERR_NO_MEMORY,
// ERR_CANCELLED.
#include "fixed_fill.h"
#include "g24_code.h"
#include "frames.h"
#include "picture_rows.h"

namespace {

constexpr uint32_t G24_HEADER_SIZE = 8;

struct g24_format {
    static ERRCODE check_picture(bytestream& s, _pixelinfo* info) {
        if (s.size() <= G24_HEADER_SIZE) return ERR_NOT_SUPPORTED;
        const uint32_t x = s.read_u16le(), y = s.read_u16le();
        const uint32_t width = s.read_u16le(), height = s.read_u16le();
        if (x >= 0x7FFF || y >= 0x7FFF || width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF)
            return ERR_NOT_SUPPORTED;
        // Rows are padded as the block's are (the dry run BIZ shares counts them so): a width that is not a
        // multiple of 4 would otherwise slant the picture.
        const uint32_t row_length = (3 * width + 3) & ~3u;
        ERRCODE r = g24_scan(s, row_length, height, g24_end::exact);
        if (r != ERR_OK) return r;
        if (info) set_picture_place(info, x, y, width, height);
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) { fill_pixelinfo_24bit(info); }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return decode_g24_rows(s, info, 24, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(g24_format)
