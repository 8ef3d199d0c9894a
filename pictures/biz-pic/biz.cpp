// BIZ ("BIZ2") pictures: 24-bit rows packed with the G24 family's LZSS code.
//
//   0   "BIZ2"
//   4   width, height   u16 each, 1..0x7FFF
//   8   LZSS code of height rows of 3 x width bytes (blue, green, red) padded to a multiple of 4 (the padding
//       is part of the data), bottom row first, to the end of the file
//
// Failures: ERR_NOT_SUPPORTED for a wrong magic, a size out of range and for code that does not make exactly
// the rows; ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "fixed_fill.h"
#include "g24_code.h"
#include "frames.h"
#include "picture_rows.h"

namespace {

constexpr uint32_t BIZ_HEADER_SIZE = 8;

struct biz_format {
    static ERRCODE check_picture(bytestream& s, _pixelinfo* info) {
        if (s.size() <= BIZ_HEADER_SIZE) return ERR_NOT_SUPPORTED;
        char magic[4];
        if (s.read(magic, 4) != 4 || memcmp(magic, "BIZ2", 4) != 0) return ERR_NOT_SUPPORTED;
        const uint32_t width = s.read_u16le(), height = s.read_u16le();
        if (width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF) return ERR_NOT_SUPPORTED;
        ERRCODE r = g24_scan(s, (3 * width + 3) & ~3u, height, g24_end::exact);
        if (r != ERR_OK) return r;
        if (info) set_picture_place(info, 0, 0, width, height);
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) { fill_pixelinfo_24bit(info); }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return decode_g24_rows(s, info, 24, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(biz_format)
