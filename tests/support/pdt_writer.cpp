/*
 * Lays out PDT picture files and the streams inside them. flagged_codes collects codes, each with
 * a one-bit flag, and packs them eight at a time behind a flag byte; the pdt10_ and pdt8_ helpers
 * turn copy and literal operands into its payloads. The *_file builders write each kind's header
 * around given data, patching size and offset fields once the body is in place. pdt5_codes emits
 * the bit codes of the "5" kind, and pdt5_encode drives it with a neighbour-based predictor and
 * move-to-front tables, one per predicted value.
 */
#include "pdt_writer.h"

void flagged_codes::add(unsigned flag, const bytes& payload) { codes_.push_back({flag, payload}); }

// The j-th code of a group has its flag at bit 7 - j. A short last group leaves the lower bits
// zero, and no codes give an empty stream.
bytes flagged_codes::finish() const {
    bytes out;
    for (size_t i = 0; i < codes_.size(); i += 8) {
        uint8_t flags = 0;
        for (size_t j = 0; j < 8 && i + j < codes_.size(); j++) flags |= (uint8_t)(codes_[i + j].flag << (7 - j));
        out.push_back(flags);
        for (size_t j = 0; j < 8 && i + j < codes_.size(); j++)
            out.insert(out.end(), codes_[i + j].payload.begin(), codes_[i + j].payload.end());
    }
    return out;
}

void pdt10_pixel(flagged_codes& c, uint8_t blue, uint8_t green, uint8_t red) { c.flag1({blue, green, red}); }
void pdt10_copy(flagged_codes& c, uint32_t n, uint32_t back) {
    // The word is little-endian, so a copy of 3 pixels from 2 back gives 0x12, 0x00.
    const uint32_t w = (back - 1) << 4 | (n - 1);
    c.flag0({(uint8_t)w, (uint8_t)(w >> 8)});
}
void pdt10_alpha(flagged_codes& c, uint8_t a) { c.flag1({a}); }
void pdt10_alpha_copy(flagged_codes& c, uint32_t n, uint32_t back) { c.flag0({(uint8_t)(n - 2), (uint8_t)(back - 1)}); }
void pdt8_byte(flagged_codes& c, uint8_t b) { c.flag0({b}); }
// The entry goes in the high nibble and n - 2 in the low one, so entry 1 and n 5 give 0x13.
void pdt8_copy(flagged_codes& c, uint32_t n, uint32_t entry) { c.flag1({(uint8_t)(entry << 4 | (n - 2))}); }

// The header is 32 bytes: "PDT10" padded to 8, then file size, width, height, x, y and the mask
// offset at 28. Size and mask offset are patched once the body is in place. Without a mask and
// without mask_at_end, the offset stays 0.
bytes pdt10_file(const pdt10_fields& s) {
    bytes f;
    put_str(f, "PDT10");
    f.resize(8, 0);
    const size_t size_at = f.size();
    put_u32le(f, 0);
    put_u32le(f, s.width);
    put_u32le(f, s.height);
    put_u32le(f, s.x);
    put_u32le(f, s.y);
    const size_t mask_at = f.size();
    put_u32le(f, 0);
    f.insert(f.end(), s.colour.begin(), s.colour.end());
    uint32_t mask_offset = 0;
    if (!s.mask.empty()) {
        mask_offset = (uint32_t)f.size();
        f.insert(f.end(), s.mask.begin(), s.mask.end());
    }
    if (s.mask_at_end) mask_offset = (uint32_t)f.size();
    const uint32_t size = (uint32_t)((int64_t)f.size() + s.size_delta);
    for (int i = 0; i < 4; i++) {
        f[size_at + i] = (uint8_t)(size >> 8 * i);
        f[mask_at + i] = (uint8_t)(mask_offset >> 8 * i);
    }
    return f;
}

bytes pdt8_file(const pdt8_fields& s) {
    bytes f;
    // The "9" header stores inclusive right and bottom corners, so x 0 and width 8 give 7.
    if (s.nine) {
        put_u8(f, '9');
        put_u16le(f, 0);
        put_u16le(f, s.x);
        put_u16le(f, s.y);
        put_u16le(f, s.x + s.width - 1);
        put_u16le(f, s.y + s.height - 1);
    } else {
        put_str(f, "PDT09");
        f.resize(8, 0);
        put_u32le(f, 0);  // file size, filled below
        put_u32le(f, s.width);
        put_u32le(f, s.height);
        put_u32le(f, s.x);
        put_u32le(f, s.y);
        put_u32le(f, s.zero_field);
    }
    for (uint32_t v : s.palette) put_u32le(f, v);
    for (uint16_t o : s.offsets) put_u16le(f, o);
    f.insert(f.end(), s.data.begin(), s.data.end());
    if (!s.nine)
        for (int i = 0; i < 4; i++) f[8 + i] = (uint8_t)(f.size() >> 8 * i);
    return f;
}

// The kinds differ only in field order. Any kind other than '8', '5' or '4' takes the
// palette-first "4" layout.
bytes pdt4_file(const pdt4_fields& s) {
    bytes f;
    auto corners = [&] {
        put_u16le(f, s.x1);
        put_u16le(f, s.y1);
        put_u16le(f, s.x2);
        put_u16le(f, s.y2);
    };
    auto palette = [&] {
        for (uint16_t v : s.palette) put_u16le(f, v);
    };
    switch (s.kind) {
    case '8':
        put_u8(f, '8');
        put_u16le(f, 0);
        corners();
        palette();
        for (uint16_t o : s.offsets) put_u16le(f, o);
        break;
    case '5':
        put_u8(f, '5');
        palette();
        corners();
        break;
    case '4':
        put_u8(f, '4');
        put_u8(f, s.escape[0]);
        put_u8(f, s.escape[1]);
        corners();
        palette();
        break;
    default:
        put_u8(f, '4');
        palette();
        put_u8(f, s.escape[0]);
        put_u8(f, s.escape[1]);
        corners();
    }
    f.insert(f.end(), s.data.begin(), s.data.end());
    return f;
}

// For example, left 8 and right 1 give 0x02 | 0x40 = 0x42.
uint8_t pdt8_interleave(uint8_t left, uint8_t right) {
    uint8_t f = 0;
    for (int b = 0; b < 4; b++) {
        // Bit 3 of a pixel goes lowest: left bit 3 at 1, bit 2 at 3, bit 1 at 5, bit 0 at 7.
        f |= (uint8_t)((left >> (3 - b) & 1) << (2 * b + 1));
        f |= (uint8_t)((right >> (3 - b) & 1) << (2 * b));
    }
    return f;
}

void pdt5_codes::index(uint32_t i) {
    w_.put_bit(0);
    for (uint32_t j = 0; j < i; j++) w_.put_bit(0);
    w_.put_bit(1);
}
void pdt5_codes::predicted() {
    w_.put_bit(1);
    w_.put_bit(0);
}
void pdt5_codes::pairs(uint32_t n) {
    w_.put_bit(1);
    w_.put_bit(1);
    w_.put_bit(0);
    count(n);
}
void pdt5_codes::fill(uint32_t n) {
    w_.put_bit(1);
    w_.put_bit(1);
    w_.put_bit(1);
    count(n);
}
void pdt5_codes::raw_bits(const std::vector<unsigned>& bits) {
    for (unsigned b : bits) w_.put_bit(b);
}
// 0: a 1 bit. Otherwise the smallest k >= 1 whose range 2^k - 1 .. 2^k - 1 + 2^(k+1) - 1 holds n: k zero bits,
// a 1 bit, and n - (2^k - 1) in k + 1 bits, highest first.
void pdt5_codes::count(uint32_t n) {
    if (n == 0) {
        w_.put_bit(1);
        return;
    }
    // For n = 5, k = 1 covers 1..4 and fails, while k = 2 covers 3..10, so the code is 0, 0, 1 and
    // then 2 in three bits.
    uint32_t k = 1;
    while (n - ((1u << k) - 1) >= (2u << k)) k++;
    for (uint32_t j = 0; j < k; j++) w_.put_bit(0);
    w_.put_bit(1);
    w_.put_bits((int)k + 1, n - ((1u << k) - 1));
}

// Neighbours above the picture or off its left or right edge read 0. A pixel is predicted from the
// one up-right (a) when it equals the one two rows up and two right (b) or the one two rows up
// (cc). Otherwise it is predicted from the one up-left (d) when d equals cc or the one two up and
// two left (e), and otherwise from cc. Each predicted value keeps its own table, starting in order
// 0..15.
bytes pdt5_encode(const bytes& pixels, uint32_t width, uint32_t height) {
    pdt5_codes c;
    uint8_t table[16][16];
    for (int m = 0; m < 16; m++)
        for (int j = 0; j < 16; j++) table[m][j] = (uint8_t)j;
    auto at = [&](int64_t x, int64_t y) -> uint8_t {
        return y < 0 || x < 0 || x >= (int64_t)width ? 0 : pixels[(size_t)y * width + (size_t)x];
    };
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t a = at(x + 1, (int64_t)y - 1), b = at(x + 2, (int64_t)y - 2), cc = at(x, (int64_t)y - 2),
                          d = at((int64_t)x - 1, (int64_t)y - 1), e = at((int64_t)x - 2, (int64_t)y - 2);
            const uint8_t prediction = (a == b || a == cc) ? a : (d == cc || d == e) ? d : cc;
            const uint8_t v = pixels[(size_t)y * width + x];
            if (v == prediction) {
                c.predicted();
                continue;
            }
            uint8_t* t = table[prediction];
            // The table holds each of 0..15 once, so a pixel value in that range is found. Its
            // index is coded, and the value moves to the front, shifting the entries before it
            // down one.
            uint32_t i = 0;
            while (t[i] != v) i++;
            c.index(i);
            for (uint32_t j = i; j > 0; j--) t[j] = t[j - 1];
            t[0] = v;
        }
    return c.finish();
}
