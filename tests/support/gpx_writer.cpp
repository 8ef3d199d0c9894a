// GPX test files and their encoder.
#include "gpx_writer.h"

#include <stdexcept>

namespace {

// Same-line offsets by the 3-bit k; every one is negative, so the source starts before the current
// pixel, e.g. k = 3 copies from 6 pixels back.
const int32_t same_line[8] = {-1, -2, -4, -6, -8, -12, -16, -20};
// Earlier-line offsets by the 4-bit k; zero and positive ones are allowed because the source line
// is complete, and k = 8 (offset 0) takes the same position.
const int32_t other_line[16] = {-20, -16, -12, -8, -6, -4, -2, -1, 0, 1, 2, 4, 6, 8, 12, 16};

// Six prefix classes: 2-3 are 1 and one bit, 4-7 are 01 and two bits, 8-15 are 001 and three bits,
// 16-79 are 0001 and six bits, 80-335 are 00001 and eight bits, 336-1359 are 00000 and ten bits;
// e.g. 20 is 0001 then 000100.
void put_length(bit_writer& w, uint32_t n) {
    // 1359 is 336 + 1023, the top of the widest class.
    if (n < 2 || n > 1359) throw std::invalid_argument("gpx length");
    if (n < 4) {
        w.put_bit(1);
        w.put_bits(1, n - 2);
    } else if (n < 8) {
        w.put_bits(2, 1);
        w.put_bits(2, n - 4);
    } else if (n < 16) {
        w.put_bits(3, 1);
        w.put_bits(3, n - 8);
    } else if (n < 80) {
        w.put_bits(4, 1);
        w.put_bits(6, n - 16);
    } else if (n < 336) {
        w.put_bits(5, 1);
        w.put_bits(8, n - 80);
    } else {
        w.put_bits(5, 0);
        w.put_bits(10, n - 336);
    }
}

}  // namespace

// Five u16le fields and 236 RGB triplets make a 718-byte header before the stream; palette entries
// past 236 are dropped.
bytes gpx_file(const gpx_fields& f, const bytes& stream) {
    bytes b;
    put_u16le(b, f.x);
    put_u16le(b, f.y);
    put_u16le(b, f.width);
    put_u16le(b, f.height);
    put_u16le(b, f.scan_mode);
    for (size_t j = 0; j < 236; j++) {
        const uint32_t c = j < f.palette.size() ? f.palette[j] : 0;
        put_u8(b, c >> 16);
        put_u8(b, c >> 8);
        put_u8(b, c);
    }
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

void gpx_put_literal(bit_writer& w, uint8_t pixel) {
    w.put_bit(1);
    w.put_bits(8, pixel);
}

void gpx_put_copy_same_line(bit_writer& w, unsigned k, uint32_t length) {
    w.put_bits(3, 2);  // 0, then 1 0
    w.put_bits(3, k);
    put_length(w, length);
}

void gpx_put_copy_line_before(bit_writer& w, unsigned k, uint32_t length) {
    w.put_bits(3, 3);  // 0, then 1 1
    w.put_bits(4, k);
    put_length(w, length);
}

// Lines back 2-3 take 1 and one bit, 4-7 take 0 and two bits; e.g. 5 is 0 then 01.
void gpx_put_copy_lines_back(bit_writer& w, uint32_t lines_back, unsigned k, uint32_t length) {
    w.put_bits(2, 0);  // 0, then 0
    if (lines_back < 4) {
        w.put_bit(1);
        w.put_bits(1, lines_back - 2);
    } else {
        w.put_bit(0);
        w.put_bits(2, lines_back - 4);
    }
    w.put_bits(4, k);
    put_length(w, length);
}

bytes gpx_encode(const bytes& pixels, uint32_t width, uint32_t height, bool columns) {
    // In column mode the roles swap, each column being a line of height pixels, while pixels stays
    // in row-major order.
    const uint32_t lines = columns ? width : height, length = columns ? height : width;
    auto pixel = [&](uint32_t line, uint32_t index) {
        return columns ? pixels[(size_t)index * width + line] : pixels[(size_t)line * width + index];
    };
    bit_writer w = writer_for_bitstream();
    for (uint32_t i = 0; i < lines; i++) {
        for (uint32_t at = 0; at < length;) {
            // (kind, k, lines back) of the longest match
            uint32_t best = 0, best_kind = 0, best_k = 0, best_back = 0;
            auto consider = [&](uint32_t kind, uint32_t k, uint32_t back, int64_t offset) {
                // A source line before the first line, or a start outside the line, rules the
                // candidate out.
                if (back > i) return;
                const int64_t from = (int64_t)at + offset;
                if (from < 0 || from >= (int64_t)length) return;
                uint32_t n = 0;
                // Matches stop at 1359, the longest length put_length can write.
                while (n < 1359 && at + n < length && from + n < length &&
                       pixel(i - back, (uint32_t)from + n) == pixel(i, at + n))
                    n++;
                // Only a strictly longer match replaces best, so on a tie the earlier-tried source
                // wins: same line, then the line before, then 2..7 back in order.
                if (n > best) best = n, best_kind = kind, best_k = k, best_back = back;
            };
            for (uint32_t k = 0; k < 8; k++) consider(0, k, 0, same_line[k]);
            for (uint32_t k = 0; k < 16; k++) consider(1, k, 1, other_line[k]);
            for (uint32_t back = 2; back <= 7; back++)
                for (uint32_t k = 0; k < 16; k++) consider(2, k, back, other_line[k]);
            // Lengths start at 2, so a lone matching pixel is still sent as a literal.
            if (best < 2) {
                gpx_put_literal(w, pixel(i, at));
                at++;
                continue;
            }
            if (best_kind == 0)
                gpx_put_copy_same_line(w, best_k, best);
            else if (best_kind == 1)
                gpx_put_copy_line_before(w, best_k, best);
            else
                gpx_put_copy_lines_back(w, best_back, best_k, best);
            at += best;
        }
    }
    return w.finish();
}
