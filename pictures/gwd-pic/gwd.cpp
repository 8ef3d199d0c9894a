// GWD pictures: 24 bits, coded channel row by channel row as runs of small values over a fold-around-the-left-
// neighbour predictor; bare, or in a container that may add an 8-bit alpha picture shown through a key colour.
//
// Picture (big-endian):
//   0   "GWD"
//   3   width, height       u16 each, 1..0x7FFF
//   7   depth               24 (colour) or 8 (alpha)
//   8   bit stream, bit 7 first: per picture row the blue, green and red channel rows (one row at 8 bits)
//
// Container (little-endian lengths):
//   0          L1                    u32, L1 > 8, 4 + L1 < file size
//   4          24-bit picture        L1 bytes
//   4 + L1     F                     1: an alpha picture follows
//   5 + L1     L2, 8-bit picture     u32 and L2 bytes, the same size, ending before the file does
//   then       32 bytes and records of 12-byte parts, or 8 bytes and records of 8-byte parts, then one final
//              byte other than 1 that is the file's last (gwd_check.cpp)
//
// Channel row: runs of 3 bits b and a count code (n - 1 zero bits, a one bit, n bits v: 2^n - 2 + v), count =
// code + 1; b = 0: zeros, else values of b + 1 bits. The first value is the first pixel; each further value
// folds around the previous pixel P (mirrored when P >= 128).
//
// Refusals (ERR_NOT_SUPPORTED): any rule above; a bare picture of 8 bits; an alpha picture of another size.
// ERR_NO_MEMORY, ERR_CANCELLED, ERR_OPEN as their names say. The pixel data is not validated: a run past its
// row's end is cut there, and a count code of more zero bits than any row could use (the data has ended: its
// bits read 0) ends the picture: from the row where it ended, the colour rows stay black and the alpha rows 0.
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "gwd_check.h"
#include "key_colour.h"
#include "progress.h"

namespace {

// A row holds at most 0x7FFF values: a count code of n <= 15 reaches every count a row can use, so 16 zero
// bits or more say the data has ended (past the end every bit reads 0), never a code to shift by.
constexpr int MAX_COUNT_ZEROS = 16;
constexpr uint32_t NO_CODE = UINT32_MAX;
constexpr int FULLY_TRANSPARENT = 240;

// The count code, or NO_CODE when its zero bits run past what any row could use.
uint32_t read_gwd_count(bitstream& s) {
    int n = 1;
    while (s.read_bit() == 0)
        if (++n > MAX_COUNT_ZEROS) return NO_CODE;
    return (1u << n) - 2 + s.read_bits(n);
}

// One channel row of width values into row; false when the data ended inside it (the rest of the row is 0).
bool read_gwd_row(bitstream& s, BYTE* row, uint32_t width) {
    uint32_t x = 0;
    while (x < width) {
        const uint32_t b = s.read_bits(3);
        const uint32_t code = read_gwd_count(s);
        if (code == NO_CODE) {
            memset(row + x, 0, width - x);
            return false;
        }
        // x < width holds; a run longer than the row is cut at its end.
        uint32_t count = code + 1;
        if (count > width - x) count = width - x;
        if (b == 0) {
            memset(row + x, 0, count);
        } else {
            for (uint32_t i = 0; i < count; i++) row[x + i] = (BYTE)s.read_bits((int)b + 1);
        }
        x += count;
    }
    return true;
}

// The predictor: each value after the first folds around the previous pixel, mirrored above 127. Writes the
// pixels to out, `step` bytes apart.
void unfold_gwd_row(const BYTE* values, BYTE* out, uint32_t step, uint32_t width) {
    uint32_t prev = values[0];
    out[0] = (BYTE)prev;
    for (uint32_t x = 1; x < width; x++) {
        const uint32_t v = values[x];
        const uint32_t p = prev < 128 ? prev : 255 - prev;
        // v <= 2p in the two folded cases, so c stays within 0..2p.
        const uint32_t c = v > 2 * p ? v : (v & 1) ? p + (v + 1) / 2 : p - v / 2;
        prev = prev < 128 ? c : 255 - c;
        out[(size_t)x * step] = (BYTE)prev;
    }
}

// Where the key search looks: grey levels, 6-bit buckets, exact colours.
struct key_search {
    bool grey_used[256] = {};
    BYTE* buckets = nullptr;  // BUCKET_TABLE_SIZE bytes

    void mark(const BYTE* px) {
        if (px[0] == px[1] && px[1] == px[2]) grey_used[px[0]] = true;
        set_table_bit(buckets, colour_bucket(px[2], px[1], px[0]));
    }
    // The key as blue, green, red; false when every colour is used or the exact table cannot be had.
    bool find(const BYTE* block, uint32_t width, uint32_t height, uint32_t stride, BYTE key[3]) const {
        for (int k = 0; k < 256; k++)
            if (!grey_used[k]) {
                key[0] = key[1] = key[2] = (BYTE)k;
                return true;
            }
        if (first_free_bucket(buckets, key)) return true;
        BYTE* exact = heap_alloc(FULL_COLOUR_TABLE_SIZE);
        if (!exact) return false;
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++) {
                const BYTE* px = block + (size_t)y * stride + (size_t)x * 3;
                set_table_bit(exact, (uint32_t)px[0] << 16 | (uint32_t)px[1] << 8 | px[2]);
            }
        const uint32_t n = first_clear_bit(exact, FULL_COLOUR_TABLE_SIZE * 8);
        heap_free(exact);
        if (n == FULL_COLOUR_TABLE_SIZE * 8) return false;
        key[0] = (BYTE)(n >> 16);
        key[1] = (BYTE)(n >> 8);
        key[2] = (BYTE)n;
        return true;
    }
};

// The key into the transparent bytes; pixels from 240 on become the key, others darken by their alpha, and a
// darkened pixel that lands on the key moves off it by its blue byte.
void apply_gwd_alpha(_pixelinfo* info, uint32_t width, uint32_t height, uint32_t stride, const BYTE key[3],
                     BYTE* pixels, const BYTE* alpha) {
    memcpy(info->transparent, key, 3);
    info->transparent[3] = 0;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            const uint32_t a = alpha[(size_t)y * width + x];
            BYTE* px = pixels + (size_t)y * stride + (size_t)x * 3;
            if (a >= FULLY_TRANSPARENT) {
                memcpy(px, key, 3);
            } else if (a != 0) {
                for (int c = 0; c < 3; c++) px[c] = (BYTE)((255 - a) * px[c] / 255);
                if (memcmp(px, key, 3) == 0) px[0] = px[0] == 255 ? 254 : (BYTE)(px[0] + 1);
            }
        }
}

struct gwd_format {
    using stream_type = bitstream;
    using header_type = gwd_info;

    static bool check_picture(bitstream& s, gwd_info& gwd, _pixelinfo* info) { return check_gwd(s, gwd, info); }

    static void fill_pixelinfo(bitstream&, gwd_info&, _pixelinfo* info) { fill_pixelinfo_24bit(info); }

    static ERRCODE decode_picture(bitstream& s, gwd_info& gwd, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth;
        const uint32_t height = (uint32_t)info->header.biHeight;
        BYTE* block = nullptr;
        uint32_t stride = 0;
        ERRCODE r = alloc_pixel_block(width, height, 24, &block, &stride);
        if (r != ERR_OK) return r;
        // Two scratch rows (values, then the alpha plane's row before unfolding) and, with alpha, the plane and the
        // bucket table; width x height fits, as the pixel block of three bytes a pixel did.
        BYTE* values = heap_alloc(width);
        BYTE* alpha = gwd.alpha ? heap_alloc_array(width, height) : nullptr;
        key_search keys;
        if (gwd.alpha) keys.buckets = heap_alloc(BUCKET_TABLE_SIZE);
        auto release = [&] {
            heap_free(values);
            heap_free(alpha);
            heap_free(keys.buckets);
        };
        if (!values || (gwd.alpha && (!alpha || !keys.buckets))) {
            release();
            heap_free(block);
            return ERR_NO_MEMORY;
        }

        s.seek_aligned(0, SEEK_FROM_START);
        if (gwd.variant != GWD_BARE) s.read_u32le();
        s.seek_aligned(8, SEEK_FROM_CURRENT);
        progress_reporter reporter((int)(gwd.alpha ? 2 * height : height), 16, cb);
        const BYTE black[3] = {0, 0, 0};
        for (uint32_t y = 0; y < height; y++) {
            if (reporter.update((int)y, false)) {
                r = ERR_CANCELLED;
                break;
            }
            BYTE* row = bottom_up_row(block, stride, height, y);
            bool ended = false;
            for (int c = 0; c < 3 && !ended; c++) {
                ended = !read_gwd_row(s, values, width);
                if (!ended) unfold_gwd_row(values, row + c, 3, width);
            }
            if (ended) {
                // This row and every row after it stay black.
                memset(row, 0, stride);
                if (gwd.alpha) keys.mark(black);
                break;
            }
            if (gwd.alpha)
                for (uint32_t x = 0; x < width; x++) keys.mark(row + (size_t)x * 3);
        }
        if (r == ERR_OK && gwd.alpha) {
            s.seek_aligned(gwd.colour_length + 5, SEEK_FROM_START);
            s.read_u32le();
            s.seek_aligned(8, SEEK_FROM_CURRENT);
            for (uint32_t y = 0; y < height; y++) {
                if (reporter.update((int)(height + y), false)) {
                    r = ERR_CANCELLED;
                    break;
                }
                BYTE* row = bottom_up_row(alpha, width, height, y);
                // Alpha rows after the end of the data stay 0: opaque.
                if (!read_gwd_row(s, values, width)) break;
                unfold_gwd_row(values, row, 1, width);
            }
            BYTE key[3];
            if (r == ERR_OK && keys.find(block, width, height, stride, key))
                apply_gwd_alpha(info, width, height, stride, key, block, alpha);
        }
        release();
        if (r != ERR_OK) {
            heap_free(block);
            return r;
        }
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(gwd_format)
