// HGS pictures: 16 colours on a 640 x 400 screen, coded in columns of 4 pixels. Numbers are little-endian.
//
//   0      "HG", a byte, a zero-terminated string, a byte
//   H      u16  x8: left in 8-pixel units, < 80       H+2  u16  y, < 400
//   H+4    u16  w8: width in 8-pixel units, >= 1, x8 + w8 <= 80
//   H+6    u16  height, >= 1, y + height <= 400
//   H+8    16 x u16 palette: bits 12-15 green, 7-10 red, 2-5 blue
//   H+40   u32 not examined
//   H+44   u16  L
//   H+46+L bit stream, most significant bit first, ending exactly at the end of the file
//
// Columns of 4 pixels, left to right, each top to bottom. Commands:
//   0, four nibbles       a literal row: per pixel k 0 bits and a 1 (after 15 0 bits no 1 is read), entry k of
//                         the move-to-front table of the pixel's context, the pixel above (0 at a column's top)
//   1, length, columns, row   a copy: length 1 = 2, else n 0 bits, a 1, n bits b: 2^n + 1 + b; columns 0 (this
//                         column) | 1 0 s (one left) | 1 1 s (two left), s the sign S; rows 0 (-1 in this column,
//                         else 0) | 10 (2S) | 110 (4S) | 1110 (8S) | 1111 (16S)
// Rows outside the picture, and columns left of the first, read 0.
//
// Refusals (ERR_NOT_SUPPORTED): another signature, a string that runs to the end, any header rule, fewer than 41
// bytes from H to the end, a stream starting at or past the end, a length code of more than MAX_LENGTH_BITS 0 bits,
// columns that do not count exactly height rows, a stream that ends early or goes on past the last column.
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "gp4.h"
#include "progress.h"

namespace {

constexpr uint32_t MIN_DATA = 41;
constexpr uint32_t MAX_NIBBLE_ZEROS = 15;
// A length's 0 bits: 16 already make a copy longer than any column, and no power overflows.
constexpr uint32_t MAX_LENGTH_BITS = 16;

struct hgs_copy {
    uint32_t length;  // 0: a length code the check refuses
    uint32_t columns_left;
    int32_t dy;
};

uint32_t count_zeros(bitstream& s, uint32_t limit) {
    uint32_t k = 0;
    while (k < limit && s.read_bit() == 0) k++;
    return k;
}

hgs_copy read_copy(bitstream& s) {
    hgs_copy c{};
    if (s.read_bit()) {
        c.length = 2;
    } else {
        // The first 0 bit is read; a run that reaches the cap (or the end of the data) gives length 0.
        const uint32_t n = 1 + count_zeros(s, MAX_LENGTH_BITS);
        c.length = n > MAX_LENGTH_BITS ? 0 : (1u << n) + 1 + s.read_bits((int)n);
    }
    int32_t sign = -1;
    if (s.read_bit()) {
        c.columns_left = s.read_bit() ? 2 : 1;
        sign = s.read_bit() ? 1 : -1;
    }
    if (s.read_bit() == 0) {
        c.dy = c.columns_left == 0 ? -1 : 0;
    } else if (s.read_bit() == 0) {
        c.dy = 2 * sign;
    } else if (s.read_bit() == 0) {
        c.dy = 4 * sign;
    } else {
        c.dy = (s.read_bit() ? 16 : 8) * sign;
    }
    return c;
}

// Literal nibble: k 0 bits before a 1, at most 15 (then no 1 is read).
uint32_t nibble_index(bitstream& s) { return count_zeros(s, MAX_NIBBLE_ZEROS); }

bool validate_hgs_columns(bitstream& s, uint32_t width, uint32_t height) {
    for (uint32_t i = 0; i < width / 4; i++) {
        uint32_t rows = 0;
        while (rows < height) {
            if (s.error() != 0) return false;
            if (s.read_bit() == 0) {
                for (int p = 0; p < 4; p++) nibble_index(s);
                rows++;
            } else {
                const hgs_copy c = read_copy(s);
                if (c.length == 0) return false;
                rows += c.length;  // below 400 + 2^16 + 1 + 2^16
            }
        }
        if (rows != height) return false;
    }
    return s.error() == 0 && s.tell() == s.size();
}

BYTE level(uint32_t word, int shift) { return (BYTE)(((word >> shift) & 15) * 17); }

struct hgs_format {
    using stream_type = bitstream;
    static constexpr unsigned options = GP4_ENTRY_OPTIONS;

    static bool check_picture(bitstream& s, _pixelinfo* info) {
        char sig[2];
        if (s.read(sig, 2) != 2 || memcmp(sig, "HG", 2) != 0) return false;
        s.read_byte();
        while (s.error() == 0 && s.read_byte() != 0) {
        }
        s.read_byte();
        if (s.error() != 0) return false;
        const uint32_t h = (uint32_t)s.tell();
        if (s.size() - h < MIN_DATA) return false;
        const uint32_t x8 = s.read_u16le(), y = s.read_u16le(), w8 = s.read_u16le(), height = s.read_u16le();
        if (x8 >= 80 || y >= 400 || w8 < 1 || x8 + w8 > 80 || height < 1 || y + height > 400) return false;
        s.seek_aligned(36, SEEK_FROM_CURRENT);
        const uint32_t skip = s.read_u16le();
        if (s.error() != 0) return false;
        const uint64_t bits_at = (uint64_t)h + 46 + skip;
        if (bits_at >= s.size()) return false;
        s.seek_aligned(bits_at, SEEK_FROM_START);
        const uint32_t width = 8 * w8;
        if (!validate_hgs_columns(s, width, height)) return false;
        if (info) {
            place_picture(info, 8 * x8, y, width, height);
            fill_pixelinfo_4bit(info);
            s.seek_aligned(h + 8, SEEK_FROM_START);
            for (int j = 0; j < 16; j++) {
                const uint32_t word = s.read_u16le();
                info->palette[j] = RGBQUAD{level(word, 2), level(word, 12), level(word, 7), 0};
            }
        }
        s.seek_aligned(bits_at, SEEK_FROM_START);
        return true;
    }

    static ERRCODE decode_picture(bitstream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        BYTE* block = nullptr;
        uint32_t stride = 0;
        ERRCODE r = alloc_pixel_block(width, height, 4, &block, &stride);
        if (r != ERR_OK) return r;
        auto at = [&](uint32_t row, uint32_t column) { return bottom_up_row(block, stride, height, row) + 2 * column; };
        BYTE tables[16][16];
        for (uint32_t t = 0; t < 16; t++)
            for (uint32_t j = 0; j < 16; j++) tables[t][j] = (BYTE)((t + j) % 16);
        progress_reporter reporter((int)(width / 2), 16, cb);
        for (uint32_t i = 0; i < width / 4; i++) {
            if (reporter.update((int)(2 * i), false)) {
                heap_free(block);
                return ERR_CANCELLED;
            }
            BYTE context[4] = {0, 0, 0, 0};
            uint32_t row = 0;
            while (row < height) {
                if (s.read_bit() == 0) {
                    for (int p = 0; p < 4; p++) {
                        const uint32_t k = nibble_index(s);
                        BYTE* t = tables[context[p]];
                        const BYTE v = t[k];
                        memmove(t + 1, t, k);
                        t[0] = v;
                        context[p] = v;
                    }
                    BYTE* dst = at(row++, i);
                    dst[0] = (BYTE)(context[0] << 4 | context[1]);
                    dst[1] = (BYTE)(context[2] << 4 | context[3]);
                    continue;
                }
                // The check made the columns add up; a file changed since then still stops at the bottom (and
                // a length the check refuses copies one row).
                const hgs_copy c = read_copy(s);
                const uint32_t length = c.length == 0 ? 1 : c.length;
                BYTE last[2] = {0, 0};
                for (uint32_t k = 0; k < length && row < height; k++, row++) {
                    const int64_t from = (int64_t)row + c.dy;
                    if (c.columns_left <= i && from >= 0 && from < (int64_t)height)
                        memcpy(last, at((uint32_t)from, i - c.columns_left), 2);
                    else
                        last[0] = last[1] = 0;
                    memcpy(at(row, i), last, 2);
                }
                context[0] = last[0] >> 4;
                context[1] = last[0] & 15;
                context[2] = last[1] >> 4;
                context[3] = last[1] & 15;
            }
        }
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(hgs_format)
