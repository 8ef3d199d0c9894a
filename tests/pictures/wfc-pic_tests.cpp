// wfc-pic through the host: the ten pixel codes, the neighbours at the row edges and before the first row,
// runs across rows and to the end, the literal flag, the check's refusals.
#include "picture_harness.h"
#include "wfc_writer.h"

namespace {

expected_picture wfc_expected(uint32_t width, uint32_t height, const bytes& rows_in_decoding_order) {
    expected_picture e;
    e.width = (int32_t)width;
    e.height = (int32_t)height;
    e.bit_count = 24;
    // The first decoded row is the bottom row: top-down pixels are the decoded rows reversed.
    bytes top_down;
    for (uint32_t y = height; y-- > 0;)
        top_down.insert(top_down.end(), rows_in_decoding_order.begin() + (long)(3 * width * y),
                        rows_in_decoding_order.begin() + (long)(3 * width * (y + 1)));
    e.pixels = top_down;
    return e;
}

void put_raw(bit_writer& w, uint32_t rgb) {
    w.put_bits(4, 0xC);
    w.put_bits(24, rgb);  // red first
}

void put_bgr(bytes& out, uint32_t rgb) {
    out.push_back((uint8_t)rgb);
    out.push_back((uint8_t)(rgb >> 8));
    out.push_back((uint8_t)(rgb >> 16));
}

class wfc : public ::testing::Test {
protected:
    plugin_runner p{"wfc-pic"};

    void expect_decodes(uint32_t width, uint32_t height, uint8_t flag, const bytes& stream, const bytes& rows) {
        const bytes file = wfc_file(width, height, flag, stream);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, wfc_expected(width, height, rows));
    }
};

TEST_F(wfc, pictures_decode_exactly) {
    struct {
        uint32_t width, height;
    } cases[] = {{1, 1}, {1, 5}, {7, 3}, {33, 9}, {200, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        bytes rows = pattern_bgr(c.width, c.height, c.width);
        for (size_t i = 0; i < rows.size() / 4; i++) rows[i] = 0x40;  // runs
        expect_decodes(c.width, c.height, 0, wfc_encode(rows, c.width, c.height), rows);
    }
}

TEST_F(wfc, the_ten_pixel_codes) {
    // 3 x 2. Row 0 raw: UL0 = 0x102030 at x 0, U = 0x405060 at x 1, UR = 0x708090 at x 2; row 1: L = 0xA0B0C0 raw,
    // then the code under test at x = 1, then a raw pixel (or the run's second pixel).
    const uint32_t ul = 0x102030, u = 0x405060, ur = 0x708090, l = 0xA0B0C0, last = 0x0A0B0C;
    // Deltas +1 blue, -2 green, +3 red (signed values 1, -2, 3) on a base.
    auto plus = [](uint32_t base) {
        return (uint32_t)((((base >> 16) + 3) & 0xFF) << 16 | (((base >> 8) - 2) & 0xFF) << 8 | ((base + 1) & 0xFF));
    };
    struct {
        const char* name;
        const char* prefix;
        bool deltas;
        uint8_t flag;
        uint32_t want;
    } cases[] = {
        {"0 0: L plus", "00", true, 0, plus(l)},
        {"0 1 0: UR plus", "010", true, 0, plus(ur)},
        {"0 1 1: U plus", "011", true, 0, plus(u)},
        {"1 0 0: UL plus", "100", true, 0, plus(ul)},
        {"1 0 1: literal", "101", true, 0, plus(0)},
        {"1 0 1: literal, flag set", "101", true, 1, plus(0) ^ 0x808080},
        {"1 1 0 0: raw", "1100", false, 0, 0x123456},
        {"1 1 1 0: UR", "1110", false, 0, ur},
        {"1 1 1 1 0: U", "11110", false, 0, u},
        {"1 1 1 1 1: UL", "11111", false, 0, ul},
        {"1 1 0 1: run of 2", "1101", false, 0, l},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bit_writer w = writer_for_bitstream();
        put_raw(w, ul);
        put_raw(w, u);
        put_raw(w, ur);
        put_raw(w, l);
        for (const char* b = c.prefix; *b; b++) w.put_bit(*b == '1');
        const bool run = c.prefix == std::string("1101");
        if (c.deltas) {
            put_wfc_signed(w, 1);
            put_wfc_signed(w, -2);
            put_wfc_signed(w, 3);
        } else if (run) {
            put_wfc_number(w, 2);
        } else if (c.prefix == std::string("1100")) {
            w.put_bits(24, 0x123456);
        }
        if (!run) put_raw(w, last);
        bytes rows;
        for (uint32_t v : {ul, u, ur, l, c.want, run ? l : last}) put_bgr(rows, v);
        expect_decodes(3, 2, c.flag, w.finish(), rows);
    }
}

TEST_F(wfc, neighbours_at_the_row_edges_and_before_the_first_row) {
    // 2 x 3. Row 0: U of x 0 is black, so "U plus 5" is 5; UR at the last column is the row's own first pixel.
    // Row 1: L at x 0 is the last pixel of row 0; U plus. Row 2: UL at x 0 is the last pixel of row 0.
    bit_writer w = writer_for_bitstream();
    w.put_bits(3, 0x3);  // U plus
    put_wfc_signed(w, 5);
    put_wfc_signed(w, 6);
    put_wfc_signed(w, -7);
    w.put_bits(4, 0xE);  // UR: the first pixel of this row
    w.put_bits(2, 0);    // L plus 0: the last pixel of row 0
    for (int i = 0; i < 3; i++) put_wfc_signed(w, 0);
    put_raw(w, 0x777777);
    w.put_bits(5, 0x1F);  // UL: the last pixel of row 0
    w.put_bits(5, 0x1E);  // U
    const uint32_t first = 0xF90605;  // red -7, green 6, blue 5
    bytes rows;
    for (uint32_t v : {first, first, first, 0x777777u, first, 0x777777u}) put_bgr(rows, v);
    expect_decodes(2, 3, 0, w.finish(), rows);
}

TEST_F(wfc, runs_cross_rows_and_a_run_of_zero_or_too_long_ends_the_picture) {
    struct {
        const char* name;
        uint64_t second_run;  // after a raw pixel at the last column of row 0, a run of 5, a raw pixel
        bool whole;
    } cases[] = {{"count 0", 0, true}, {"longer than the picture", 1000, true}, {"ends with the picture", 8, true}};
    {
        SCOPED_TRACE("a run of 0 at the first pixel: all black");
        bit_writer w = writer_for_bitstream();
        w.put_bits(4, 0xD);
        put_wfc_number(w, 0);
        expect_decodes(4, 3, 0, w.finish(), bytes(36, 0));
    }
    {
        SCOPED_TRACE("a run of 5 from the last pixel of a row covers four of the next");
        bit_writer w = writer_for_bitstream();
        for (int i = 0; i < 3; i++) put_raw(w, 0x010203 * (i + 1));
        w.put_bits(4, 0xD);
        put_wfc_number(w, 5);
        for (int i = 0; i < 4; i++) put_raw(w, 0x111111);
        bytes rows;
        for (uint32_t v : {0x010203u, 0x020406u, 0x030609u}) put_bgr(rows, v);
        for (int i = 0; i < 5; i++) put_bgr(rows, 0x030609);
        for (int i = 0; i < 4; i++) put_bgr(rows, 0x111111);
        expect_decodes(4, 3, 0, w.finish(), rows);
    }
    {
        SCOPED_TRACE("a run's pixels are the neighbours of the next row: three U codes copy them");
        bit_writer w = writer_for_bitstream();
        put_raw(w, 0x0A0B0C);
        w.put_bits(4, 0xD);
        put_wfc_number(w, 5);
        for (int i = 0; i < 3; i++) w.put_bits(5, 0x1E);
        bytes rows;
        for (int i = 0; i < 9; i++) put_bgr(rows, 0x0A0B0C);
        expect_decodes(3, 3, 0, w.finish(), rows);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bit_writer w = writer_for_bitstream();
        put_raw(w, 0xABCDEF);
        w.put_bits(4, 0xD);
        put_wfc_number(w, c.second_run);
        bytes rows;
        for (int i = 0; i < 9; i++) put_bgr(rows, 0xABCDEF);
        expect_decodes(3, 3, 0, w.finish(), rows);
    }
}

TEST_F(wfc, the_check_refuses) {
    bit_writer one = writer_for_bitstream();
    put_raw(one, 0x123456);
    const bytes pixel = one.finish();  // 28 bits: 4 bytes
    bytes two_left = pixel;
    two_left.insert(two_left.end(), {0, 0});
    bytes one_left = pixel;
    one_left.push_back(0);
    bit_writer long_code = writer_for_bitstream();
    long_code.put_bits(4, 0xD);
    for (int i = 0; i < 31; i++) long_code.put_bit(1);
    long_code.put_bit(0);
    long_code.put_bits(32, 0);
    bit_writer longest = writer_for_bitstream();
    longest.put_bits(4, 0xD);
    for (int i = 0; i < 30; i++) longest.put_bit(1);
    longest.put_bit(0);
    longest.put_bits(31, 0);
    struct {
        const char* name;
        bytes file;
        ERRCODE want;
    } cases[] = {
        {"valid", wfc_file(1, 1, 0, pixel), ERR_OK},
        {"one byte left over", wfc_file(1, 1, 0, one_left), ERR_OK},
        {"two bytes left over", wfc_file(1, 1, 0, two_left), ERR_NOT_SUPPORTED},
        {"ends early", wfc_file(2, 1, 0, pixel), ERR_NOT_SUPPORTED},
        {"depth 8", wfc_file(1, 1, 0, pixel, 8), ERR_NOT_SUPPORTED},
        {"width 0", wfc_file(0, 1, 0, pixel), ERR_NOT_SUPPORTED},
        {"width 0x8000", wfc_file(0x8000, 1, 0, pixel), ERR_NOT_SUPPORTED},
        {"height 0x8000", wfc_file(1, 0x8000, 0, pixel), ERR_NOT_SUPPORTED},
        {"no stream", wfc_file(1, 1, 0, {}), ERR_NOT_SUPPORTED},
        {"a number code of 31 one bits", wfc_file(1, 1, 0, long_code.finish()), ERR_NOT_SUPPORTED},
        {"a number code of 30 one bits", wfc_file(0x7FFF, 0x7FFF, 0, longest.finish()), ERR_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.is_supported(c.file), c.want);
    }
    EXPECT_EQ(p.is_supported({}), ERR_OPEN);
}

TEST_F(wfc, damaged_files_give_a_code_or_a_picture) {
    const bytes rows = pattern_bgr(6, 5, 3);
    sweep_damaged_inputs(p, wfc_file(6, 5, 1, wfc_encode(rows, 6, 5)), {.allowed = {ERR_NOT_SUPPORTED, ERR_NO_MEMORY}});
}

}  // namespace
