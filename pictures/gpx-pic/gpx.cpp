// GPX pictures: 8 bits with 236 stored colours, coded row by row or column by column as literal pixels and
// copies from nearby places of the picture.
//
//   0    x           u16, at most 32766       2   y        u16, at most 32766
//   4    width       u16, 1..0x7FFF           6   height   u16, 1..0x7FFF
//        x + width and y + height at most 0x7FFF
//   8    scan mode   u16: 0 rows, anything else columns
//   10   palette     236 x red, green, blue: entries 10..245 (the others are black)
//   718  bit stream  to the end, most significant bit first; the last command must end in the last byte
//
// The scan: N lines of L pixels (rows of width pixels, top row first; or columns of height pixels, left column
// first). Commands until a line is full: 1 and 8 bits, a literal pixel; 0, a source and a length, a copy of
// pixels one at a time in scan order from the source onwards (an overlapping source repeats them). Sources:
//   1 0 kkk        the same line, index + A[k]
//   1 1 kkkk       the line before, index + B[k]
//   0 c kkkk       c lines before (1 b: 2 + b; 0 vv: 4 + v), index + B[k]
// Every copy must come from a line of the picture and lie, with its destination, inside its line.
//
// Failures: ERR_NOT_SUPPORTED (header, a copy from outside, a line not filled exactly, data that does not end
// with the last command), ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "progress.h"

namespace {

constexpr uint32_t MAX_COORDINATE = 0x7FFF;
constexpr uint32_t PALETTE_AT = 10;
constexpr uint32_t FIRST_STORED_COLOUR = 10, STORED_COLOURS = 236;
constexpr uint32_t BITS_AT = PALETTE_AT + 3 * STORED_COLOURS;  // 718

const int32_t same_line_offsets[8] = {-1, -2, -4, -6, -8, -12, -16, -20};
const int32_t other_line_offsets[16] = {-20, -16, -12, -8, -6, -4, -2, -1, 0, 1, 2, 4, 6, 8, 12, 16};

uint32_t read_length(bitstream& s) {
    if (s.read_bit()) return 2 + s.read_bits(1);
    if (s.read_bit()) return 4 + s.read_bits(2);
    if (s.read_bit()) return 8 + s.read_bits(3);
    if (s.read_bit()) return 16 + s.read_bits(6);
    if (s.read_bit()) return 80 + s.read_bits(8);
    return 336 + s.read_bits(10);
}

enum class walk_result { done, bad_copy, cancelled };

// Runs the commands of all lines through a sink: the check counts, the decoder writes. Every copy is checked
// against the lines and their length before the sink sees it, in both.
template <class Sink>
walk_result walk_lines(bitstream& s, uint32_t lines, uint32_t length, Sink& sink) {
    for (uint32_t i = 0; i < lines; i++) {
        if (!sink.start_line(i)) return walk_result::cancelled;
        uint32_t at = 0;
        while (at < length) {
            if (s.read_bit()) {
                sink.literal(i, at, (BYTE)s.read_bits(8));
                at++;
                continue;
            }
            int64_t line = i, index = at;
            if (s.read_bit()) {
                if (s.read_bit() == 0) {
                    index += same_line_offsets[s.read_bits(3)];
                } else {
                    line -= 1;
                    index += other_line_offsets[s.read_bits(4)];
                }
            } else {
                line -= s.read_bit() ? 2 + s.read_bits(1) : 4 + s.read_bits(2);
                index += other_line_offsets[s.read_bits(4)];
            }
            const uint32_t n = read_length(s);
            if (line < 0 || index < 0 || index + n > length || n > length - at) return walk_result::bad_copy;
            sink.copy(i, at, (uint32_t)line, (uint32_t)index, n);
            at += n;
        }
    }
    return walk_result::done;
}

struct count_sink {
    bool start_line(uint32_t) { return true; }
    void literal(uint32_t, uint32_t, BYTE) {}
    void copy(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
};

// Pixels into the bottom-up block; (line, index) is (row, column) in row mode, (column, row) in column mode.
struct block_sink {
    BYTE* block;
    uint32_t stride, height;
    bool columns;
    progress_reporter& reporter;

    BYTE& at(uint32_t line, uint32_t index) {
        const uint32_t x = columns ? line : index, y = columns ? index : line;
        return bottom_up_row(block, stride, height, y)[x];
    }
    bool start_line(uint32_t i) { return reporter.update((int)i, false) == 0; }
    void literal(uint32_t line, uint32_t index, BYTE v) { at(line, index) = v; }
    void copy(uint32_t line, uint32_t index, uint32_t from_line, uint32_t from_index, uint32_t n) {
        for (uint32_t k = 0; k < n; k++) at(line, index + k) = at(from_line, from_index + k);
    }
};

struct gpx_header {
    uint16_t scan_mode = 0;
};

struct gpx_format {
    using stream_type = bitstream;
    using header_type = gpx_header;

    static bool check_picture(bitstream& s, gpx_header& h, _pixelinfo* info) {
        if (s.size() < BITS_AT + 1) return false;
        const uint32_t x = s.read_u16le(), y = s.read_u16le();
        const uint32_t width = s.read_u16le(), height = s.read_u16le();
        h.scan_mode = s.read_u16le();
        if (x > MAX_COORDINATE - 1 || y > MAX_COORDINATE - 1 || width < 1 || width > MAX_COORDINATE || height < 1 ||
            height > MAX_COORDINATE || x + width > MAX_COORDINATE || y + height > MAX_COORDINATE)
            return false;
        if (info) {
            info->left = (LONG)x;
            info->top = (LONG)y;
            info->header.biWidth = (LONG)width;
            info->header.biHeight = (LONG)height;
            memset(info->palette, 0, sizeof(info->palette));
            for (uint32_t j = 0; j < STORED_COLOURS; j++) {
                const BYTE red = s.read_byte(), green = s.read_byte(), blue = s.read_byte();
                info->palette[FIRST_STORED_COLOUR + j] = RGBQUAD{blue, green, red, 0};
            }
        } else {
            s.seek_aligned(BITS_AT, SEEK_FROM_START);
        }
        const bool columns = h.scan_mode != 0;
        count_sink counter;
        const bool ok = walk_lines(s, columns ? width : height, columns ? height : width, counter) ==
                            walk_result::done &&
                        s.error() == 0 && s.tell() == s.size();
        s.seek_aligned(BITS_AT, SEEK_FROM_START);
        return ok;
    }

    static void fill_pixelinfo(bitstream&, gpx_header&, _pixelinfo* info) { fill_pixelinfo_8bit(info); }

    static ERRCODE decode_picture(bitstream& s, gpx_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        BYTE* block = nullptr;
        uint32_t stride = 0;
        ERRCODE r = alloc_pixel_block(width, height, 8, &block, &stride);
        if (r != ERR_OK) return r;
        const bool columns = h.scan_mode != 0;
        progress_reporter reporter((int)(columns ? width : height), 16, cb);
        block_sink sink{block, stride, height, columns, reporter};
        // The check walked the same stream: a bad copy here means the file changed since, and decoding ends
        // with what was made.
        if (walk_lines(s, columns ? width : height, columns ? height : width, sink) == walk_result::cancelled) {
            heap_free(block);
            return ERR_CANCELLED;
        }
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(gpx_format)
