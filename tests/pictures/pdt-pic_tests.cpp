// PDT pictures through the built pdt-pic: every kind with its exact pixels and palette, the PDT10 mask and its
// key colour, copies past a row's end in narrow pictures, the header refusals, the end of the data, and a
// truncation and byte-flip sweep of each kind.
#include <algorithm>
#include <cstring>

#include "picture_harness.h"
#include "pdt_writer.h"

namespace {

struct bgr {
    uint8_t b, g, r;
};

// What the PDT10 colour codes mean: one pixel stream whose copies read zeros before its start.
struct pdt10_model {
    flagged_codes codes;
    std::vector<bgr> pixels;
    void pixel(uint8_t b, uint8_t g, uint8_t r) {
        pdt10_pixel(codes, b, g, r);
        pixels.push_back({b, g, r});
    }
    void copy(uint32_t n, uint32_t back) {
        pdt10_copy(codes, n, back);
        for (uint32_t i = 0; i < n; i++) {
            const int64_t from = (int64_t)pixels.size() - back;
            pixels.push_back(from < 0 ? bgr{0, 0, 0} : pixels[(size_t)from]);
        }
    }
    bytes rows(uint32_t width, uint32_t height) const {
        bytes out;
        for (size_t i = 0; i < (size_t)width * height; i++) {
            out.push_back(pixels[i].b);
            out.push_back(pixels[i].g);
            out.push_back(pixels[i].r);
        }
        return out;
    }
};

// The same for the byte codes of PDT09, "9" and "8".
struct byte_model {
    flagged_codes codes;
    bytes out;
    std::vector<uint16_t> offsets;
    void literal(uint8_t b) {
        pdt8_byte(codes, b);
        out.push_back(b);
    }
    void copy(uint32_t n, uint32_t entry) {
        pdt8_copy(codes, n, entry);
        for (uint32_t i = 0; i < n; i++) {
            const int64_t from = (int64_t)out.size() - offsets[entry];
            out.push_back(from < 0 ? 0 : out[(size_t)from]);
        }
    }
};

expected_picture expected(int32_t left, int32_t top, uint32_t width, uint32_t height, uint16_t bit_count) {
    expected_picture e;
    e.left = left;
    e.top = top;
    e.width = (int32_t)width;
    e.height = (int32_t)height;
    e.bit_count = bit_count;
    return e;
}

std::vector<RGBQUAD> palette16(const std::vector<uint16_t>& words) {
    std::vector<RGBQUAD> q;
    for (uint16_t w : words) q.push_back(RGBQUAD{(uint8_t)((w & 15) * 17), (uint8_t)((w >> 8 & 15) * 17), (uint8_t)((w >> 4 & 15) * 17), 0});
    return q;
}

std::vector<uint16_t> words16() {
    std::vector<uint16_t> w;
    for (uint32_t i = 0; i < 16; i++) w.push_back(pdt_word(i, 15 - i, i * 7 & 15));
    return w;
}

TEST(pdt, pdt10_copies_pass_row_ends_in_narrow_pictures) {
    plugin_runner p("pdt-pic");
    for (uint32_t width = 1; width <= 15; width++) {
        SCOPED_TRACE(width);
        const uint32_t height = 5;
        pdt10_model m;
        m.copy(16, 4096);  // all from the zero history
        m.pixel(10, 20, 30);
        m.pixel(40, 50, 60);
        while (m.pixels.size() < (size_t)width * height) m.copy(16, 2);
        pdt10_fields s;
        s.width = width;
        s.height = height;
        s.x = 7;
        s.y = 3;
        s.colour = m.codes.finish();
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(pdt10_file(s), &pic), ERR_OK);
        expected_picture e = expected(7, 3, width, height, 24);
        e.pixels = m.rows(width, height);
        expect_picture(pic, e);
    }
}

// Past the end of the data a PDT10 flag byte and its words read as zeros: literals of black, then copies of one
// pixel from one back (of two alpha bytes from one back in the mask), so the last unit fills the picture.
struct pdt10_ending_case {
    const char* what;
    uint32_t width, height;
    bytes colour, mask;
    std::vector<bgr> pixels;  // the first pixels as the host gets them; the last of them fills the rest
    bool keyed;               // with a mask: black is the key colour
};

TEST(pdt, pdt10_data_ending_early_repeat_the_last_pixel) {
    plugin_runner p("pdt-pic");
    const std::vector<pdt10_ending_case> cases = {
        {"two literals, then zero flags", 4, 3, {0xC0, 1, 2, 3, 4, 5, 6}, {}, {{1, 2, 3}, {4, 5, 6}}, false},
        {"a literal flag past the end reads black, many rows after it",
         5, 40, {0xE0, 1, 2, 3, 9}, {}, {{1, 2, 3}, {9, 0, 0}, {0, 0, 0}}, false},
        {"the data end with a row and a flag byte", 4, 5, {0xFF, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8}, {},
         {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}}, false},
        {"no pixel at all: the zero history", 3, 5, {0x00}, {}, {{0, 0, 0}}, false},
        // Every colour is a literal; the mask ends after three bytes (255, 0, 128) and its last repeats. Black is
        // free, so it is the key: alpha 0 gives black, 128 halves each byte (rounding down).
        {"the mask's last byte repeats", 4, 3,
         {0xFF, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220,
          230, 240, 0xF0, 11, 21, 31, 41, 51, 61, 71, 81, 91, 101, 111, 121},
         {0xE0, 255, 0, 128},
         {{10, 20, 30}, {0, 0, 0}, {35, 40, 45}, {50, 55, 60}, {65, 70, 75}, {80, 85, 90}, {95, 100, 105},
          {110, 115, 120}, {5, 10, 15}, {20, 25, 30}, {35, 40, 45}, {50, 55, 60}},
         true},
    };
    for (const pdt10_ending_case& c : cases) {
        SCOPED_TRACE(c.what);
        pdt10_fields s;
        s.width = c.width;
        s.height = c.height;
        s.colour = c.colour;
        s.mask = c.mask;
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(pdt10_file(s), &pic), ERR_OK);
        expected_picture e = expected(0, 0, c.width, c.height, 24);
        if (c.keyed) e.transparent[3] = 0;
        for (size_t i = 0; i < (size_t)c.width * c.height; i++) {
            const bgr q = c.pixels[std::min(i, c.pixels.size() - 1)];
            e.pixels.insert(e.pixels.end(), {q.b, q.g, q.r});
        }
        expect_picture(pic, e);
    }
}

// A 4 x 2 picture with the given colours and alpha bytes; the key and the composed pixels are compared.
struct masked_case {
    const char* what;
    std::vector<bgr> colours;
    bool zero_history_copy;  // the first pixel comes from a copy of the zero history
    bytes alpha;
    bgr key;
    std::vector<bgr> composed;
};

TEST(pdt, pdt10_mask_composes_with_the_first_free_key) {
    plugin_runner p("pdt-pic");
    const bytes opaque(8, 255);
    const std::vector<masked_case> cases = {
        {"no grey in use: black (alpha 16 blends to black, which moves off the key)", {{9, 8, 7}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {9, 8, 7}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
         false, {0, 15, 16, 128, 254, 255, 255, 255}, {0, 0, 0},
         {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {3, 4, 4}, {8, 7, 6}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        {"literal black: the next grey", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {200, 100, 50}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         false, {255, 255, 255, 255, 0, 255, 255, 255}, {4, 4, 4},
         {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"black from the zero history is in use", {{0, 0, 0}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}},
         true, {255, 8, 255, 255, 255, 255, 255, 255}, {1, 1, 1},
         {{0, 0, 0}, {1, 1, 1}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}}},
        // 2 x 255 / 255 = 2, 2 x 128 / 255 = 1: the blend meets the key (1, 1, 1) and its blue rises.
        {"a blend equal to the key moves off it", {{0, 0, 0}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}},
         false, {255, 128, 255, 255, 255, 255, 255, 255}, {1, 1, 1},
         {{0, 0, 0}, {2, 1, 1}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}}},
    };
    for (const masked_case& c : cases) {
        SCOPED_TRACE(c.what);
        pdt10_model m;
        size_t first = 0;
        if (c.zero_history_copy) {
            m.copy(1, 1);
            first = 1;
        }
        for (size_t i = first; i < c.colours.size(); i++) m.pixel(c.colours[i].b, c.colours[i].g, c.colours[i].r);
        flagged_codes mask;
        for (uint8_t a : c.alpha) pdt10_alpha(mask, a);
        pdt10_fields s;
        s.width = 4;
        s.height = 2;
        s.colour = m.codes.finish();
        s.mask = mask.finish();
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(pdt10_file(s), &pic), ERR_OK);
        expected_picture e = expected(0, 0, 4, 2, 24);
        e.transparent[0] = c.key.b;
        e.transparent[1] = c.key.g;
        e.transparent[2] = c.key.r;
        e.transparent[3] = 0;
        for (const bgr& q : c.composed) e.pixels.insert(e.pixels.end(), {q.b, q.g, q.r});
        expect_picture(pic, e);
    }
}

TEST(pdt, pdt10_key_search_falls_back_to_the_colour_tables) {
    plugin_runner p("pdt-pic");
    // Every grey in use: the key is the first colour of 6 bits a channel not seen, blue 4.
    {
        pdt10_model m;
        for (uint32_t v = 0; v < 256; v++) m.pixel((uint8_t)v, (uint8_t)v, (uint8_t)v);
        flagged_codes mask;
        pdt10_alpha(mask, 0);
        pdt10_alpha_copy(mask, 255, 1);  // alpha 0 for every pixel
        pdt10_fields s;
        s.width = 16;
        s.height = 16;
        s.colour = m.codes.finish();
        s.mask = mask.finish();
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(pdt10_file(s), &pic), ERR_OK);
        expected_picture e = expected(0, 0, 16, 16, 24);
        e.transparent[0] = 4;
        e.transparent[3] = 0;
        for (int i = 0; i < 256; i++) e.pixels.insert(e.pixels.end(), {4, 0, 0});
        expect_picture(pic, e);
    }
    // Every grey and every class of 6 bits a channel in use: the first 24-bit colour no pixel has, blue 1.
    {
        pdt10_model m;
        for (uint32_t i = 0; i < 262144; i++) m.pixel((uint8_t)((i & 63) << 2), (uint8_t)((i >> 6 & 63) << 2), (uint8_t)((i >> 12) << 2));
        for (uint32_t v = 0; v < 256; v++) m.pixel((uint8_t)v, (uint8_t)v, (uint8_t)v);
        while (m.pixels.size() < 512 * 513) m.pixel(255, 255, 255);
        flagged_codes mask;
        pdt10_alpha(mask, 255);
        for (uint32_t n = 1; n < 512 * 513; n += 257) pdt10_alpha_copy(mask, 257, 1);
        pdt10_fields s;
        s.width = 512;
        s.height = 513;
        s.colour = m.codes.finish();
        s.mask = mask.finish();
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(pdt10_file(s), &pic), ERR_OK);
        expected_picture e = expected(0, 0, 512, 513, 24);
        e.transparent[0] = 1;
        e.transparent[3] = 0;
        e.pixels = m.rows(512, 513);
        expect_picture(pic, e);
    }
}

TEST(pdt, pdt09_and_nine_share_the_byte_code_and_its_transparent_entries) {
    plugin_runner p("pdt-pic");
    for (bool nine : {false, true}) {
        for (uint32_t width : {1u, 3u, 15u, 16u}) {
            SCOPED_TRACE(std::to_string(nine) + " " + std::to_string(width));
            pdt8_fields s;
            s.nine = nine;
            s.x = 5;
            s.y = 6;
            s.width = width;
            s.height = 6;
            for (uint32_t i = 0; i < 256; i++) s.palette[i] = i * 0x010203u & 0xFFFFFF;
            s.palette[7] = 0x1000000;  // the transparent index
            s.palette[9] = 0x1000000;  // shown as entry 7
            for (uint32_t i = 0; i < 16; i++) s.offsets[i] = (uint16_t)(i % 4 * width + 1 > 4 * width ? 4 * width : i % 4 * width + 1);
            byte_model m;
            m.offsets = s.offsets;
            m.copy(17, 3);      // from the zero history
            m.literal(9);
            m.literal(7);
            m.literal(200);
            while (m.out.size() < (size_t)width * 6) {
                m.copy(17, 0);  // one back, past the row's end
                m.literal((uint8_t)m.out.size());
            }
            s.data = m.codes.finish();
            vmx::picture pic;
            ASSERT_EQ(p.get_picture(pdt8_file(s), &pic), ERR_OK);
            expected_picture e = expected(5, 6, width, 6, 8);
            e.transparent[0] = 7;
            e.transparent[3] = 0;
            for (uint32_t v : s.palette) e.palette.push_back(RGBQUAD{(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), 0});
            for (size_t i = 0; i < (size_t)width * 6; i++) e.pixels.push_back(m.out[i] == 9 ? 7 : m.out[i]);
            expect_picture(pic, e);
        }
    }
}

TEST(pdt, eight_kind_interleaves_its_pixel_bits) {
    plugin_runner p("pdt-pic");
    for (uint16_t columns : {1, 2, 3}) {
        SCOPED_TRACE(columns);
        const uint32_t width = 8u * columns, row = width / 2, height = 4;
        pdt4_fields s;
        s.kind = '8';
        s.x1 = 2;
        s.x2 = (uint16_t)(2 + columns);
        s.y1 = 10;
        s.y2 = 10 + height - 1;
        s.palette = words16();
        for (uint32_t i = 0; i < 16; i++) s.offsets[i] = (uint16_t)(i % 2 == 0 ? 1 : 2 * width);
        byte_model m;
        m.offsets = s.offsets;
        m.copy(17, 1);  // four rows back: zero history
        m.literal(pdt8_interleave(5, 10));
        while (m.out.size() < (size_t)row * height) {
            m.copy(17, 0);
            m.literal(pdt8_interleave((uint8_t)(m.out.size() & 15), 3));
        }
        s.data = m.codes.finish();
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(pdt4_file(s), &pic), ERR_OK);
        expected_picture e = expected(16, 10, width, height, 4);
        e.palette = palette16(s.palette);
        for (size_t i = 0; i < (size_t)row * height; i++) {
            uint8_t left = 0, right = 0;
            for (uint8_t l = 0; l < 16; l++)
                for (uint8_t r = 0; r < 16; r++)
                    if (pdt8_interleave(l, r) == m.out[i]) left = l, right = r;
            e.pixels.push_back(left);
            e.pixels.push_back(right);
        }
        expect_picture(pic, e);
    }
}

bytes four_bit_pixels(uint32_t width, uint32_t height, uint32_t seed) { return pattern_indices(width, height, 16, seed); }

TEST(pdt, five_kind_round_trips_predictions_and_move_to_front_indices) {
    plugin_runner p("pdt-pic");
    pdt4_fields s;
    s.kind = '5';
    s.x1 = 3;
    s.x2 = 6;  // 32 pixels
    s.y1 = 20;
    s.y2 = 31;
    s.palette = words16();
    for (uint16_t& w : s.palette) w &= 0x0FFF;
    const bytes pixels = four_bit_pixels(32, 12, 3);
    s.data = pdt5_encode(pixels, 32, 12);
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(pdt4_file(s), &pic), ERR_OK);
    expected_picture e = expected(24, 20, 32, 12, 4);
    e.palette = palette16(s.palette);
    e.pixels = pixels;
    expect_picture(pic, e);
}

TEST(pdt, five_kind_runs_past_a_row_end_feed_the_next_rows) {
    plugin_runner p("pdt-pic");
    pdt4_fields s;
    s.kind = '5';
    s.x2 = 0;  // 8 pixels
    s.y2 = 2;  // 3 rows
    // Row 0: every prediction is 0 (zero lines); index 1 of table 0 is 1, then 2 (after 1 moved to the front).
    // Pixels 1 and 2, then pairs: 1 2 1 2 1 2 1 2 ... 4 pairs more run to x = 10, two pixels past the row.
    pdt5_codes c;
    c.index(1);
    c.index(2);
    c.pairs(3);  // 4 pairs: x 2..9
    // Row 1: its predictions see a zero line two rows up, so they are all 0; a fill of 8 pixels of 2.
    c.fill(6);
    // Row 2: all predicted.
    for (int i = 0; i < 8; i++) c.predicted();
    s.data = c.finish();
    // Row 2 predictions by hand: up1 = row 1 (all 2; x 8, 9 zero), up2 = row 0 (1 2 1 2 1 2 1 2, x 8 = 1, 9 = 2).
    // x 0: A = up1[1] = 2, B = up2[2] = 1, C = up2[0] = 1; D = up1[-1] = 0 = E = up2[-2]: D = 0.
    // x 1..6: A = 2 where up2[x + 2] is 2, else D = 2 where C is 2, else C = 1.
    // x 7: A = up1[8] = 0, B = up2[9] = 2 (the run past row 0's end), C = up2[7] = 2; D = up1[6] = 2 = C: 2.
    // Without the pixels past the row, B would be 0 = A and the pixel 0.
    const bytes want = {1, 2, 1, 2, 1, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 2, 1, 2, 1, 2, 1, 2};
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(pdt4_file(s), &pic), ERR_OK);
    expected_picture e = expected(0, 0, 8, 3, 4);
    e.palette = palette16(s.palette);
    e.pixels = want;
    expect_picture(pic, e);
}

// A "5" picture of 16 x 2 pixels, its data still to be given.
pdt4_fields five_kind_16x2() {
    pdt4_fields s;
    s.kind = '5';
    s.x2 = 1;
    s.y2 = 1;
    return s;
}

TEST(pdt, five_kind_codes_outside_a_line_are_corrupt_and_an_early_end_delivers) {
    plugin_runner p("pdt-pic");
    pdt4_fields s = five_kind_16x2();
    struct row {
        const char* what;
        std::vector<unsigned> bits;
        ERRCODE want;
    };
    std::vector<unsigned> index16 = {0};
    index16.insert(index16.end(), 16, 0);
    index16.push_back(1);
    // 1, 1, 1 and ten 0 bits: a count of 2^10 - 1 or more.
    std::vector<unsigned> long_count = {1, 1, 1};
    long_count.insert(long_count.end(), 10, 0);
    long_count.push_back(1);
    long_count.insert(long_count.end(), 11, 0);
    // k = 9: 511 + N with N = 134 in ten bits is 645, one past the line.
    std::vector<unsigned> count645 = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0};
    const std::vector<row> rows = {
        {"a move-to-front index of 16", index16, ERR_CORRUPT},
        {"a count of ten 0 bits", long_count, ERR_CORRUPT},
        {"a count of 645", count645, ERR_CORRUPT},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pdt5_codes c;
        c.raw_bits(r.bits);
        s.data = c.finish();
        s.data.resize(64, 0xFF);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(pdt4_file(s), &pic), r.want);
    }
    // A count of 644 is a run to the end of the line; the picture is delivered. Zero bits at the end of the data:
    // the picture stops there with the rest 0.
    {
        pdt5_codes c;
        c.index(3);
        c.fill(644);
        s.data = c.finish();
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(pdt4_file(s), &pic), ERR_OK);
        expected_picture e = expected(0, 0, 16, 2, 4);
        e.palette = palette16(s.palette);
        e.pixels = bytes(16, 3);
        e.pixels.resize(32, 0);
        expect_picture(pic, e);
    }
    {
        pdt5_codes c;
        c.index(5);
        c.index(6);
        c.raw_bits({0, 0, 0});
        s.data = c.finish();
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(pdt4_file(s), &pic), ERR_OK);
        expected_picture e = expected(0, 0, 16, 2, 4);
        e.palette = palette16(s.palette);
        e.pixels = {5, 6};
        e.pixels.resize(32, 0);
        expect_picture(pic, e);
    }
}

TEST(pdt, five_kind_a_code_that_ends_with_the_data_counts_and_one_the_data_cuts_ends_the_picture) {
    plugin_runner p("pdt-pic");
    pdt4_fields s = five_kind_16x2();
    const std::vector<unsigned> predicted = {1, 0};
    const std::vector<unsigned> index1 = {0, 0, 1};
    const std::vector<unsigned> fill = {1, 1, 1};
    struct row {
        const char* what;
        std::vector<std::vector<unsigned>> parts;  // whole bytes of data together
        ERRCODE want;
        bytes first_row;  // ERR_OK: the first row's pixels; the rest of the picture is 0
    };
    const std::vector<row> rows = {
        {"an index's sixteenth 0 bit is the data's last",
         {predicted, predicted, index1, {0}, std::vector<unsigned>(16, 0)}, ERR_CORRUPT, {}},
        {"an index cut after fifteen 0 bits",
         {predicted, predicted, predicted, predicted, {0}, std::vector<unsigned>(15, 0)}, ERR_OK, {}},
        {"a count's tenth 0 bit is the data's last", {index1, fill, std::vector<unsigned>(10, 0)}, ERR_CORRUPT, {}},
        {"a count cut after nine 0 bits", {predicted, predicted, fill, std::vector<unsigned>(9, 0)}, ERR_OK, {}},
        // k = 2, N = 5: a fill of 3 + 5 + 2 = 10 pixels of the last one, its last bit the data's last.
        {"a count whose last bit is the data's last", {predicted, predicted, index1, fill, {0, 0, 1, 1, 0, 1}}, ERR_OK,
         {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"a count cut inside its value", {predicted, predicted, predicted, predicted, fill, {0, 0, 1, 1, 0}}, ERR_OK,
         {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pdt5_codes c;
        size_t bits = 0;
        for (const auto& part : r.parts) {
            c.raw_bits(part);
            bits += part.size();
        }
        ASSERT_EQ(bits % 8, 0u);
        s.data = c.finish();
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(pdt4_file(s), &pic), r.want);
        if (r.want != ERR_OK) continue;
        expected_picture e = expected(0, 0, 16, 2, 4);
        e.palette = palette16(s.palette);
        e.pixels = r.first_row;
        e.pixels.resize(32, 0);
        expect_picture(pic, e);
    }
}

// Four planes of 8 x height pixels (one column) from the plane bytes of each row.
bytes combine_planes(const std::vector<bytes>& planes, uint32_t columns, uint32_t height) {
    bytes pixels;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t c = 0; c < columns; c++)
            for (int bit = 7; bit >= 0; bit--) {
                uint8_t v = 0;
                for (int pl = 0; pl < 4; pl++) v |= (uint8_t)((planes[pl][(size_t)y * columns + c] >> bit & 1) << pl);
                pixels.push_back(v);
            }
    return pixels;
}

TEST(pdt, four_kinds_decode_escape_runs_in_both_layouts) {
    plugin_runner p("pdt-pic");
    for (char kind : {'4', 'P'}) {
        SCOPED_TRACE(kind);
        pdt4_fields s;
        s.kind = kind;
        s.x1 = 1;
        s.x2 = 2;  // two columns, 16 pixels
        s.y1 = 4;
        s.y2 = 7;  // 4 lines
        s.palette = words16();
        s.escape[0] = 0xE0;
        s.escape[1] = 0xE1;
        if (kind == 'P') s.palette[0] = 0x1234;  // a first byte that is no escape of its own: 0x34 0x12 ...
        const bool first = kind == '4';
        std::vector<bytes> planes(4, bytes(8, 0));
        bytes d;
        for (int pl = 0; pl < 4; pl++) {
            // Column 0: a pair run of 2 (rows 0-3) with one pair too many, dropped at the column's end.
            const uint8_t o = (uint8_t)(0x81 + pl), r = (uint8_t)(0x18 << (pl % 2));
            if (first)
                d.insert(d.end(), {0xE0, o, r, 3});
            else
                d.insert(d.end(), {0xE0, 3, o, r});
            // Column 1: a count of 0 writes nothing, a literal pair, a fill pair.
            if (first)
                d.insert(d.end(), {0xE1, 0x55, 0});
            else
                d.insert(d.end(), {0xE1, 0, 0x55});
            d.insert(d.end(), {(uint8_t)(0x10 * pl + 1), 0x42});
            if (first)
                d.insert(d.end(), {0xE1, (uint8_t)(0xF0 >> pl), 1});
            else
                d.insert(d.end(), {0xE1, 1, (uint8_t)(0xF0 >> pl)});
            for (uint32_t y = 0; y < 4; y++) planes[pl][y * 2] = y % 2 == 0 ? o : r;
            planes[pl][1] = (uint8_t)(0x10 * pl + 1);
            planes[pl][3] = 0x42;
            planes[pl][5] = planes[pl][7] = (uint8_t)(0xF0 >> pl);
        }
        s.data = d;
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(pdt4_file(s), &pic), ERR_OK);
        expected_picture e = expected(8, 4, 16, 4, 4);
        e.palette = palette16(s.palette);
        e.pixels = combine_planes(planes, 2, 4);
        expect_picture(pic, e);
    }
}

TEST(pdt, four_kind_heights_round_up_and_the_first_layout_wins) {
    plugin_runner p("pdt-pic");
    for (uint16_t y2 : {5, 7}) {
        pdt4_fields s;
        s.kind = '4';
        s.y1 = 5;
        s.y2 = y2;
        s.data = {0xFE, 0, 0, 0};
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(pdt4_file(s), &pic), ERR_OK);
        EXPECT_EQ(pic.info()->header.biHeight, y2 == 5 ? 2 : 4);
    }
    // Palette first, but its bytes also read as escapes 0, 0, corners (0, 0)-(0, 1) and a palette in range:
    // decoded as the escapes-first kind, with the escape 0 at the end of the data stopping the picture.
    pdt4_fields s;
    s.kind = 'P';
    s.palette = std::vector<uint16_t>(16, 0);
    s.palette[4] = 1;  // y2 = 1 in the first layout
    s.escape[0] = 0x03;
    s.escape[1] = 0x04;
    s.data = {0x00};
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(pdt4_file(s), &pic), ERR_OK);
    expected_picture e = expected(0, 0, 8, 2, 4);
    // The first layout's palette starts at byte 11 of this file: words 5.. of the written palette, then the
    // escapes and corners of the second layout.
    bytes file = pdt4_file(s);
    std::vector<uint16_t> words;
    for (int i = 0; i < 16; i++) words.push_back((uint16_t)(file[11 + 2 * i] | file[12 + 2 * i] << 8));
    e.palette = palette16(words);
    e.pixels = bytes(16, 0);
    expect_picture(pic, e);
}

TEST(pdt, header_rules_refuse_the_file) {
    plugin_runner p("pdt-pic");
    pdt10_fields ten;
    ten.width = 2;
    ten.height = 1;
    ten.colour = {0xC0, 1, 2, 3, 4, 5, 6};
    pdt8_fields nine;
    nine.nine = true;
    nine.width = 2;
    nine.height = 1;
    nine.data = {0};
    struct row {
        const char* what;
        bytes file;
    };
    std::vector<row> rows;
    {
        pdt10_fields s = ten;
        s.size_delta = 1;
        rows.push_back({"PDT10 size field one more", pdt10_file(s)});
        s.size_delta = -1;
        rows.push_back({"PDT10 size field one less", pdt10_file(s)});
        s = ten;
        s.mask_at_end = true;
        rows.push_back({"PDT10 mask offset at the file size", pdt10_file(s)});
        s = ten;
        s.x = 0x7FFE;
        rows.push_back({"PDT10 past the right edge", pdt10_file(s)});
        s = ten;
        s.height = 0;
        rows.push_back({"PDT10 height 0", pdt10_file(s)});
    }
    {
        pdt8_fields s = nine;
        s.palette[3] = 0x1000001;
        rows.push_back({"palette entry above 0x1000000", pdt8_file(s)});
        s = nine;
        s.offsets[15] = 0;
        rows.push_back({"offset 0", pdt8_file(s)});
        s.offsets[15] = 9;
        rows.push_back({"offset above 4 x width", pdt8_file(s)});
        s = nine;
        s.nine = false;
        s.zero_field = 1;
        rows.push_back({"PDT09 field at 28 not 0", pdt8_file(s)});
        s = nine;
        s.x = 639;
        rows.push_back({"9 past the right edge", pdt8_file(s)});
    }
    {
        pdt4_fields s;
        s.kind = '8';
        s.x1 = 0;
        s.x2 = 0;
        s.data = {0};
        rows.push_back({"8 of no columns", pdt4_file(s)});
        s.x2 = 1;
        s.palette[4] = 0x2000;
        rows.push_back({"8 palette word above 0x1FFF", pdt4_file(s)});
        s = pdt4_fields();
        s.kind = '5';
        s.palette[0] = 0x1000;
        s.data = {0};
        rows.push_back({"5 palette word above 0x0FFF", pdt4_file(s)});
        s = pdt4_fields();
        s.kind = '4';
        s.y1 = 399;
        s.y2 = 399;
        s.data = {0};
        rows.push_back({"4 rounded height past line 400", pdt4_file(s)});
        s = pdt4_fields();
        s.kind = '4';
        s.data = {};
        rows.push_back({"4 without data", pdt4_file(s)});
    }
    rows.push_back({"PDT11", bytes{'P', 'D', 'T', '1', '1', 0, 0, 0}});
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(p.is_supported(r.file), ERR_NOT_SUPPORTED);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(r.file, &pic), ERR_NOT_SUPPORTED);
    }
}

TEST(pdt, cancelling_frees_the_picture) {
    plugin_runner p("pdt-pic");
    pdt4_fields s;
    s.kind = '5';
    s.x2 = 3;
    s.y2 = 39;
    s.data = pdt5_encode(four_bit_pixels(32, 40, 2), 32, 40);
    progress_recorder host(16);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(pdt4_file(s), &pic, test_host().cb()), ERR_CANCELLED);
}

TEST(pdt, truncated_or_damaged_files_give_a_result) {
    plugin_runner p("pdt-pic");
    damage_sweep how;
    how.allowed = {ERR_NOT_SUPPORTED, ERR_CORRUPT};
    {
        pdt10_model m;
        for (int i = 0; i < 6; i++) m.pixel((uint8_t)i, 7, 9);
        m.copy(6, 5);
        flagged_codes mask;
        pdt10_alpha(mask, 40);
        pdt10_alpha_copy(mask, 3, 1);
        pdt10_fields s;
        s.width = 3;
        s.height = 4;
        s.colour = m.codes.finish();
        s.mask = mask.finish();
        sweep_damaged_inputs(p, pdt10_file(s), how);
    }
    {
        pdt8_fields s;
        s.width = 3;
        s.height = 3;
        s.offsets = std::vector<uint16_t>(16, 3);
        s.data = {0x40, 1, 2, 0x0F};
        damage_sweep sparse = how;
        sparse.step = 7;
        sweep_damaged_inputs(p, pdt8_file(s), sparse);
    }
    for (char kind : {'8', '5', '4', 'P'}) {
        SCOPED_TRACE(kind);
        pdt4_fields s;
        s.kind = kind;
        s.x2 = kind == '8' ? 1 : 0;
        s.y2 = 3;
        s.palette = words16();
        for (uint16_t& w : s.palette) w &= 0x0FFF;
        if (kind == '8') s.data = {0x20, 0x12, 0x34, 0x01, 0x56};
        if (kind == '5') s.data = pdt5_encode(four_bit_pixels(8, 4, 5), 8, 4);
        if (kind == '4' || kind == 'P') s.data = {0xFE, 0x11, 0x22, 2, 0xFF, 0x33, 2, 0x44, 0x55};
        sweep_damaged_inputs(p, pdt4_file(s), how);
    }
}

}  // namespace
