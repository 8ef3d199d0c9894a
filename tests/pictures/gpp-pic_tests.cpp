// gpp-pic through the host: both header layouts, literal rows through the move-to-front tables, copies from
// this strip and the strips to the left (and from outside the picture), the strip columns beyond width / 4,
// the header rules.
#include <cstring>

#include "gpp_writer.h"
#include "picture_harness.h"

namespace {

std::vector<uint32_t> equal_nibble_palette() {
    std::vector<uint32_t> out;
    for (uint32_t j = 0; j < 16; j++) out.push_back(0x11u * (j << 16 | ((15 - j) << 8) | ((j * 7) & 15)));
    return out;
}

gpp_fields make_fields(uint32_t width, uint32_t height) {
    gpp_fields f;
    f.width = width;
    f.height = height;
    f.palette = equal_nibble_palette();
    return f;
}

expected_picture gpp_expected(const gpp_fields& f, const bytes& pixels) {
    expected_picture e;
    e.left = (int32_t)f.x;
    e.top = (int32_t)f.y;
    e.width = (int32_t)f.width;
    e.height = (int32_t)f.height;
    e.bit_count = 4;
    for (uint32_t c : f.palette) e.palette.push_back(RGBQUAD{(BYTE)c, (BYTE)(c >> 8), (BYTE)(c >> 16), 0});
    e.pixels = pixels;
    return e;
}

class gpp : public ::testing::Test {
protected:
    plugin_runner p{"gpp-pic"};

    void expect_decodes(const gpp_fields& f, const bytes& stream, const bytes& pixels) {
        const bytes file = gpp_file(f, stream);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, gpp_expected(f, pixels));
    }
};

TEST_F(gpp, a_file_it_cannot_open_is_an_open_failure) {
    EXPECT_EQ(p.is_supported({}), ERR_OPEN);
}

TEST_F(gpp, pictures_decode_exactly_in_both_layouts) {
    struct {
        const char* name;
        uint32_t layout, block_length, x, y, width, height;
    } cases[] = {
        {"layout 1, L 5", 1, 5, 3, 4, 32, 20},
        {"layout 0, L 9", 0, 9, 600, 380, 40, 20},
        {"layout 2, L 300", 2, 300, 0, 0, 12, 7},
        {"layout 1, L 40", 1, 40, 636, 399, 4, 1},
        {"full screen", 1, 5, 0, 0, 640, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gpp_fields f = make_fields(c.width, c.height);
        f.layout = c.layout;
        f.block_length = c.block_length;
        f.x = c.x;
        f.y = c.y;
        bytes pixels = pattern_indices(c.width, c.height, 16, c.width);
        for (size_t i = 0; i < pixels.size() / 4; i++) pixels[i] = 6;  // repeated rows, for copies
        expect_decodes(f, gpp_encode(pixels, c.width, c.height), pixels);
    }
}

TEST_F(gpp, columns_beyond_the_last_whole_strip_stay_colour_zero) {
    gpp_fields f = make_fields(10, 3);
    bytes pixels = pattern_indices(10, 3, 16, 2);
    const bytes stream = gpp_encode(pixels, 10, 3);
    for (uint32_t y = 0; y < 3; y++) pixels[y * 10 + 8] = pixels[y * 10 + 9] = 0;
    expect_decodes(f, stream, pixels);
}

TEST_F(gpp, literal_pixels_through_the_tables) {
    // Strip 0, context 0 at the top. Each row changes pixel 0 only (1, then k one bits and a 0):
    //   row 0: k 3 of table 0 (1, 2, 3, 4, ...) = 4, which leads table 0 afterwards
    //   row 1: k 2 of table 4 (5, 6, 7, ...) = 7, which leads table 4 afterwards
    //   row 2: k 0 of table 7 = 8;  row 3: k 1 of table 8 (9, 10, ...) = 10
    // Strip 1 starts at context 0 again: k 0 of table 0 is now 4, then k 0 of table 4 is now 7.
    bit_writer w = writer_for_bitstream();
    auto bits = [&](std::initializer_list<int> list) {
        for (int b : list) w.put_bit((unsigned)b);
    };
    bits({0, 1, 1, 1, 1, 0, 0, 0, 0});  // row 0: 4 0 0 0
    bits({0, 1, 1, 1, 0, 0, 0, 0});     // row 1: 7 0 0 0
    bits({0, 1, 0, 0, 0, 0});           // row 2: 8 0 0 0
    bits({0, 1, 1, 0, 0, 0, 0});        // row 3: 10 0 0 0
    bits({0, 1, 0, 0, 0, 0});           // strip 1, row 0: 4 0 0 0
    bits({0, 1, 0, 0, 0, 0});           //            row 1: 7 0 0 0
    bits({0, 0, 0, 0, 0});              //            row 2: 7 0 0 0
    bits({0, 0, 0, 0, 0});              //            row 3
    bytes pixels = {4, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0, 10, 0, 0, 0, 7, 0, 0, 0};
    expect_decodes(make_fields(8, 4), w.finish(), pixels);
}

TEST_F(gpp, a_table_code_past_entry_fourteen_takes_entry_fourteen) {
    bit_writer w = writer_for_bitstream();
    w.put_bit(0);
    w.put_bit(1);
    for (int i = 0; i < 20; i++) w.put_bit(1);
    w.put_bit(0);
    for (int i = 0; i < 3; i++) w.put_bit(0);
    // Table 0 is 1, 2, ..., 15: entry 14 is 15.
    expect_decodes(make_fields(4, 1), w.finish(), {15, 0, 0, 0});
}

TEST_F(gpp, copies_from_every_kind_of_source) {
    // Nine strips of 6 rows. Strip 0: literal rows a, b, c, d, e, f. Strips 1..8 as below.
    const uint32_t strips = 9, height = 6, width = 4 * strips;
    bytes pixels((size_t)width * height, 0);
    auto row_of = [&](uint32_t strip, uint32_t y) { return &pixels[(size_t)y * width + 4 * strip]; };
    const uint8_t zero[4] = {0, 0, 0, 0};
    gpp_stream s;
    s.start_strip();
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t r[4] = {(uint8_t)(y + 1), (uint8_t)(y + 2), (uint8_t)(15 - y), (uint8_t)(y * 2)};
        s.literal(r);
        memcpy(row_of(0, y), r, 4);
    }
    // Strip 1: the strip to the left one row up (rows -1.. : the first is above the picture), 3 rows; then
    // offset +2, 3 rows (the last two below the bottom).
    s.start_strip();
    s.copy_left(1, -1, 3, row_of(0, 1));
    memcpy(row_of(1, 0), zero, 4);
    memcpy(row_of(1, 1), row_of(0, 0), 4);
    memcpy(row_of(1, 2), row_of(0, 1), 4);
    s.copy_left(1, 2, 3, zero);
    memcpy(row_of(1, 3), row_of(0, 5), 4);
    // Strip 2: two to the left, offset 0, all rows; strip 3: its own rows, a literal then copies of the row
    // above repeating it.
    s.start_strip();
    s.copy_left(2, 0, height, row_of(0, height - 1));
    for (uint32_t y = 0; y < height; y++) memcpy(row_of(2, y), row_of(0, y), 4);
    s.start_strip();
    const uint8_t lit[4] = {9, 9, 1, 1};
    s.literal(lit);
    s.copy_same(-1, 5, lit);
    for (uint32_t y = 0; y < height; y++) memcpy(row_of(3, y), lit, 4);
    // Strips 4..7: seven to the left reaches strip 0 from strip 7; strips 4..6 copy their left neighbour.
    for (uint32_t strip = 4; strip < 8; strip++) {
        s.start_strip();
        const uint32_t left = strip == 7 ? 7 : 1;
        s.copy_left(left, 0, height, row_of(strip - left, height - 1));
        for (uint32_t y = 0; y < height; y++) memcpy(row_of(strip, y), row_of(strip - left, y), 4);
    }
    // Strip 8: eight to the left is outside the eight buffers: zeros; then a copy longer than the strip.
    s.start_strip();
    s.copy_left(8, 0, 2, zero);
    s.copy_same(-2, 100, zero);
    expect_decodes(make_fields(width, height), s.finish(), pixels);
}

TEST_F(gpp, source_bits_one_zero_j_one_v_one_name_the_row_above_in_the_strip_to_the_left) {
    gpp_stream s;
    s.start_strip();
    const uint8_t a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
    const uint8_t zero[4] = {0, 0, 0, 0};
    s.literal(a);
    s.literal(b);
    s.literal(zero);
    s.start_strip();
    const uint8_t c[4] = {9, 9, 9, 9};
    s.literal(c);
    s.bits().put_bit(1);  // a copy
    s.bits().put_bit(0);  // from the strip to the left
    s.bits().put_bit(0);  // j = 1 (no one bits)
    s.bits().put_bit(1);  // v = 1: w = 1, offset -1
    s.bits().put_bit(0);  // length: c = 1 (no one bits), then 1 bit 0: 2 rows
    s.bits().put_bit(0);
    // Rows 1, 2 of strip 1 from rows 0, 1 of strip 0.
    expect_decodes(make_fields(8, 3), s.finish(), {1, 2, 3, 4, 9, 9, 9, 9, 5, 6, 7, 8, 1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8});
}

TEST_F(gpp, header_rules) {
    struct {
        const char* name;
        void (*change)(gpp_fields& f);
        bool ok;
    } cases[] = {
        {"valid", [](gpp_fields&) {}, true},
        {"L 4", [](gpp_fields& f) { f.block_length = 4; }, false},
        {"palette byte 0x12", [](gpp_fields& f) { f.palette[3] = 0x123344; }, false},
        {"x 640", [](gpp_fields& f) { f.x = 640; }, false},
        {"x + width 641", [](gpp_fields& f) { f.x = 633; }, false},
        {"x + width 640", [](gpp_fields& f) { f.x = 632; }, true},
        {"y 400", [](gpp_fields& f) { f.y = 400; }, false},
        {"y + height 401", [](gpp_fields& f) { f.y = 399; }, false},
        {"width 3", [](gpp_fields& f) { f.width = 3; }, false},
        {"width 641", [](gpp_fields& f) { f.width = 641; }, false},
        {"height 0", [](gpp_fields& f) { f.height = 0; }, false},
        {"height 401", [](gpp_fields& f) { f.height = 401; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gpp_fields f = make_fields(8, 2);
        c.change(f);
        EXPECT_EQ(p.is_supported(gpp_file(f, bytes(8, 0))), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
    }
    const gpp_fields f = make_fields(8, 2);
    bytes file = gpp_file(f, bytes(8, 0));
    bytes other = file;
    other[16] = 15;  // palette count
    EXPECT_EQ(p.is_supported(other), ERR_NOT_SUPPORTED);
    other = file;
    other[0] = 'g';
    EXPECT_EQ(p.is_supported(other), ERR_NOT_SUPPORTED);
    // The block must end before the end of the file, and 50 bytes must follow it.
    EXPECT_EQ(p.is_supported(bytes(file.begin(), file.begin() + 15)), ERR_NOT_SUPPORTED);
    EXPECT_EQ(p.is_supported(bytes(file.begin(), file.begin() + 15 + 49)), ERR_NOT_SUPPORTED);
    EXPECT_EQ(p.is_supported(bytes(file.begin(), file.begin() + 15 + 50)), ERR_NOT_SUPPORTED);  // no size
    EXPECT_EQ(p.is_supported(bytes(file.begin(), file.begin() + 15 + 54)), ERR_OK);  // no bits: all 0
}

TEST_F(gpp, layout_places_x_and_y_in_the_block) {
    // Layout 1, L 5: x and y are the block's bytes 1-4. Layout 0, L 9: bytes 1-4 are skipped, x, y are 5-8.
    gpp_fields f = make_fields(4, 1);
    bytes file = gpp_file(f, bytes(1, 0));
    file[11] = 0x01;
    file[12] = 0x02;  // x 258
    file[13] = 0x00;
    file[14] = 0x07;  // y 7
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    EXPECT_EQ(pic.info()->left, 258);
    EXPECT_EQ(pic.info()->top, 7);
    f.layout = 0;
    f.block_length = 9;
    f.x = 300;
    f.y = 9;
    file = gpp_file(f, bytes(1, 0));
    for (int i = 11; i < 15; i++) file[(size_t)i] = 0xFF;  // skipped
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    EXPECT_EQ(pic.info()->left, 300);
    EXPECT_EQ(pic.info()->top, 9);
}

TEST_F(gpp, cancelling_stops_the_decode) {
    const bytes pixels = pattern_indices(160, 10, 16);
    progress_recorder host(20);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(gpp_file(make_fields(160, 10), gpp_encode(pixels, 160, 10)), &pic, test_host().cb()),
              ERR_CANCELLED);
}

TEST_F(gpp, damaged_files_give_a_code_or_a_picture) {
    const bytes pixels = pattern_indices(20, 9, 16, 3);
    sweep_damaged_inputs(p, gpp_file(make_fields(20, 9), gpp_encode(pixels, 20, 9)), {.allowed = {ERR_NOT_SUPPORTED}, .step = 3});
}

}  // namespace
