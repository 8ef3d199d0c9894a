// GPP pictures: 16 colours, at most 640 x 400, coded in vertical strips 4 pixels wide with move-to-front colour
// tables and copies of rows from this strip or the seven to its left. Numbers are big-endian.
//
//   0        "Gpp "           4 bytes, then 4 not examined
//   8        L                u16, at least 5: the length of the block that follows
//   10       block            byte 0: layout; layout 1: x, y (u16 each) follow it; else they are its last 4 bytes
//   10 + L   palette count    u16, 16
//   12 + L   palette          16 x red, green, blue, every byte with equal nibbles (0x00, 0x11, ... 0xFF)
//   60 + L   width, height    u16 each: width 4..640, height 1..400; x < 640, y < 400, x + width <= 640,
//                             y + height <= 400
//   64 + L   bit stream       to the end, most significant bit first
//
// The strips (width / 4 of them; columns beyond stay colour 0) are coded left to right, each top to bottom:
//   0 then 4 pixel codes   a literal row: per pixel, 0 keeps the pixel above, 1 and k one bits and a 0 take
//                          entry k of the move-to-front table of the pixel above (15 entries: every colour but it)
//   1 0 | 1 1 0 | 1 1 1 m+ 0   a copy from the strip to the left | this strip | 2 + m strips to the left, then a
//                          row offset (j one bits, a 0, j + 1 bits) and a length (c one bits, a 0, c + 1 bits)
// Rows a copy names outside the picture, a strip more than seven to the left, or a table entry past 14 are
// never in a valid file: they read 0 (the last entry), and a copy stops at the last row.
//
// Failures: ERR_NOT_SUPPORTED for any header rule, ERR_OPEN, ERR_NO_MEMORY, ERR_CANCELLED. The bit stream is
// never refused: past its end it reads as zero bits.
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "progress.h"

namespace {

constexpr uint32_t STRIP_BUFFERS = 8;  // the strip being decoded and the seven to its left
constexpr uint32_t MAX_ROWS = 400;
constexpr uint32_t TABLE_SIZE = 15;
// The one bits of a count: 31 keep every read within 32 bits and every value within 64.
constexpr uint32_t MAX_ONES = 31;
constexpr uint32_t MAX_STRIPS_LEFT = 1000;  // further is as far outside as 8

bool equal_nibbles(BYTE b) { return (b >> 4) == (b & 15); }

// The one bits before the next 0 bit, counted up to limit; the run is read to its end either way (past the end
// of the data every bit is 0).
uint32_t count_ones(bitstream& s, uint32_t limit) {
    uint32_t k = 0;
    while (s.read_bit())
        if (k < limit) k++;
    return k;
}

// j one bits, a 0, then j + 1 bits v: v + 2^(j+1) - 2.
uint64_t read_count(bitstream& s) {
    const uint32_t j = 1 + count_ones(s, MAX_ONES);
    return s.read_bits((int)j) + (1ull << j) - 2;
}

// 0, -1, 1, -2, 2, ... for w = 0, 1, 2, 3, 4, ...
int64_t zigzag(uint64_t w) { return (w & 1) ? -(int64_t)(w / 2) - 1 : (int64_t)(w / 2); }

struct gpp_format {
    using stream_type = bitstream;

    static bool check_picture(bitstream& s, _pixelinfo* info) {
        if (s.size() < 10) return false;
        char head[8];
        if (s.read(head, 8) != 8 || memcmp(head, "Gpp ", 4) != 0) return false;
        const uint32_t block = s.read_u16be();
        // tell is 10 here; L is at most 0xFFFF, so tell + L cannot wrap.
        if (block < 5 || (uint64_t)s.tell() + block >= s.size()) return false;
        uint32_t x, y;
        if (s.read_byte() == 1) {
            x = s.read_u16be();
            y = s.read_u16be();
            s.seek_aligned(block - 5, SEEK_FROM_CURRENT);
        } else {
            s.seek_aligned(block - 5, SEEK_FROM_CURRENT);
            x = s.read_u16be();
            y = s.read_u16be();
        }
        if ((int64_t)s.size() - s.tell() < 50 || s.read_u16be() != 16) return false;
        BYTE palette[48];
        if (s.read(palette, sizeof palette) != sizeof palette) return false;
        for (BYTE b : palette)
            if (!equal_nibbles(b)) return false;
        const uint32_t width = s.read_u16be(), height = s.read_u16be();
        if (x >= 640 || y >= 400 || width < 4 || width > 640 || height < 1 || height > 400 || x + width > 640 ||
            y + height > 400)
            return false;
        if (info) {
            for (int j = 0; j < 16; j++)
                info->palette[j] = RGBQUAD{palette[3 * j + 2], palette[3 * j + 1], palette[3 * j], 0};
            info->left = (LONG)x;
            info->top = (LONG)y;
            info->header.biWidth = (LONG)width;
            info->header.biHeight = (LONG)height;
        }
        return true;
    }

    static void fill_pixelinfo(bitstream&, _pixelinfo* info) { fill_pixelinfo_4bit(info); }

    static ERRCODE decode_picture(bitstream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        BYTE* block = nullptr;
        uint32_t stride = 0;
        ERRCODE r = alloc_pixel_block(width, height, 4, &block, &stride);
        if (r != ERR_OK) return r;

        BYTE tables[16][TABLE_SIZE];
        for (uint32_t t = 0; t < 16; t++)
            for (uint32_t k = 0; k < TABLE_SIZE; k++) tables[t][k] = (BYTE)((t + 1 + k) % 16);
        // Strip s lives in buffer s mod 8, so the strip k to its left (k <= 7) is in buffer (s - k) mod 8; a
        // strip left of the first is a buffer not yet used, all zeros.
        static_assert(MAX_ROWS * 4 * STRIP_BUFFERS == 12800, "eight strips of 400 rows of 4 pixels");
        BYTE strips[STRIP_BUFFERS][MAX_ROWS][4] = {};
        const uint32_t strip_count = width / 4;

        progress_reporter reporter((int)strip_count, 16, cb);
        for (uint32_t strip = 0; strip < strip_count; strip++) {
            if (reporter.update((int)strip, false)) {
                heap_free(block);
                return ERR_CANCELLED;
            }
            BYTE(*rows)[4] = strips[strip % STRIP_BUFFERS];
            BYTE context[4] = {0, 0, 0, 0};
            uint32_t g = 0;  // the next row
            while (g < height) {
                if (s.read_bit() == 0) {
                    for (int i = 0; i < 4; i++) {
                        if (s.read_bit() == 0) continue;
                        BYTE* table = tables[context[i]];
                        uint32_t k = count_ones(s, TABLE_SIZE - 1);
                        const BYTE colour = table[k];
                        memmove(table + 1, table, k);
                        table[0] = colour;
                        context[i] = colour;
                    }
                    memcpy(rows[g++], context, 4);
                    continue;
                }
                uint32_t strips_left;
                bool same_strip = false;
                if (s.read_bit() == 0) {
                    strips_left = 1;
                } else if (s.read_bit() == 0) {
                    strips_left = 0;
                    same_strip = true;
                } else {
                    strips_left = 2 + count_ones(s, MAX_STRIPS_LEFT);
                }
                int64_t offset;
                if (same_strip) {
                    const uint32_t j = 1 + count_ones(s, MAX_ONES);
                    offset = 1 - (int64_t)(1ull << j) - (int64_t)s.read_bits((int)j);
                } else {
                    offset = zigzag(read_count(s));
                }
                const uint32_t c = 1 + count_ones(s, MAX_ONES);
                const uint64_t n = s.read_bits((int)c) + (1ull << c);
                const BYTE(*from)[4] =
                    strips_left < STRIP_BUFFERS ? strips[(strip + STRIP_BUFFERS - strips_left) % STRIP_BUFFERS] : nullptr;
                // Rows are copied one at a time, so a source overlapping the rows written repeats them.
                for (uint64_t i = 0; i < n && g < height; i++, g++) {
                    const int64_t source_row = (int64_t)g + offset;
                    if (from && source_row >= 0 && source_row < (int64_t)height)
                        memcpy(rows[g], from[source_row], 4);
                    else
                        memset(rows[g], 0, 4);
                    memcpy(context, rows[g], 4);
                }
            }
            for (uint32_t y = 0; y < height; y++) {
                BYTE* out = bottom_up_row(block, stride, height, y) + 2 * strip;
                out[0] = (BYTE)(rows[y][0] << 4 | rows[y][1]);
                out[1] = (BYTE)(rows[y][2] << 4 | rows[y][3]);
            }
        }
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(gpp_format)
