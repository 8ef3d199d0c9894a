// hgs-pic through the host: literal rows through the tables chosen by the pixel above, copies from this column
// and the two to the left in both directions (outside the picture too) and the contexts they leave, the header
// and stream rules.
#include <array>
#include <cstring>

#include "gp4_writer.h"
#include "picture_harness.h"
#include "hgs_writer.h"

namespace {

hgs_fields make_fields(uint32_t w8, uint32_t height) {
    hgs_fields f;
    f.w8 = w8;
    f.height = height;
    for (unsigned j = 0; j < 16; j++) f.palette[j] = gp4_palette_word(j, 15 - j, (j * 7) & 15);
    return f;
}

expected_picture hgs_expected(const hgs_fields& f, const bytes& pixels) {
    expected_picture e;
    e.left = (int32_t)(8 * f.x8);
    e.top = (int32_t)f.y;
    e.width = (int32_t)(8 * f.w8);
    e.height = (int32_t)f.height;
    e.bit_count = 4;
    for (uint16_t w : f.palette)
        e.palette.push_back(RGBQUAD{(BYTE)((w >> 2 & 15) * 17), (BYTE)((w >> 12 & 15) * 17), (BYTE)((w >> 7 & 15) * 17), 0});
    e.pixels = pixels;
    return e;
}

class hgs : public ::testing::Test {
protected:
    plugin_runner p{"hgs-pic"};

    void expect_decodes(const hgs_fields& f, const bytes& stream, const bytes& pixels) {
        const bytes file = hgs_file(f, stream);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, hgs_expected(f, pixels));
    }
};

TEST_F(hgs, pictures_decode_exactly) {
    struct {
        uint32_t x8, y, w8, height, skip;
        const char* text;
    } cases[] = {{0, 0, 1, 1, 0, ""}, {3, 7, 4, 20, 5, "a title"}, {0, 0, 80, 4, 0, "full width"},
                 {70, 380, 10, 20, 300, "x"}, {79, 0, 1, 400, 1, "tall"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w8 << " x " << c.height);
        hgs_fields f = make_fields(c.w8, c.height);
        f.x8 = c.x8;
        f.y = c.y;
        f.skip = c.skip;
        f.text = c.text;
        const uint32_t width = 8 * c.w8;
        bytes pixels = pattern_indices(width, c.height, 16, c.height);
        for (uint32_t y = 0; y < c.height / 2; y++)
            for (uint32_t x = 0; x < width; x++) pixels[(size_t)y * width + x] = (uint8_t)(y % 5 + (x & 3));
        expect_decodes(f, hgs_encode(pixels, width, c.height), pixels);
    }
}

TEST_F(hgs, literal_codes_and_contexts) {
    // Two columns, 2 rows. Column 0 row 0, contexts 0, all from table 0 (0, 1, 2, ...): 15 0 bits take entry
    // 15 and read no 1 bit (15; table 0 is 15, 0, 1, ...), then entry 1 (0; 0, 15, 1, ...), entry 1 (15;
    // 15, 0, 1, ...), entry 2 (1; 1, 15, 0, 2, ...).
    bit_writer w = writer_for_bitstream();
    put_code(w, "0" "000000000000000" "01" "01" "001");
    // Row 1: each pixel's table is the one of the pixel above (15, 0, 15, 1): entry 0 gives 15, 1, 15, 1.
    put_code(w, "0" "1111");
    // Column 1: contexts 0 again: entry 0 of table 0 (1, 15, 0, ...) four times; then entry 1 of table 1 for
    // each pixel: 2, 1, 2, 1 as table 1 swaps its first two entries each time.
    put_code(w, "0" "1111");
    put_code(w, "0" "01010101");
    expect_decodes(make_fields(1, 2), w.finish(), {15, 0, 15, 1, 1, 1, 1, 1, 15, 1, 15, 1, 2, 1, 2, 1});
}

TEST_F(hgs, copies_from_every_direction_and_the_contexts_they_leave) {
    // Four columns of 6 rows; each copy is checked against rows built here.
    using row = std::array<uint8_t, 4>;
    const uint32_t height = 6;
    const row zero = {0, 0, 0, 0};
    hgs_stream s;
    std::vector<std::vector<row>> cols(4, std::vector<row>(height, zero));
    s.start_column();
    for (uint8_t y = 0; y < height; y++) {
        const row r = {(uint8_t)(y + 1), (uint8_t)(y + 2), (uint8_t)(15 - y), (uint8_t)(y * 2)};
        s.literal(r[0], r[1], r[2], r[3]);
        cols[0][y] = r;
    }
    // Column 1: two columns left, left of the first: 0, 2 rows; one left, dy +2 (S +1): rows 4, 5 of column 0;
    // one left, dy -4 (S -1): rows 0, 1.
    s.start_column();
    s.copy(2, 2, 1, 0, zero.data());
    s.copy(2, 1, 1, 1, cols[0][5].data());
    cols[1][2] = cols[0][4];
    cols[1][3] = cols[0][5];
    s.copy(2, 1, -1, 2, cols[0][1].data());
    cols[1][4] = cols[0][0];
    cols[1][5] = cols[0][1];
    // Column 2: this column, dy -1 at the top: row -1 is 0, repeated for 3 rows; a literal through the contexts
    // that copy left (all 0); two left, dy +8: below the bottom, 0.
    s.start_column();
    s.copy(3, 0, -1, 0, zero.data());
    s.literal(9, 8, 7, 6);
    cols[2][3] = {9, 8, 7, 6};
    s.copy(2, 2, 1, 3, zero.data());
    // Column 3: one left, dy -16: above the top, 0, and contexts 0 for the literal after it; then one left, dy 0.
    s.start_column();
    s.copy(2, 1, -1, 4, zero.data());
    s.literal(3, 3, 3, 3);
    cols[3][2] = {3, 3, 3, 3};
    s.copy(3, 1, 1, 0, cols[2][5].data());
    for (uint32_t y = 3; y < height; y++) cols[3][y] = cols[2][y];
    bytes pixels(16 * height);
    for (uint32_t i = 0; i < 4; i++)
        for (uint32_t y = 0; y < height; y++) memcpy(&pixels[y * 16 + 4 * i], cols[i][y].data(), 4);
    expect_decodes(make_fields(2, height), s.finish(), pixels);
}

TEST_F(hgs, header_and_stream_rules) {
    const bytes two_rows = hgs_encode(bytes(16, 5), 8, 2);
    bit_writer long_length = writer_for_bitstream();
    long_length.put_bit(1);
    long_length.put_bits(17, 0);
    long_length.put_bits(8, 0xFF);
    bit_writer three_rows = writer_for_bitstream();
    three_rows.put_bit(1);
    put_hgs_length(three_rows, 3);
    put_code(three_rows, "0" "0");
    struct {
        const char* name;
        void (*change)(hgs_fields& f);
        bytes stream;
        bool ok;
    } cases[] = {
        {"valid", [](hgs_fields&) {}, two_rows, true},
        {"x8 79, w8 2", [](hgs_fields& f) { f.x8 = 79; f.w8 = 2; }, two_rows, false},
        {"x8 78, w8 2", [](hgs_fields& f) { f.x8 = 78; f.w8 = 2; }, hgs_encode(bytes(32, 5), 16, 2), true},
        {"x8 80", [](hgs_fields& f) { f.x8 = 80; }, two_rows, false},
        {"w8 0", [](hgs_fields& f) { f.w8 = 0; }, two_rows, false},
        {"y 400", [](hgs_fields& f) { f.y = 400; }, two_rows, false},
        {"y + height 401", [](hgs_fields& f) { f.y = 399; }, two_rows, false},
        {"y + height 400", [](hgs_fields& f) { f.y = 398; }, two_rows, true},
        {"height 0", [](hgs_fields& f) { f.height = 0; }, two_rows, false},
        {"a byte after the stream", [](hgs_fields&) {}, [&] { bytes b = two_rows; b.push_back(0); return b; }(), false},
        {"a column one row too long", [](hgs_fields&) {}, three_rows.finish(), false},
        {"a length code of 17 0 bits", [](hgs_fields&) {}, long_length.finish(), false},
        {"no stream", [](hgs_fields&) {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hgs_fields f = make_fields(1, 2);
        c.change(f);
        const bytes file = hgs_file(f, c.stream);
        EXPECT_EQ(p.is_supported(file), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(file, &pic), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
    }
    EXPECT_EQ(p.is_supported({'H', 'G', 1, 'a', 'b', 'c'}), ERR_NOT_SUPPORTED);  // the string runs to the end
    EXPECT_EQ(p.is_supported({}), ERR_NOT_SUPPORTED);
}

TEST_F(hgs, damaged_files_give_a_code_or_a_picture) {
    hgs_fields f = make_fields(2, 7);
    f.skip = 3;
    sweep_damaged_inputs(p, hgs_file(f, hgs_encode(pattern_indices(16, 7, 16, 6), 16, 7)), {.allowed = {ERR_NOT_SUPPORTED}});
}

}  // namespace
