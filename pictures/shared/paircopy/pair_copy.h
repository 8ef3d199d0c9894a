// The pair-copy coding of PR4 and PS1: pixels come as literal pairs or as copies of pixel pairs from 12 places
// in the rows above or to the left, over a ring of the last 4096 pixels.
//
// Bits come from an lsb_bitstream (bit 0 first, multi-bit values lowest bit first). A command is a position
// code c: when c equals the previous command's code (0 at the start, 255 after a literal group, so the command
// after a group always copies) it starts a group of literal pairs, each followed by 1 = another pair, 0 = end;
// otherwise a length n follows and 2n pixels are copied from the ring, distance(c) back.
#pragma once

#include <cstdint>

#include "bitstreams.h"
#include "checked.h"
#include "pixelinfo.h"
#include "progress.h"

constexpr uint32_t PAIR_RING_SIZE = 4096;

// 2 bits v: 0, 1; v = 2: 2 + 1 bit; v = 3: 2 bits u, u < 3: 4 + u; u = 3: 2 bits t, t < 3: 7 + t; else 10 + 1 bit.
unsigned pair_position_code(lsb_bitstream& s);

// Pixel pairs: bit 1 gives 1; else i = 1 + the further 0 bits before a 1 bit, then i bits b, n = 2^i + b.
// All of the code is read, but a zero run stops at the end of the data (past it the bits are an endless run of
// zeros), and above max_i (where n already covers the picture) the value is 2^max_i.
uint32_t pair_length_code(lsb_bitstream& s, int max_i);
// The max_i for a picture of this many pixel pairs.
int pair_length_cap(uint64_t pairs);

// Distance back in the ring for code 0..11 in a picture `width` pixels wide; it may be 0 or negative for
// pictures narrower than 3 pixels, which only moves the source forward inside the ring.
int64_t pair_distance(unsigned code, uint32_t width);

// Counts pixels without storing them: the dry run of a check.
struct pair_count_sink {
    uint64_t total;
    uint64_t pos = 0;
    bool cancelled = false;
    explicit pair_count_sink(uint64_t total_) : total(total_) {}
    bool done() const { return pos >= total; }
    void put(BYTE) { pos++; }
};

// Stores pixels in row order, top row first, into a bottom-up block of 4-bit or 8-bit pixels, and reports each
// finished row; a cancel ends the run.
struct pair_pixel_sink {
    BYTE* block;
    uint32_t stride;
    uint32_t width, height;
    uint32_t bit_count;
    progress_reporter& reporter;
    uint32_t x = 0, y = 0;
    BYTE* row;
    bool cancelled = false;

    pair_pixel_sink(BYTE* block_, uint32_t stride_, uint32_t width_, uint32_t height_, uint32_t bit_count_,
                  progress_reporter& reporter_)
        : block(block_), stride(stride_), width(width_), height(height_), bit_count(bit_count_),
          reporter(reporter_), row(bottom_up_row(block_, stride_, height_, 0)) {}

    bool done() const { return y >= height || cancelled; }
    void put(BYTE v) {
        if (bit_count == 8)
            row[x] = v;
        else
            row[x / 2] |= (BYTE)((v & 15) << ((x & 1) ? 0 : 4));
        if (++x < width) return;
        x = 0;
        if (++y >= height) return;
        row -= stride;
        if (reporter.update((int)y, false)) cancelled = true;
    }
};

// Runs the coding from the current bit position until `out` is done. Literal supplies
//   BYTE first(lsb_bitstream&)                      the raw first pixel
//   BYTE literal(lsb_bitstream&, BYTE previous)     a literal pixel that follows `previous`
// With validate set it is the check's dry run: it fails with the stream's error code when a read ran past the
// end (tested before each command and at the end) and with ERR_NOT_SUPPORTED when a length code did.
// Otherwise ERR_OK, or ERR_CANCELLED when the sink was cancelled.
template <class Literal, class Sink>
ERRCODE pair_copy_run(lsb_bitstream& s, uint32_t width, uint64_t pixels, Literal& lit, Sink& out, bool validate) {
    BYTE ring[PAIR_RING_SIZE] = {};
    uint32_t h = 0;
    BYTE last = 0;
    auto put = [&](BYTE v) {
        ring[h] = v;
        h = (h + 1) & (PAIR_RING_SIZE - 1);
        last = v;
        out.put(v);
    };
    const int cap = pair_length_cap((pixels + 1) / 2);

    put(lit.first(s));
    // The second pixel is always coded, but a picture of one pixel has no room for it.
    BYTE second = lit.literal(s, last);
    if (!out.done()) put(second);

    unsigned previous_code = 0;
    while (!out.done()) {
        if (validate && s.error() != 0) return (ERRCODE)s.error();
        unsigned c = pair_position_code(s);
        if (c == previous_code) {
            do {
                put(lit.literal(s, last));
                if (out.done()) break;
                put(lit.literal(s, last));
            } while (!out.done() && s.read_bit() == 1);
            previous_code = 255;
        } else {
            previous_code = c;
            uint64_t count = 2 * (uint64_t)pair_length_code(s, cap);
            if (validate && s.error() != 0) return ERR_NOT_SUPPORTED;
            uint32_t distance = (uint32_t)pair_distance(c, width);
            for (uint64_t k = 0; k < count && !out.done(); k++) put(ring[(h - distance) & (PAIR_RING_SIZE - 1)]);
        }
    }
    if (validate && s.error() != 0) return (ERRCODE)s.error();
    return out.cancelled ? ERR_CANCELLED : ERR_OK;
}

// The check's dry run from data_start: the coding must fill the picture and end with the stream's last byte.
// The stream is left at data_start either way.
template <class Literal>
bool pair_dry_run(lsb_bitstream& s, int64_t data_start, uint32_t width, uint32_t height, Literal& lit) {
    const uint64_t pixels = (uint64_t)width * height;
    pair_count_sink count(pixels);
    s.seek_aligned(data_start, SEEK_FROM_START);
    bool ok = pair_copy_run(s, width, pixels, lit, count, true) == ERR_OK && s.tell() == s.size();
    s.seek_aligned(data_start, SEEK_FROM_START);
    return ok;
}

// Decodes the picture the _pixelinfo describes into a new block of bit_count (4 or 8) bits per pixel,
// reporting every row.
template <class Literal>
ERRCODE pair_decode_block(lsb_bitstream& s, const _pixelinfo* info, uint32_t bit_count, Literal& lit,
                        const _callbackinfo* cb, BYTE** bits) {
    uint32_t width = (uint32_t)info->header.biWidth;
    uint32_t height = (uint32_t)info->header.biHeight;
    BYTE* block;
    uint32_t stride;
    ERRCODE r = alloc_pixel_block(width, height, bit_count, &block, &stride);
    if (r != ERR_OK) return r;
    progress_reporter reporter((int)height, 16, cb);
    reporter.update(0, false);
    pair_pixel_sink out(block, stride, width, height, bit_count, reporter);
    r = pair_copy_run(s, width, (uint64_t)width * height, lit, out, false);
    if (r != ERR_OK) {
        heap_free(block);
        return r;
    }
    *bits = block;
    return ERR_OK;
}
