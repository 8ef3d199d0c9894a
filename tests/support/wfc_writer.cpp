// WFC test files.
#include "wfc_writer.h"

#include <vector>

// n grows until v falls below 2^(n+1) - 2, and the suffix is then v - (2^n - 2) in n bits. For v =
// 7: the limit is 2 at n = 1, 6 at n = 2 and 14 at n = 3, so n = 3, b = 1, and the bits are 1 1 0
// 0 0 1.
void put_wfc_number(bit_writer& w, uint64_t v) {
    int n = 1;
    while (v >= (2ull << n) - 2) n++;
    for (int i = 1; i < n; i++) w.put_bit(1);
    w.put_bit(0);
    const uint64_t b = v - ((1ull << n) - 2);
    for (int i = n - 1; i >= 0; i--) w.put_bit((unsigned)(b >> i) & 1);
}

// s = -2 becomes 3 and s = 2 becomes 4.
void put_wfc_signed(bit_writer& w, int s) { put_wfc_number(w, s >= 0 ? 2ull * (uint64_t)s : 2ull * (uint64_t)-s - 1); }

bytes wfc_file(uint32_t width, uint32_t height, uint8_t literal_flag, const bytes& stream, uint8_t depth) {
    bytes out;
    put_u8(out, depth);
    put_u8(out, literal_flag);
    put_u16le(out, width);
    put_u16le(out, height);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

bytes wfc_encode(const bytes& bgr, uint32_t width, uint32_t height) {
    // Packs the B, G, R bytes as 0xRRGGBB, and anything above the first row reads as 0.
    auto at = [&](int64_t y, int64_t x) -> uint32_t {
        if (y < 0) return 0;
        const uint8_t* p = &bgr[3 * ((size_t)y * width + (size_t)x)];
        return (uint32_t)(p[2] << 16 | p[1] << 8 | p[0]);
    };
    bit_writer w = writer_for_bitstream();
    const uint64_t total = (uint64_t)width * height;
    uint32_t last = 0;
    for (uint64_t p = 0; p < total;) {
        const int64_t y = (int64_t)(p / width), x = (int64_t)(p % width);
        uint64_t run = 0;
        while (p + run < total && at((int64_t)((p + run) / width), (int64_t)((p + run) % width)) == last) run++;
        if (run >= 3) {
            w.put_bits(4, 0xD);
            // A run that reaches the last pixel is written as 0, not as its length.
            put_wfc_number(w, p + run == total ? 0 : run);
            p += run;
            continue;
        }
        const uint32_t v = at(y, x);
        const uint32_t up = at(y - 1, x);
        // Past the right edge, up-right wraps to the row's first pixel. With width 1 that is the
        // pixel itself, which is why the up-right code is skipped for that width.
        const uint32_t up_right = x + 1 < (int64_t)width ? at(y - 1, x + 1) : at(y, 0);
        // Left at the start of a row is the last pixel of the row before, and 0 for the very first
        // pixel.
        const uint32_t left = x ? at(y, x - 1) : (y ? at(y - 1, width - 1) : 0);
        if (v == up) {
            w.put_bits(5, 0x1E);
        } else if (v == up_right && !(width == 1)) {
            w.put_bits(4, 0xE);
        } else {
            w.put_bits(2, 0);
            for (int c = 0; c < 3; c++) {
                int d = (int)((v >> (8 * c)) & 0xFF) - (int)((left >> (8 * c)) & 0xFF);
                // Differences wrap into -128..127, so 250 - 3 = 247 becomes -9.
                if (d > 127) d -= 256;
                if (d < -128) d += 256;
                put_wfc_signed(w, d);
            }
        }
        last = v;
        p++;
    }
    return w.finish();
}
