// EDT pictures: 24 bits, a bit stream of commands over the pixels above and to the left, literals stored apart.
//
//   0   ".TRUE" 8D 5D 8C CB     9 bytes
//   11  flags                   bit 0 must be set
//   14  width, height           u16 each, 1..0x7FFF
//   18  0xFFFFFFFF
//   22  extra bytes X           u32, skipped
//   26  bit-stream size S       u32
//   30  literal size Q          u32, a multiple of 3
//   34 + X        S bytes of bit stream (32-bit words, bit 0 first)
//   34 + X + S    Q bytes of literal pixels (blue, green, red), to the end of the file
//
// Commands: 0 = the next literal; 1 0 = copy L + 1 pixels from one of 32 neighbours (index in 5 bits);
// 1 1 = a small delta on the previous pixel or on one of four neighbours above.
//
// Failures: ERR_NOT_SUPPORTED for any header or size rule, ERR_NO_MEMORY, ERR_CANCELLED. Neighbours above the
// first row and literals beyond the Q bytes read as black.
#include <algorithm>
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "ed8_codes.h"
#include "frames.h"
#include "fixed_fill.h"
#include "progress.h"

namespace {

const BYTE edt_signature[9] = {'.', 'T', 'R', 'U', 'E', 0x8D, 0x5D, 0x8C, 0xCB};
constexpr uint32_t header_size = 34;

struct edt_header {
    uint32_t extra = 0;         // X
    uint32_t stream_size = 0;   // S
    uint32_t literal_size = 0;  // Q
};

// Neighbours as (columns right, rows up): entries 7j + k are dx k - 3 in the row 4 - j above, so entry 24 is
// the pixel above, 23 above-left, 25 above-right and 17 two rows above; 28..31 lie to the left in this row.
struct neighbour {
    int dx, up;
};
constexpr neighbour make_neighbour(int i) { return i < 28 ? neighbour{i % 7 - 3, 4 - i / 7} : neighbour{i - 32, 0}; }
constexpr neighbour neighbours[32] = {
    make_neighbour(0),  make_neighbour(1),  make_neighbour(2),  make_neighbour(3),  make_neighbour(4),
    make_neighbour(5),  make_neighbour(6),  make_neighbour(7),  make_neighbour(8),  make_neighbour(9),
    make_neighbour(10), make_neighbour(11), make_neighbour(12), make_neighbour(13), make_neighbour(14),
    make_neighbour(15), make_neighbour(16), make_neighbour(17), make_neighbour(18), make_neighbour(19),
    make_neighbour(20), make_neighbour(21), make_neighbour(22), make_neighbour(23), make_neighbour(24),
    make_neighbour(25), make_neighbour(26), make_neighbour(27), make_neighbour(28), make_neighbour(29),
    make_neighbour(30), make_neighbour(31)};
const int delta_references[4] = {24, 23, 25, 17};
const int deltas[4] = {-1, 1, -2, 2};

// The picture addressed by pixel index in row order (top row first), over the bottom-up block.
struct picture_cursor {
    BYTE* block;
    uint32_t stride;
    int64_t width, height, total;

    BYTE* at(int64_t i) const {
        int64_t y = i / width, x = i % width;
        return bottom_up_row(block, stride, (uint32_t)height, (uint32_t)y) + (size_t)x * 3;
    }
    // A source pixel: column wraps move to the neighbouring row, as the row-order index does; nothing above the
    // first row or past the last pixel is read.
    void get(int64_t i, BYTE px[3]) const {
        if (i < 0 || i >= total) {
            px[0] = px[1] = px[2] = 0;
            return;
        }
        memcpy(px, at(i), 3);
    }
    int64_t source(int64_t i, int table_index) const {
        return i - neighbours[table_index].up * width + neighbours[table_index].dx;
    }
};

struct edt_format {
    using stream_type = lsb_bitstream32_rev;
    using header_type = edt_header;

    static bool check_picture(lsb_bitstream32_rev& s, edt_header& h, _pixelinfo* info) {
        uint32_t size = s.size();
        if (size <= header_size) return false;
        BYTE head[14];
        s.seek(0, SEEK_FROM_START);
        if (s.read(head, sizeof(head)) != sizeof(head) || memcmp(head, edt_signature, 9) != 0) return false;
        uint32_t width = s.read_u16le();
        uint32_t height = s.read_u16le();
        if ((head[11] & 1) == 0 || width == 0) return false;
        if (width > 0x7FFF || height < 1 || height > 0x7FFF) return false;
        if (s.read_u32le() != 0xFFFFFFFF) return false;
        h.extra = s.read_u32le();
        h.stream_size = s.read_u32le();
        h.literal_size = s.read_u32le();
        // Three 32-bit sizes: their sum may not wrap around to the file size.
        if ((uint64_t)header_size + h.extra + h.stream_size + h.literal_size != size) return false;
        if (h.literal_size % 3 != 0) return false;
        if (info) {
            info->left = 0;
            info->top = 0;
            info->header.biWidth = (LONG)width;
            info->header.biHeight = (LONG)height;
        }
        s.seek_aligned(header_size + h.extra, SEEK_FROM_START);
        return true;
    }

    static void fill_pixelinfo(lsb_bitstream32_rev&, edt_header&, _pixelinfo* info) { fill_pixelinfo_24bit(info); }

    static ERRCODE decode_picture(lsb_bitstream32_rev& s, edt_header& h, _pixelinfo* info, _callbackinfo* cb,
                                  BYTE** bits) {
        int64_t width = info->header.biWidth;
        int64_t height = info->header.biHeight;
        BYTE* block;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(width, height, 24, &block, &stride);
        if (r != ERR_OK) return r;
        BYTE* literals = heap_alloc(h.literal_size);
        if (!literals) {
            heap_free(block);
            return ERR_NO_MEMORY;
        }
        // The literals lie behind the bit stream: fetch them, then come back.
        int64_t start = s.tell();
        s.seek(start + h.stream_size, SEEK_FROM_START);
        uint32_t literal_size = s.read(literals, h.literal_size);
        s.seek_aligned(start, SEEK_FROM_START);

        picture_cursor pic{block, stride, width, height, width * height};
        const int cap = length_code_cap((uint64_t)pic.total);
        uint32_t next_literal = 0;
        auto literal = [&](BYTE px[3]) {
            if (literal_size - next_literal >= 3) {
                memcpy(px, literals + next_literal, 3);
                next_literal += 3;
            } else {
                px[0] = px[1] = px[2] = 0;
            }
        };

        progress_reporter reporter((int)height, 16, cb);
        reporter.update(0, false);
        int64_t i = 0;
        // After pixels up to i are stored: false when a row has just ended and the host cancelled.
        auto go_on = [&] { return !(i % width == 0 && i < pic.total && reporter.update((int)(i / width), false)); };
        // Stores one pixel; false when the host cancelled at the end of a row.
        auto put = [&](const BYTE px[3]) {
            memcpy(pic.at(i), px, 3);
            i++;
            return go_on();
        };

        // Copies count pixels, each from d pixels back (sources outside the picture, or not made yet, are black),
        // a piece at a time. A piece stays inside one row of the target and one of the source and is no longer
        // than its distance e back, so all its sources are made before it; as the run repeats with period d
        // from d pixels before its start, e may be any multiple of d that reaches no further back than that.
        auto copy_run = [&](int64_t d, uint64_t count) {
            const int64_t first = i - d;  // the first source of the run
            uint64_t left = count < (uint64_t)(pic.total - i) ? count : (uint64_t)(pic.total - i);
            while (left > 0) {
                int64_t m = pic.width - i % pic.width;
                if ((uint64_t)m > left) m = (int64_t)left;
                // d <= 0: every source is the target or past it, not made yet: black, as the block already is.
                if (d > 0) {
                    const int64_t e = (i - first) / d * d;
                    const int64_t j = i - e;
                    m = std::min(m, e);
                    if (j < 0) {
                        m = std::min(m, -j);  // above the first row: black
                    } else {
                        m = std::min(m, pic.width - j % pic.width);
                        memcpy(pic.at(i), pic.at(j), (size_t)m * 3);
                    }
                }
                i += m;
                left -= (uint64_t)m;
                if (!go_on()) return false;
            }
            return true;
        };

        bool cancelled = false;
        BYTE px[3];
        literal(px);
        cancelled = !put(px);
        while (!cancelled && i < pic.total) {
            // With the data and the literals used up, every command left is a 0 bit, a black literal: the rest
            // of the picture is black already, and making it pixel by pixel would cost work out of all
            // proportion to the file.
            if (next_literal + 3 > literal_size && s.only_zeros_left()) break;
            if (s.read_bit() == 0) {
                literal(px);
                cancelled = !put(px);
            } else if (s.read_bit() == 0) {
                int index = (int)s.read_bits(5);
                uint64_t count = (uint64_t)read_length_code(s, cap) + 1;
                cancelled = !copy_run(i - pic.source(i, index), count);
            } else {
                int64_t ref = s.read_bit() == 1 ? pic.source(i, delta_references[s.read_bits(2)]) : i - 1;
                pic.get(ref, px);
                for (int c = 0; c < 3; c++) {
                    int v = px[c] < 2 ? 2 : px[c] > 253 ? 253 : px[c];
                    if (s.read_bit() == 1) v += deltas[s.read_bits(2)];
                    px[c] = (BYTE)v;
                }
                cancelled = !put(px);
            }
        }
        heap_free(literals);
        if (cancelled) {
            heap_free(block);
            return ERR_CANCELLED;
        }
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(edt_format)
