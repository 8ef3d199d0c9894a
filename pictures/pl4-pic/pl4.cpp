// PL4 pictures: 16 colours in four bit planes, at most 640 x 400, in one of three codings.
//
//   0    "PL4 " and 0x01
//   5    1 byte, not examined
//   6    coding type   u16: 0, 1 or 2
//   8    x             u16, in 8-pixel units, below 80
//   10   y             u16, below 400
//   12   width         u16, in 8-pixel units, 1..80; x + width <= 80
//   14   height        u16, 1..400; y + height <= 400
//   16   palette       16 x red, green, blue levels, each 0..15
//   64   coded data    type 2 starts with a u16 K, a non-zero multiple of the height
//
// The planes are 80 bytes by 400 rows each (byte r x 80 + x holds pixels 8x..8x+7 of row r, the leftmost in
// bit 7); a pixel takes bit n of its colour from plane n.
//   Type 0: 16-bit words fill half-columns (4 pixels wide, in all four planes at once: bits 12-15 plane 0, ...
//   0-3 plane 3), each top to bottom, left to right. A word is a literal, or after the byte 0x98 either a
//   literal (0x98 0x00 and the word) or a copy of ((h >> 1) & 31) + 2 words from a ring of the last 2048.
//   Types 1 and 2: bits, most significant first, fill byte columns top to bottom, left to right, four plane
//   bytes a position: 0 and per plane two move-to-front nibbles (a table per previous nibble); or 1, a distance
//   (160, 80, 320 or 1280, 1 or K / height) and a count of positions copied from that far back.
//
// Failures: ERR_NOT_SUPPORTED for any header rule, ERR_OPEN, ERR_NO_MEMORY, ERR_CANCELLED. The coded data is
// never refused: past its end bytes read 0; a bit coding that runs out ends with the rest of the picture 0.
#include <cstring>

#include "bitstreams.h"
#include "cells.h"
#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "progress.h"

namespace {

constexpr uint32_t DATA_AT = 64;
constexpr uint32_t PLANE_STRIDE = 80;
constexpr uint32_t PLANE_ROWS = 400;
constexpr uint32_t PLANE_SIZE = PLANE_STRIDE * PLANE_ROWS;
constexpr uint32_t HISTORY_WORDS = 2048;
constexpr int MAX_ZERO_RUN = 31;  // a count read with more bits would ask for more than 32

struct pl4_header {
    uint16_t type = 0;
};

struct planes {
    BYTE* p[4];
    uint32_t columns, height;  // byte columns (the width in 8-pixel units) and rows in use
};

// Type 0: one word a position of a half-column, in the plane half that the half-column selects.
ERRCODE decode_words(bitstream& s, planes& pl, progress_reporter& reporter) {
    uint16_t history[HISTORY_WORDS] = {};
    uint32_t d = 0;
    const uint32_t halves = 2 * pl.columns;
    uint32_t half = 0, row = 0;
    auto place = [&](uint16_t v) {
        const uint32_t at = row * PLANE_STRIDE + half / 2;
        const bool low = (half & 1) != 0;
        for (int plane = 0; plane < 4; plane++) {
            const BYTE nibble = (BYTE)(v >> (12 - 4 * plane) & 15);
            BYTE& b = pl.p[plane][at];
            b = low ? (BYTE)((b & 0xF0) | nibble) : (BYTE)((b & 0x0F) | nibble << 4);
        }
        history[d] = v;
        d = (d + 1) % HISTORY_WORDS;
        if (++row == pl.height) {
            row = 0;
            half++;
        }
    };
    while (half < halves) {
        if (reporter.update((int)(half * 50 / halves), false)) return ERR_CANCELLED;
        const BYTE g = s.read_byte(), h = s.read_byte();
        if (g != 0x98) {
            place((uint16_t)(g | h << 8));
        } else if (h == 0) {
            place(s.read_u16le());
        } else {
            const uint32_t o = s.read_byte();
            const uint32_t n = ((h >> 1) & 31) + 2u;
            uint32_t from = (d + HISTORY_WORDS * 2 - (4 * o + (h >> 6) + 1)) % HISTORY_WORDS;
            // The copy runs on past the end of a half-column, but not past the last one.
            for (uint32_t i = 0; i < n && half < halves; i++) {
                place(history[from]);
                from = (from + 1) % HISTORY_WORDS;
            }
        }
    }
    return ERR_OK;
}

// Entry k of the code: 1 b -> b; 0 1 b -> 2 + b; 0 0 1 vv -> 4 + v; 0 0 0 vvv -> 8 + v.
uint32_t read_nibble_index(bitstream& s) {
    if (s.read_bit()) return s.read_bit();
    if (s.read_bit()) return 2 + s.read_bit();
    if (s.read_bit()) return 4 + s.read_bits(2);
    return 8 + s.read_bits(3);
}

// Types 1 and 2.
ERRCODE decode_bits(bitstream& s, planes& pl, uint32_t type, progress_reporter& reporter) {
    BYTE tables[16][16];
    for (uint32_t t = 0; t < 16; t++)
        for (uint32_t k = 0; k < 16; k++) tables[t][k] = (BYTE)((t + k) % 16);
    auto nibble = [&](uint32_t t) {
        BYTE* table = tables[t & 15];
        const uint32_t k = read_nibble_index(s);
        const BYTE v = table[k];
        memmove(table + 1, table, k);
        table[0] = v;
        return v;
    };
    uint32_t far_distance = 1;
    if (type == 2) far_distance = s.read_u16le() / pl.height;  // the check made it a whole non-zero number
    const int64_t distances[4] = {160, 80, type == 1 ? 320 : 1280, far_distance};
    const int64_t column_span = (int64_t)pl.height * PLANE_STRIDE;  // offsets of one byte column's rows

    BYTE context[4] = {0, 0, 0, 0};
    uint32_t x = 0, row = 0;
    // Moves the target one row down, to the next byte column after the last row; true when the host stops.
    auto advance = [&]() {
        if (++row < pl.height) return false;
        row = 0;
        x++;
        return reporter.update((int)(x * 50 / pl.columns), false) != 0;
    };
    while (x < pl.columns) {
        const uint32_t at = row * PLANE_STRIDE + x;
        if (s.read_bit() == 0) {
            for (int plane = 0; plane < 4; plane++) {
                const BYTE high = nibble(context[plane]);
                const BYTE low = nibble(high);
                pl.p[plane][at] = (BYTE)(high << 4 | low);
                context[plane] = low;
            }
            if (advance()) return ERR_CANCELLED;
            continue;
        }
        const int64_t distance = distances[s.read_bits(2)];
        int zeros = 0;
        while (zeros < MAX_ZERO_RUN && s.read_bit() == 0) {
            // Past the end of the data every bit is 0: a count that runs into it ends the picture.
            if (s.error() != 0) return ERR_OK;
            zeros++;
        }
        const uint64_t n = s.read_bits(zeros) + (1ull << zeros);
        int64_t from = (int64_t)at - distance;
        if (from < 0) from += column_span - 1;  // to the rows of the byte column before
        for (uint64_t i = 0; i < n && x < pl.columns; i++) {
            const uint32_t to = row * PLANE_STRIDE + x;
            // A source still before the planes (a far distance, a low picture) reads 0.
            for (int plane = 0; plane < 4; plane++) pl.p[plane][to] = from >= 0 ? pl.p[plane][from] : 0;
            from += PLANE_STRIDE;
            if (from >= column_span) from -= column_span - 1;
            if (advance()) return ERR_CANCELLED;
        }
    }
    return ERR_OK;
}

struct pl4_format {
    using stream_type = bitstream;
    using header_type = pl4_header;

    static bool check_picture(bitstream& s, pl4_header& h, _pixelinfo* info) {
        if (s.size() <= DATA_AT) return false;
        BYTE head[6];
        if (s.read(head, 6) != 6 || memcmp(head, "PL4 \x01", 5) != 0) return false;
        h.type = s.read_u16le();
        const uint32_t x = s.read_u16le(), y = s.read_u16le(), units = s.read_u16le(), height = s.read_u16le();
        if (h.type > 2 || !planar_geometry_ok(x, y, units, height)) return false;
        BYTE palette[48];
        if (s.read(palette, sizeof palette) != sizeof palette) return false;
        for (BYTE b : palette)
            if (b > 15) return false;
        if (h.type == 2) {
            if (s.size() < DATA_AT + 3) return false;
            const uint32_t k = s.read_u16le();
            if (k == 0 || k % height != 0) return false;
        }
        if (info) {
            set_planar_placement(info, x, y, units, height);
            for (int j = 0; j < 16; j++)
                info->palette[j] = RGBQUAD{(BYTE)(0x11 * palette[3 * j + 2]), (BYTE)(0x11 * palette[3 * j + 1]),
                                           (BYTE)(0x11 * palette[3 * j]), 0};
        }
        s.seek_aligned(DATA_AT, SEEK_FROM_START);
        return true;
    }

    static void fill_pixelinfo(bitstream&, pl4_header&, _pixelinfo* info) { fill_pixelinfo_4bit(info); }

    static ERRCODE decode_picture(bitstream& s, pl4_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        BYTE* block = nullptr;
        uint32_t stride = 0;
        ERRCODE r = alloc_pixel_block(width, height, 4, &block, &stride);
        if (r != ERR_OK) return r;
        BYTE* plane_block = heap_alloc_array(4, PLANE_SIZE);
        if (!plane_block) {
            heap_free(block);
            return ERR_NO_MEMORY;
        }
        planes pl{{plane_block, plane_block + PLANE_SIZE, plane_block + 2 * PLANE_SIZE, plane_block + 3 * PLANE_SIZE},
                  width / 8, height};
        {
            progress_reporter reporter(100, 5, cb);
            reporter.update(0, false);  // the decode goes on whatever the answer
            r = h.type == 0 ? decode_words(s, pl, reporter) : decode_bits(s, pl, h.type, reporter);
            for (uint32_t y = 0; r == ERR_OK && y < height; y++) {
                if (reporter.update((int)(50 + 50 * y / height), false)) {
                    r = ERR_CANCELLED;
                    break;
                }
                BYTE* out = bottom_up_row(block, stride, height, y);
                for (uint32_t x = 0; x < pl.columns; x++) {
                    const uint32_t at = y * PLANE_STRIDE + x;
                    for (int i = 0; i < 8; i++) {
                        const int bit = 7 - i;
                        const BYTE colour = (BYTE)((pl.p[0][at] >> bit & 1) | (pl.p[1][at] >> bit & 1) << 1 |
                                                   (pl.p[2][at] >> bit & 1) << 2 | (pl.p[3][at] >> bit & 1) << 3);
                        out[4 * x + i / 2] |= (i & 1) ? colour : (BYTE)(colour << 4);
                    }
                }
            }
        }
        heap_free(plane_block);
        if (r != ERR_OK) {
            heap_free(block);
            return r;
        }
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(pl4_format)
