// HGS test files.
#include "hgs_writer.h"

#include <cstring>

// The header runs: HG 0x01, the text and a zero byte, 0x5A, four u16le fields, the 16 palette
// words, a fixed u32, then skip as u16le and that many 0xEE bytes before the stream.
bytes hgs_file(const hgs_fields& f, const bytes& stream) {
    bytes out = {'H', 'G', 0x01};
    out.insert(out.end(), f.text.begin(), f.text.end());
    out.push_back(0);
    out.push_back(0x5A);
    put_u16le(out, f.x8);
    put_u16le(out, f.y);
    put_u16le(out, f.w8);
    put_u16le(out, f.height);
    for (uint16_t w : f.palette) put_u16le(out, w);
    put_u32le(out, 0xDEADBEEF);
    put_u16le(out, f.skip);
    out.resize(out.size() + f.skip, 0xEE);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// Table t starts as the rotation t, t + 1, ..., 15, 0, ..., t - 1.
hgs_stream::hgs_stream() {
    for (uint32_t t = 0; t < 16; t++)
        for (uint32_t j = 0; j < 16; j++) tables_[t][j] = (uint8_t)((t + j) % 16);
}

void hgs_stream::start_column() { memset(context_, 0, sizeof context_); }

void hgs_stream::literal(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
    bits_.put_bit(0);
    const uint8_t p[4] = {p0, p1, p2, p3};
    // Each pixel is coded through the table of the previous value at its position: k zero bits
    // then a one, the one dropped at k = 15 since no later position remains; the value then moves
    // to the front. E.g. context 0 and a pixel of 2 in a fresh table write 001.
    for (int i = 0; i < 4; i++) {
        uint8_t* t = tables_[context_[i]];
        uint32_t k = 0;
        while (t[k] != p[i]) k++;
        for (uint32_t z = 0; z < k; z++) bits_.put_bit(0);
        if (k < 15) bits_.put_bit(1);
        memmove(t + 1, t, k);
        t[0] = p[i];
        context_[i] = p[i];
    }
}

void put_hgs_length(bit_writer& w, uint32_t length) {
    if (length == 2) {
        w.put_bit(1);
        return;
    }
    uint32_t n = 1;
    while ((1u << (n + 1)) + 1 <= length) n++;
    for (uint32_t i = 0; i < n; i++) w.put_bit(0);
    w.put_bit(1);
    w.put_bits((int)n, length - (1u << n) - 1);
}

void hgs_stream::copy(uint32_t length, uint32_t columns_left, int sign, int row_code, const uint8_t last[4]) {
    bits_.put_bit(1);
    put_hgs_length(bits_, length);
    if (columns_left == 0) {
        bits_.put_bit(0);
    } else {
        bits_.put_bit(1);
        bits_.put_bit(columns_left == 2);
        bits_.put_bit(sign > 0);
    }
    static const char* const rows[5] = {"0", "10", "110", "1110", "1111"};
    for (const char* b = rows[row_code]; *b; b++) bits_.put_bit(*b == '1');
    // Only the contexts move to the copied row; the tables are untouched.
    memcpy(context_, last, 4);
}

bytes hgs_encode(const bytes& pixels, uint32_t width, uint32_t height) {
    hgs_stream s;
    auto px = [&](uint32_t column, uint32_t y) { return &pixels[(size_t)y * width + 4 * column]; };
    for (uint32_t i = 0; i < width / 4; i++) {
        s.start_column();
        uint32_t y = 0;
        while (y < height) {
            uint32_t n = 0;
            while (i > 0 && y + n < height && memcmp(px(i, y + n), px(i - 1, y + n), 4) == 0) n++;
            if (n >= 2) {
                s.copy(n, 1, 1, 0, px(i, y + n - 1));
                y += n;
            } else {
                const uint8_t* p = px(i, y++);
                s.literal(p[0], p[1], p[2], p[3]);
            }
        }
    }
    return s.finish();
}
