// The GWD encoder of gwd_writer.h, written from the table that opens pictures/gwd-pic/gwd.cpp.
#include "gwd_writer.h"

// n grows until code < 2^(n+1) - 2, so width n covers codes 2^n - 2 up to 2^(n+1) - 3; e.g. code 5
// gives n = 2 and 0 1 11, code 0 gives 1 0.
void put_gwd_count(bit_writer& w, uint32_t code) {
    int n = 1;
    while (code >= (2u << n) - 2) n++;
    for (int i = 1; i < n; i++) w.put_bit(0);
    w.put_bit(1);
    w.put_bits(n, code - ((1u << n) - 2));
}

void put_gwd_run(bit_writer& w, uint32_t b, const std::vector<uint32_t>& values) {
    w.put_bits(3, b);
    put_gwd_count(w, (uint32_t)values.size() - 1);
    // Each value takes b + 1 bits, so b = 2 holds values up to 7.
    for (uint32_t v : values) w.put_bits((int)b + 1, v);
}

void put_gwd_zero_run(bit_writer& w, uint32_t count) {
    w.put_bits(3, 0);
    put_gwd_count(w, count - 1);
}

// Each pixel after the first gives a value from it and its left neighbour, both mirrored (255 - v)
// when the neighbour is 128 or more; up to 2p the values interleave, odd above p and even at or
// below, and beyond 2p the mirrored pixel is kept. E.g. 10 then 13 gives 5; 200 then 190 gives p =
// 55, c = 65, so 19. step reads one channel of interleaved BGR (3) or a plain row (1).
std::vector<uint32_t> gwd_fold(const uint8_t* pixels, uint32_t width, uint32_t step) {
    std::vector<uint32_t> v(width);
    v[0] = pixels[0];
    for (uint32_t x = 1; x < width; x++) {
        const uint32_t prev = pixels[(x - 1) * step], cur = pixels[x * step];
        const uint32_t p = prev < 128 ? prev : 255 - prev;
        const uint32_t c = prev < 128 ? cur : 255 - cur;
        if (c > 2 * p)
            v[x] = c;
        else if (c > p)
            v[x] = 2 * (c - p) - 1;
        else
            v[x] = 2 * (p - c);
    }
    return v;
}

// Between 2 and 8 bits: 5 needs 3, 255 needs 8, and 1 still gets 2.
static uint32_t bits_for(uint32_t v) {
    uint32_t n = 2;
    while (n < 8 && v >= (1u << n)) n++;
    return n;
}

// Nonzero runs keep at least 2 bits, so their b is never 0 and cannot be taken for a zero run; a
// run ends at a zero, a value of another width, or max_run.
void put_gwd_values(bit_writer& w, const std::vector<uint32_t>& values, uint32_t max_run) {
    size_t i = 0;
    while (i < values.size()) {
        size_t j = i;
        if (values[i] == 0) {
            while (j < values.size() && values[j] == 0 && j - i < max_run) j++;
            put_gwd_zero_run(w, (uint32_t)(j - i));
        } else {
            const uint32_t bits = bits_for(values[i]);
            while (j < values.size() && values[j] != 0 && bits_for(values[j]) == bits && j - i < max_run) j++;
            put_gwd_run(w, bits - 1, std::vector<uint32_t>(values.begin() + (long)i, values.begin() + (long)j));
        }
        i = j;
    }
}

// An 8-byte header: the tag, two big-endian sizes and the depth.
bytes gwd_picture(uint16_t width, uint16_t height, uint8_t depth, const bytes& stream) {
    bytes f;
    put_str(f, "GWD");
    put_u16be(f, width);
    put_u16be(f, height);
    put_u8(f, depth);
    f.insert(f.end(), stream.begin(), stream.end());
    return f;
}

bytes gwd_colour(uint16_t width, uint16_t height, const bytes& bgr) {
    bit_writer w = writer_for_bitstream();
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t c = 0; c < 3; c++) put_gwd_values(w, gwd_fold(&bgr[(size_t)y * width * 3 + c], width, 3));
    return gwd_picture(width, height, 24, w.finish());
}

bytes gwd_grey(uint16_t width, uint16_t height, const bytes& plane) {
    bit_writer w = writer_for_bitstream();
    for (uint32_t y = 0; y < height; y++) put_gwd_values(w, gwd_fold(&plane[(size_t)y * width], width, 1));
    return gwd_picture(width, height, 8, w.finish());
}

// E.g. form 1 with one record with only g1 set is 8 + 1 + 8 + 1 + 16 + 1 + 1 = 36 bytes.
bytes gwd_trailer(int form, const std::vector<gwd_record>& records, uint8_t final_byte) {
    const size_t lead = form == 2 ? 32 : 8, part = form == 2 ? 12 : 8;
    bytes t(lead, 0x77);
    for (const gwd_record& r : records) {
        put_u8(t, 1);
        t.insert(t.end(), part, 0x33);
        put_u8(t, r.g1 ? 1 : 0);
        if (r.g1) t.insert(t.end(), 16, 0x44);
        put_u8(t, r.g2 ? 1 : 0);
        if (r.g2) t.insert(t.end(), 16, 0x55);
    }
    put_u8(t, final_byte);
    return t;
}

bytes gwd_container(const bytes& colour, const bytes& alpha, const bytes& trailer) {
    bytes f;
    put_u32le(f, (uint32_t)colour.size());
    f.insert(f.end(), colour.begin(), colour.end());
    put_u8(f, alpha.empty() ? 0 : 1);
    if (!alpha.empty()) {
        put_u32le(f, (uint32_t)alpha.size());
        f.insert(f.end(), alpha.begin(), alpha.end());
    }
    f.insert(f.end(), trailer.begin(), trailer.end());
    return f;
}
