// Director bitmaps in the "QVMXBITD" files the Director cast archive writes (bitd_header.h): the BITD data of
// one bitmap cast member and, for a palette member of its cast, that member's CLUT.
//
// BITD data: height rows, top row first, of R bytes; stored as they are when the data are exactly height x R
// bytes, else as one PackBits stream of all rows (c >= 0x80: the next byte 257 - c times; else c + 1 bytes).
//
//   depth  R                          a row holds                                  shown as
//   1      w / 8 up, rounded to even  8 pixels a byte, the leftmost in bit 7       1 bit
//   2      w / 4 up, rounded to even  4 pixels a byte, the leftmost in bits 7-6    4 bits, values 0..3
//   4      w / 2 up, rounded to even  2 pixels a byte, the leftmost high           4 bits
//   8      w rounded to even          an index a pixel                             8 bits
//   16     2w                         high bytes, then low bytes of 0RRRRRGGGGGBBBBB  24 bits
//   24     3w rounded to even         planes of red, green, blue                   24 bits
//   32     4w                         planes of (unused), red, green, blue         24 bits
//
// CLUT: 2^depth entries of 6 bytes, red, green and blue in bytes 1, 3 and 5. Without one, depths 1 and 2 are
// grey ramps from white to black, and depths 4 and 8 take the format's table of their palette_id.
//
// Refusals: ERR_NOT_SUPPORTED for a header that breaks a rule (magic, BITD offset 48, BITD size 1 up to the
// file, width and height 1..0x7FFF, the depths above; with a CLUT, a file of exactly header, BITD and CLUT and a
// CLUT of 6 x 2^depth bytes) and for PackBits data that do not fill the rows exactly; ERR_CORRUPT for a PackBits
// code that runs past the rows; ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "bitd_header.h"
#include "director_palettes.h"
#include "frames.h"

namespace {

constexpr uint32_t GEOMETRY_LIMIT = 0x7FFF;
constexpr uint32_t CLUT_ENTRY = 6;

struct bitd_picture {
    bitd_header h;
    uint32_t width = 0, height = 0;
};

uint64_t stored_row_bytes(uint32_t depth, uint64_t width) {
    auto even = [](uint64_t n) { return n + (n & 1); };
    switch (depth) {
    case 1: return even((width + 7) / 8);
    case 2: return even((width + 3) / 4);
    case 4: return even((width + 1) / 2);
    case 8: return even(width);
    case 16: return 2 * width;
    case 24: return even(3 * width);
    default: return 4 * width;  // 32
    }
}

WORD output_bit_count(uint32_t depth) { return depth == 2 ? 4 : depth <= 8 ? (WORD)depth : 24; }

// The PackBits stream of packed_size bytes into [out, out_end). ERR_CORRUPT for a code that passes out_end;
// ERR_NOT_SUPPORTED unless the stream and the rows end together.
ERRCODE unpack_bitd(bytestream& s, uint32_t packed_size, _callbackinfo* cb, BYTE* out, BYTE* out_end) {
    progress_reporter reporter(100, 5, cb);
    uint64_t consumed = 0;
    while (consumed < packed_size && out < out_end) {
        if (reporter.update((int)(consumed * 100 / packed_size), false)) return ERR_CANCELLED;
        const uint32_t c = s.read_byte();
        const uint64_t room = (uint64_t)(out_end - out);
        if (c >= 0x80) {
            const uint32_t n = 257 - c;
            if (n > room) return ERR_CORRUPT;
            memset(out, s.read_byte(), n);
            out += n;
            consumed += 2;
        } else {
            const uint32_t n = c + 1;
            if (n > room) return ERR_CORRUPT;
            // A literal may read on past the BITD data; what the window no longer holds reads as 0.
            const uint32_t got = s.read(out, n);
            memset(out + got, 0, n - got);
            out += n;
            consumed += n + 1;
        }
    }
    return consumed == packed_size && out == out_end ? ERR_OK : ERR_NOT_SUPPORTED;
}

// One stored row into one output row.
void convert_row(uint32_t depth, uint32_t width, uint64_t row_bytes, const BYTE* in, BYTE* out) {
    switch (depth) {
    case 1: case 4: case 8:
        memcpy(out, in, (size_t)row_bytes);
        break;
    case 2:
        for (uint32_t x = 0; x < width; x++) {
            const uint32_t v = in[x / 4] >> (6 - 2 * (x % 4)) & 3;
            out[x / 2] |= (BYTE)(x % 2 == 0 ? v << 4 : v);
        }
        break;
    case 16:
        for (uint32_t x = 0; x < width; x++) {
            const uint32_t word = (uint32_t)in[x] << 8 | in[width + x];
            out[3 * x] = (BYTE)((word & 0x1F) * 255 / 31);
            out[3 * x + 1] = (BYTE)(((word >> 5) & 0x1F) * 255 / 31);
            out[3 * x + 2] = (BYTE)(((word >> 10) & 0x1F) * 255 / 31);
        }
        break;
    default: {  // 24 and 32: planes of red, green and blue, after an unused one at 32
        const BYTE* red = in + (depth == 32 ? width : 0);
        for (uint32_t x = 0; x < width; x++) {
            out[3 * x] = red[2 * (uint64_t)width + x];
            out[3 * x + 1] = red[width + x];
            out[3 * x + 2] = red[x];
        }
        break;
    }
    }
}

struct directordats_format {
    using header_type = bitd_picture;
    static constexpr unsigned options = FRAME_CHECK_BEFORE_ALLOC;

    static ERRCODE check_picture(bytestream& s, bitd_picture& p, _pixelinfo*) {
        const uint64_t window = s.size();
        if (window <= BITD_HEADER_SIZE) return ERR_NOT_SUPPORTED;
        uint8_t head[BITD_HEADER_SIZE];
        s.seek(0, SEEK_FROM_START);
        if (s.read(head, BITD_HEADER_SIZE) != BITD_HEADER_SIZE || !has_bitd_magic(head)) return ERR_NOT_SUPPORTED;
        p.h = parse_bitd_header(head);
        const bitd_header& h = p.h;
        if (h.bitd_offset != BITD_HEADER_SIZE || h.bitd_size == 0 || h.bitd_size > window - BITD_HEADER_SIZE)
            return ERR_NOT_SUPPORTED;
        // The differences read unsigned: a right edge left of the left one is far above the limit.
        p.width = (uint32_t)h.right - (uint32_t)h.left;
        p.height = (uint32_t)h.bottom - (uint32_t)h.top;
        if (p.width == 0 || p.width > GEOMETRY_LIMIT || p.height == 0 || p.height > GEOMETRY_LIMIT)
            return ERR_NOT_SUPPORTED;
        const uint32_t d = h.depth;
        if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16 && d != 24 && d != 32) return ERR_NOT_SUPPORTED;
        if (h.clut_offset != 0 &&
            (window != (uint64_t)BITD_HEADER_SIZE + h.bitd_size + h.clut_size ||
             h.clut_size != (uint64_t)CLUT_ENTRY << d))
            return ERR_NOT_SUPPORTED;
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream& s, bitd_picture& p, _pixelinfo* info) {
        const uint32_t depth = p.h.depth;
        info->left = 0;
        info->top = 0;
        info->transparent[3] = 0xFF;
        fill_picture_header(info, (LONG)p.width, (LONG)p.height, output_bit_count(depth), (int32_t)depth);
        if (depth > 8) return;
        const uint32_t entries = 1u << depth;
        if (p.h.clut_offset != 0) {
            s.seek(p.h.clut_offset, SEEK_FROM_START);
            for (uint32_t i = 0; i < entries; i++) {
                BYTE e[CLUT_ENTRY] = {};  // a CLUT placed past the file reads as black
                s.read(e, CLUT_ENTRY);
                info->palette[i] = RGBQUAD{e[5], e[3], e[1], 0};
            }
        } else if (depth <= 2) {
            for (uint32_t j = 0; j < entries; j++) {
                const BYTE v = (BYTE)(255 - 255 * j / (entries - 1));
                info->palette[j] = RGBQUAD{v, v, v, 0};
            }
        } else {
            const uint32_t* table = depth == 8 ? builtin_palette_256(p.h.palette_id).data()
                                               : builtin_palette_16(p.h.palette_id).data();
            for (uint32_t i = 0; i < entries; i++)
                info->palette[i] = RGBQUAD{(BYTE)table[i], (BYTE)(table[i] >> 8), (BYTE)(table[i] >> 16), 0};
        }
    }

    static ERRCODE decode_picture(bytestream& s, bitd_picture& p, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t depth = p.h.depth, width = p.width, height = p.height;
        const uint64_t row_bytes = stored_row_bytes(depth, width);  // width below 2^15: no overflow
        BYTE* block;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(width, height, info->header.biBitCount, &block, &stride);
        if (r != ERR_OK) return r;
        s.seek(p.h.bitd_offset, SEEK_FROM_START);
        // Rows of depths 1, 4 and 8 are no longer than the output's stride and are read into it as they are.
        const bool in_place = depth == 1 || depth == 4 || depth == 8;
        BYTE* rows = nullptr;
        if ((uint64_t)p.h.bitd_size == height * row_bytes) {
            if (!in_place && !(rows = heap_alloc(row_bytes))) r = ERR_NO_MEMORY;
            progress_reporter reporter((int)height, 16, cb);
            for (uint32_t y = 0; y < height && r == ERR_OK; y++) {
                if (reporter.update((int)y, false)) {
                    r = ERR_CANCELLED;
                    break;
                }
                BYTE* out = bottom_up_row(block, stride, height, y);
                s.read(in_place ? out : rows, (uint32_t)row_bytes);
                if (!in_place) convert_row(depth, width, row_bytes, rows, out);
            }
        } else {
            rows = heap_alloc_array(height, row_bytes);
            r = rows ? unpack_bitd(s, p.h.bitd_size, cb, rows, rows + height * row_bytes) : ERR_NO_MEMORY;
            for (uint32_t y = 0; y < height && r == ERR_OK; y++)
                convert_row(depth, width, row_bytes, rows + y * row_bytes, bottom_up_row(block, stride, height, y));
        }
        heap_free(rows);
        if (r != ERR_OK) {
            heap_free(block);
            return r;
        }
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(directordats_format)
