// GGD pictures: a BITMAPINFOHEADER, a palette and the bitmap's rows packed with LZSS.
//
//   0    BITMAPINFOHEADER: size 40; width above 0; height not 0, negative for rows stored top row first; one
//        plane; 1, 4, 8 or 24 bits; no compression; colours used and important equal and at most 256; image size
//        at least the rows' size
//   40   palette: colours used x 4 bytes (for 8 bits or fewer, 0 means 2^bits entries)
//   then u32 equal to the header's image size
//   then LZSS to the end of the file: ring of 4096 zeros written from 4078, flag bits from bit 0, a set bit a
//        literal, a clear bit a reference b1, b2: position b1 | (b2 >> 4) << 8, length (b2 & 15) + 3
//
// The rows' size: row bytes (the width in bits rounded up to 4 bytes) x |height|. The data unpacks to the rows
// with their padding, one after the other; the decode stops once the last row is full, and rows the data does not
// reach stay zero.
//
// Refused (ERR_NOT_SUPPORTED): a file of 40 bytes or less; a header as above broken (a height of -2^31 has no
// positive value); a file that does not hold the palette and the size word, or is not shorter than the header,
// palette and rows unpacked (packed data must be smaller); a size word other than the image size.
// ERR_NO_MEMORY; ERR_CANCELLED.
#include "checked.h"
#include "frames.h"
#include "lzss_rows.h"

namespace {

constexpr uint32_t HEADER_SIZE = 40;

struct ggd_header {
    uint8_t top_down = 0;
};

// The palette entries a header stores.
uint32_t palette_entries(const BITMAPINFOHEADER& bih) {
    if (bih.biBitCount <= 8 && bih.biClrUsed == 0) return 1u << bih.biBitCount;
    return bih.biClrUsed;
}

struct ggd_format {
    using header_type = ggd_header;
    static constexpr unsigned options = FRAME_CHECK_FILLS_INFO;

    static bool check_picture(bytestream& s, ggd_header& h, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= HEADER_SIZE) return false;
        BITMAPINFOHEADER bih;
        if (s.read(&bih, sizeof bih) != sizeof bih) return false;
        const uint32_t bits = bih.biBitCount;
        if (bih.biSize != 40 || bih.biWidth <= 0 || bih.biHeight == 0 || bih.biHeight == INT32_MIN ||
            bih.biPlanes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24) || bih.biCompression != 0 ||
            bih.biClrUsed > 256 || bih.biClrImportant != bih.biClrUsed)
            return false;
        const bool top_down = bih.biHeight < 0;
        const uint32_t height = (uint32_t)(top_down ? -bih.biHeight : bih.biHeight);
        uint32_t stride;
        uint64_t image;
        if (!row_bytes((uint32_t)bih.biWidth, bits, nullptr, &stride) || !checked_mul(stride, height, &image))
            return false;
        const uint32_t entries = palette_entries(bih);
        const uint64_t palette_end = HEADER_SIZE + 4 * (uint64_t)entries;
        if (bih.biSizeImage < image || palette_end + 4 >= size || palette_end + image <= size) return false;
        s.seek(palette_end, SEEK_FROM_START);
        if (s.read_u32le() != bih.biSizeImage) return false;

        h.top_down = top_down;
        if (info) {
            fill_picture_header(info, bih.biWidth, (LONG)height, (WORD)bits, 0);
            // A palette shorter than the depth allows keeps its count.
            if (bits <= 8 && entries != 1u << bits) info->header.biClrUsed = info->header.biClrImportant = entries;
            info->transparent[3] = 0xFF;
            info->left = info->top = 0;
            s.seek(HEADER_SIZE, SEEK_FROM_START);
            s.read(info->palette, 4 * entries);
            s.read_u32le();
        }
        return true;
    }

    static ERRCODE decode_picture(bytestream& s, ggd_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t height = (uint32_t)info->header.biHeight;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(info->header.biWidth, height, info->header.biBitCount, bits, &stride);
        if (r != ERR_OK) return r;
        lzss_params p{};
        p.mode = LZSS_POSITION_LENGTH_LOW;
        p.start = LZSS_RING_START;
        return unpack_lzss_rows(s, p, *bits, stride, height, stride,
                                h.top_down ? lzss_row_order::top_first : lzss_row_order::bottom_first,
                                lzss_final_report::can_cancel, cb);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(ggd_format)
