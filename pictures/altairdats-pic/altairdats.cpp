// AltairDATs pictures: the header is in altairdats_check.h (shared with the Altair archive). The coded pixel data
// is read bit 7 first, with whole bytes (the 256-colour literals and the colour words) taken by read_byte from
// the same byte sequence as the bit buffer's bytes.
//
// Units are counted from the top-left in raster order, W to a row (16 colours: the width rounded up to even, an
// odd width codes a filler unit at each row's end). A token:
//   0                    one literal unit: 4 bits (16 colours); a byte (256 colours); 15-bit colour: byte b,
//                        with bit 7 a cache reference (one more bit t: cache[head + 2 (b & 0x7F) + t]), else a
//                        second byte c and the colour word b << 8 | c (red bits 10-14, green 5-9, blue 0-4),
//                        stored in the cache at --head
//   1 0 dy4 dx5 L        copy L units from dy4 + 2 rows above: (row start) - W + s + dx - (dy4 + 1) W
//   1 1 0 dx5 L          copy L units from the row above: (row start) - W + s + dx
//   1 1 1 d4 L           copy L units from d4 + 1 units back
// where s, the window's start in the row, is 0 for a column below 16, W - min(W, 32) for a column above W - 16,
// else the column - 16; L is the length code of read_gamma.
//
// Refused (ERR_NOT_SUPPORTED): what the header check refuses. ERR_NO_MEMORY; ERR_CANCELLED.
//
// A copy source before the first unit, or at a unit not decoded yet, reads 0: narrow pictures and the first
// rows would otherwise reach outside the units decoded. A copy stops at the picture's end; data that ends early
// decodes as zero bits and bytes.
#include <algorithm>

#include "altairdats_check.h"
#include "bitstreams.h"
#include "checked.h"
#include "frames.h"

namespace {

struct altair_header {
    int kind = 0;
};

// 0 gives 1; n one bits and a 0 give 2^n plus the next n bits. From 31 one bits on the value passes any picture:
// the copy runs to the picture's end.
uint32_t read_gamma(bitstream& s) {
    if (s.read_bit() == 0) return 1;
    int n = 1;
    while (s.read_bit() != 0) {
        // Bits past the data's end read 0, so the run of ones ends.
        n++;
    }
    if (n >= 31) return UINT32_MAX;
    return (1u << n) + s.read_bits(n);
}

// The window start of a row-relative copy at column col of rows of w units.
int64_t window_start(int64_t col, int64_t w) {
    if (col < 16) return 0;
    if (col > w - 16) return w - (w < 32 ? w : 32);
    return col - 16;
}

ERRCODE decode_altair(bitstream& s, int kind, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
    const uint32_t width = (uint32_t)info->header.biWidth;
    const uint32_t height = (uint32_t)info->header.biHeight;
    const uint32_t unit_bytes = kind == 3 ? 3 : 1;
    const uint64_t w = kind == 1 ? (width + 1) & ~1u : width;
    const uint64_t total = w * height;
    BYTE* units = heap_alloc_array(total, unit_bytes);
    if (!units) return ERR_NO_MEMORY;
    uint32_t stride;
    ERRCODE r = alloc_pixel_block(width, height, info->header.biBitCount, bits, &stride);
    if (r != ERR_OK) {
        heap_free(units);
        return r;
    }
    BYTE cache[256 * 3] = {};
    uint32_t head = 0;
    const uint64_t progress_scale = kind == 3 ? 3 : 1;
    const int progress_total = (int)(total * progress_scale);
    progress_reporter reporter(progress_total, progress_total / 20, cb);
    if (reporter.update(0, false)) {
        heap_free(units);
        return ERR_CANCELLED;
    }

    uint64_t p = 0;
    while (p < total) {
        // Past the data every token is a zero literal and the units start zeroed: a large picture of a few
        // bytes is done here rather than unit by unit.
        if (s.only_zeros_left()) break;
        if (s.read_bit() == 0) {
            BYTE* dst = units + p * unit_bytes;
            if (kind == 1) {
                dst[0] = (BYTE)s.read_bits(4);
            } else if (kind == 2) {
                dst[0] = s.read_byte();
            } else {
                const uint32_t b = s.read_byte();
                if (b & 0x80) {
                    const uint32_t t = s.read_bit();
                    memcpy(dst, cache + ((head + 2 * (b & 0x7F) + t) & 0xFF) * 3, 3);
                } else {
                    const uint32_t v = b << 8 | s.read_byte();
                    dst[0] = altair_scale5(v);
                    dst[1] = altair_scale5(v >> 5);
                    dst[2] = altair_scale5(v >> 10);
                    head = (head - 1) & 0xFF;
                    memcpy(cache + head * 3, dst, 3);
                }
            }
            p++;
        } else {
            const int64_t col = (int64_t)(p % w);
            const int64_t row_start = (int64_t)p - col;
            int64_t source;
            if (s.read_bit() == 0) {
                const int64_t dy = s.read_bits(4) + 1;
                const int64_t dx = s.read_bits(5);
                source = row_start - (int64_t)w + window_start(col, (int64_t)w) + dx - dy * (int64_t)w;
            } else if (s.read_bit() == 0) {
                const int64_t dx = s.read_bits(5);
                source = row_start - (int64_t)w + window_start(col, (int64_t)w) + dx;
            } else {
                source = (int64_t)p - (int64_t)(s.read_bits(4) + 1);
            }
            uint64_t length = read_gamma(s);
            if (length > total - p) length = total - p;
            // A source before the first unit reads zeros up to unit 0; a source at or past the destination moves
            // with it and never reaches a decoded unit, so it reads zeros to the end.
            if (source < 0) {
                const uint64_t n = std::min(length, (uint64_t)-source);
                memset(units + p * unit_bytes, 0, (size_t)(n * unit_bytes));
                p += n;
                source += (int64_t)n;
                length -= n;
            }
            if (length > 0 && (uint64_t)source >= p) {
                memset(units + p * unit_bytes, 0, (size_t)(length * unit_bytes));
                p += length;
                length = 0;
            }
            // A copy that overlaps its output repeats the units between its source and its output. That stretch,
            // a whole number of repeats, is copied whole each time and so doubles: a copy of distance 1 over a
            // whole picture takes a few dozen pieces rather than a piece per unit.
            const uint64_t first = (uint64_t)source;
            while (length > 0) {
                const uint64_t n = std::min(length, p - first);
                memcpy(units + p * unit_bytes, units + first * unit_bytes, (size_t)(n * unit_bytes));
                p += n;
                length -= n;
            }
        }
        if (reporter.update((int)(p * progress_scale), false)) {
            heap_free(units);
            return ERR_CANCELLED;
        }
    }

    // Units run top row first; the block's rows bottom row first.
    for (uint32_t y = 0; y < height; y++) {
        const BYTE* from = units + (uint64_t)y * w * unit_bytes;
        BYTE* to = bottom_up_row(*bits, stride, height, y);
        if (kind == 1) {
            for (uint64_t x = 0; x < w; x += 2) to[x / 2] = (BYTE)(from[x] << 4 | (from[x + 1] & 0x0F));
        } else {
            memcpy(to, from, (size_t)(w * unit_bytes));
        }
    }
    heap_free(units);
    return ERR_OK;
}

struct altairdats_format {
    using stream_type = bitstream;
    using header_type = altair_header;
    static constexpr unsigned options = FRAME_CHECK_FILLS_INFO;

    static bool check_picture(bitstream& s, altair_header& h, _pixelinfo* info) {
        return check_altairdats_header(s, &h.kind, info);
    }

    static ERRCODE decode_picture(bitstream& s, altair_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        if (h.kind < 1 || h.kind > 3) return ERR_NOT_SUPPORTED;
        return decode_altair(s, h.kind, info, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(altairdats_format)
