// InterHeart CG pictures: a 10-byte big-endian header, a palette and LZSS-packed bands of column units.
//
//   0    u16 header size, 10
//   2    u16 width, 1..0x7FFF: a multiple of 8 at depth 1, of 4 at depth 2, of 2 at depth 4
//   4    u16 height, 1..0x7FFF
//   6    depth: 1, 2, 4, 8, 16 or 32
//   7    1
//   8    u16 palette count: 2^depth for depths up to 8, 0 for 16 and 32
//   10   palette: count x {0, red, green, blue}
//   then LZSS to the end of the file: ring of 4096 zeros written from 0; flag bits from bit 0, a set bit a
//        literal, a clear bit a u16 word w (little-endian): 0xFFFF ends the data and must be its last two bytes,
//        else position w >> 4, length (w & 15) + 3
//
// The data unpacks to exactly width x height x depth / 8 bytes (3 a pixel at depth 32): the stored rows, cut into
// bands of 144 rows from the top (4 at depth 16, 80 at depth 32), each band column unit by column unit, a unit
// for every row of the band from the top down before the next. A unit is one byte of the row at depths 1 to 8,
// a big-endian RGB565 pixel at depth 16 and a red, green, blue pixel at depth 32. Output: 1, 4 (depths 2 and 4),
// 8 or 24 bits (depths 16 and 32); a depth-2 byte gives four pixels of 4 bits, the first in its top two bits.
//
// Refused (ERR_NOT_SUPPORTED), the header before anything else: a file of 10 bytes or less; a header as above
// broken; a file not longer than header and palette; a palette entry whose first byte is not 0; packed data that
// does not unpack to exactly the size, or whose end word is missing or not at the end. ERR_NO_MEMORY;
// ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "counted_bytes.h"
#include "frames.h"

namespace {

constexpr uint32_t HEADER_SIZE = 10;
constexpr uint16_t END_WORD = 0xFFFF;
constexpr uint32_t RING_SIZE = 4096;

struct ihcg_header {
    uint16_t depth = 0;
};

// Bytes the data unpacks to.
uint64_t unpacked_size(uint32_t width, uint32_t height, uint32_t depth) {
    return depth == 32 ? (uint64_t)width * height * 3 : (uint64_t)width * height * depth / 8;
}

uint16_t output_bits(uint32_t depth) { return depth == 2 ? 4 : depth >= 16 ? 24 : (uint16_t)depth; }

// Walks the codes from the stream's position to the end: ERR_OK when they make exactly `expected` bytes and end
// with the end word as the data's last two bytes.
ERRCODE validate_ihcg_lzss(bytestream& s, uint64_t expected) {
    counted_bytes in(s);
    uint64_t count = 0;
    for (;;) {
        uint32_t flags = in.next();
        for (int bit = 0; bit < 8 && !in.ran_out; bit++, flags >>= 1) {
            if (flags & 1) {
                in.next();
                count++;
                continue;
            }
            uint32_t w = in.next();
            w |= (uint32_t)in.next() << 8;
            if (in.ran_out) break;
            if (w == END_WORD) return in.left == 0 && count == expected ? ERR_OK : ERR_NOT_SUPPORTED;
            count += (w & 15u) + 3;
        }
        if (in.ran_out) return ERR_NOT_SUPPORTED;
    }
}

// Unpacks into out (`expected` bytes) through ring: stops at the end word, at the end of the data or when out is
// full. 1 when the host cancelled.
int unpack_ihcg_lzss(bytestream& s, BYTE* out, BYTE* ring, progress_reporter& reporter, uint64_t expected) {
    counted_bytes in(s);
    uint64_t done = 0;
    uint32_t pos = 0;
    while (done < expected) {
        if (reporter.update((int)(done * 75 / expected), false)) return 1;
        uint32_t flags = in.next();
        for (int bit = 0; bit < 8 && done < expected; bit++, flags >>= 1) {
            if (flags & 1) {
                BYTE c = in.next();
                if (in.ran_out) return 0;
                out[done++] = ring[pos] = c;
                pos = (pos + 1) % RING_SIZE;
                continue;
            }
            uint32_t w = in.next();
            w |= (uint32_t)in.next() << 8;
            if (in.ran_out || w == END_WORD) return 0;
            uint32_t src = w >> 4;
            for (uint32_t n = (w & 15u) + 3; n > 0 && done < expected; n--) {
                out[done++] = ring[pos] = ring[src];
                pos = (pos + 1) % RING_SIZE;
                src = (src + 1) % RING_SIZE;
            }
        }
        if (in.ran_out) return 0;
    }
    return 0;
}

struct ihcg_format {
    using header_type = ihcg_header;

    static ERRCODE check_picture(bytestream& s, ihcg_header& h, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= HEADER_SIZE) return ERR_NOT_SUPPORTED;
        BYTE head[HEADER_SIZE];
        if (s.read(head, HEADER_SIZE) != HEADER_SIZE) return ERR_NOT_SUPPORTED;
        const uint32_t header_size = (uint32_t)head[0] << 8 | head[1];
        const uint32_t width = (uint32_t)head[2] << 8 | head[3];
        const uint32_t height = (uint32_t)head[4] << 8 | head[5];
        const uint32_t depth = head[6];
        const uint32_t count = (uint32_t)head[8] << 8 | head[9];
        if (header_size != HEADER_SIZE || width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF ||
            head[7] != 1)
            return ERR_NOT_SUPPORTED;
        if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32)
            return ERR_NOT_SUPPORTED;
        if (count != (depth <= 8 ? 1u << depth : 0)) return ERR_NOT_SUPPORTED;
        if ((depth == 1 && width % 8) || (depth == 2 && width % 4) || (depth == 4 && width % 2))
            return ERR_NOT_SUPPORTED;
        const uint32_t palette_end = HEADER_SIZE + 4 * count;
        if (size <= palette_end) return ERR_NOT_SUPPORTED;
        BYTE palette[4 * 256];
        if (s.read(palette, 4 * count) != 4 * count) return ERR_NOT_SUPPORTED;
        for (uint32_t i = 0; i < count; i++)
            if (palette[4 * i] != 0) return ERR_NOT_SUPPORTED;
        ERRCODE r = validate_ihcg_lzss(s, unpacked_size(width, height, depth));
        if (r != ERR_OK) return r;

        h.depth = (uint16_t)depth;
        if (info) {
            info->left = info->top = 0;
            info->header.biWidth = (LONG)width;
            info->header.biHeight = (LONG)height;
            for (uint32_t i = 0; i < count; i++)
                info->palette[i] = RGBQUAD{palette[4 * i + 3], palette[4 * i + 2], palette[4 * i + 1], 0};
        }
        s.seek(palette_end, SEEK_FROM_START);
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream&, ihcg_header& h, _pixelinfo* info) {
        info->transparent[3] = 0xFF;
        fill_picture_header(info, info->header.biWidth, info->header.biHeight, output_bits(h.depth),
                            h.depth == 2 || h.depth == 16 ? h.depth : 0);
    }

    static ERRCODE decode_picture(bytestream& s, ihcg_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        const uint32_t depth = h.depth;
        const uint32_t unit = depth == 16 ? 2 : depth == 32 ? 3 : 1;  // bytes of a column unit
        const uint32_t band = depth == 16 ? 4 : depth == 32 ? 80 : 144;
        const uint64_t expected = unpacked_size(width, height, depth);
        const uint32_t row = (uint32_t)(expected / height);
        uint32_t stride;
        uint64_t output, with_unpacked, total;
        // One block: the output rows, the unpacked data after them, then the ring.
        if (!row_bytes(width, output_bits(depth), nullptr, &stride) || !size_mul(stride, height, &output) ||
            !size_add(output, expected, &with_unpacked) || !size_add(with_unpacked, RING_SIZE, &total))
            return ERR_NO_MEMORY;
        BYTE* block = heap_alloc(total);
        if (!block) return ERR_NO_MEMORY;
        *bits = block;
        BYTE* unpacked = block + output;
        progress_reporter reporter(100, 2, cb);
        if (unpack_ihcg_lzss(s, unpacked, unpacked + expected, reporter, expected)) return ERR_CANCELLED;

        for (uint32_t y0 = 0; y0 < height; y0 += band) {
            if (reporter.update((int)(75 + (uint64_t)y0 * 25 / height), false)) return ERR_CANCELLED;
            const uint32_t rows = height - y0 < band ? height - y0 : band;
            const BYTE* src = unpacked + (uint64_t)y0 * row;
            for (uint32_t c = 0; c < row / unit; c++) {
                for (uint32_t j = 0; j < rows; j++, src += unit) {
                    BYTE* out = bottom_up_row(block, stride, height, y0 + j);
                    switch (depth) {
                    case 2:
                        out[2 * c] = (BYTE)((src[0] >> 6) << 4 | (src[0] >> 4 & 3));
                        out[2 * c + 1] = (BYTE)((src[0] >> 2 & 3) << 4 | (src[0] & 3));
                        break;
                    case 16: {
                        uint32_t v = (uint32_t)src[0] << 8 | src[1];
                        out[3 * c] = (BYTE)((v & 31) * 255 / 31);
                        out[3 * c + 1] = (BYTE)((v >> 5 & 63) * 255 / 63);
                        out[3 * c + 2] = (BYTE)((v >> 11) * 255 / 31);
                        break;
                    }
                    case 32:
                        out[3 * c] = src[2];
                        out[3 * c + 1] = src[1];
                        out[3 * c + 2] = src[0];
                        break;
                    default:
                        out[c] = src[0];
                        break;
                    }
                }
            }
        }
        // The unpacked data and the ring are not the caller's: the block shrinks to the rows.
        BYTE* rows_only = (BYTE*)HeapReAlloc(GetProcessHeap(), 0, block, output ? (size_t)output : 1);
        if (rows_only) *bits = rows_only;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(ihcg_format)
