// GGA pictures: a position, a size and 24-bit rows packed with LZSS.
//
//   0    u16 x, at most 32766
//   2    u16 y, at most 32766
//   4    u16 width, 1..0x7FFF, x + width at most 0x7FFF
//   6    u16 height, 1..0x7FFF, y + height at most 0x7FFF
//   8    u32 unpacked size: width x height x 3
//   12   LZSS to the end of the file: ring of 4096 zeros written from 4078, flag bits from bit 0, a set bit a
//        literal, a clear bit a reference b1, b2: position b1 | (b2 >> 4) << 8, length (b2 & 15) + 3
//
// The data unpacks to the rows, top row first, width x 3 bytes each (blue, green, red) without padding; a
// reference may run on into the next row. Up to 255 bytes may follow the codes that fill the last row.
//
// Refused (ERR_NOT_SUPPORTED): a file of 12 bytes or less; a header as above broken; codes that the data does
// not hold to the last row, or 256 bytes or more after them. ERR_NO_MEMORY; ERR_CANCELLED.
#include "checked.h"
#include "frames.h"
#include "lzss_rows.h"

namespace {

constexpr uint32_t HEADER_SIZE = 12;
constexpr uint32_t MOST_TRAILING = 255;

lzss_params gga_lzss() {
    lzss_params p{};
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = LZSS_RING_START;
    return p;
}

// Whether the codes from the stream's position fill every row, with fewer than 256 bytes after them.
bool validate_gga_lzss(bytestream& s, uint32_t width, uint32_t height) {
    const int64_t remaining = s.remaining();
    lzss_row_reader rows(s, gga_lzss(), remaining > 0 ? (uint32_t)remaining : 0);
    const uint32_t total = width * height * 3;  // at most 3 x 0x7FFF x 0x7FFF, below 2^32
    return rows.read(nullptr, total) == total && rows.packed_left() <= MOST_TRAILING;
}

struct gga_format {
    static bool check_picture(bytestream& s, _pixelinfo* info) {
        if (s.size() <= HEADER_SIZE) return false;
        const uint32_t x = s.read_u16le(), y = s.read_u16le(), width = s.read_u16le(), height = s.read_u16le();
        const uint32_t unpacked = s.read_u32le();
        if (x > 32766 || y > 32766 || width < 1 || width > 0x7FFF || x + width > 0x7FFF || height < 1 ||
            height > 0x7FFF || y + height > 0x7FFF || unpacked != (uint64_t)width * height * 3)
            return false;
        if (!validate_gga_lzss(s, width, height)) return false;
        s.seek(HEADER_SIZE, SEEK_FROM_START);
        if (info) {
            info->left = (int32_t)x;
            info->top = (int32_t)y;
            info->header.biWidth = (LONG)width;
            info->header.biHeight = (LONG)height;
        }
        return true;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) {
        info->transparent[3] = 0xFF;
        fill_picture_header(info, info->header.biWidth, info->header.biHeight, 24, 0);
    }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(width, height, 24, bits, &stride);
        if (r != ERR_OK) return r;
        return unpack_lzss_rows(s, gga_lzss(), *bits, stride, height, width * 3, lzss_row_order::top_first,
                                lzss_final_report::ignored, cb);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(gga_format)
