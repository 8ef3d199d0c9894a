// gf-pic through the host: the header rules, every column code, and reads and runs at the planes' edges.
#include "gf_writer.h"
#include "gf_family.h"

namespace {

using rv = gf_row_value;

std::vector<RGBQUAD> gf_palette(const std::array<uint16_t, 16>& words) {
    std::vector<RGBQUAD> out;
    for (uint16_t w : words)
        out.push_back(RGBQUAD{(BYTE)((w >> 4 & 15) * 17), (BYTE)((w >> 8 & 15) * 17), (BYTE)((w & 15) * 17), 0});
    return out;
}

gf_fields fields(uint16_t width, uint16_t height, uint16_t position = 0) {
    gf_fields f;
    f.palette = gf_test_palette();
    f.width = width;
    f.height = height;
    f.position = position;
    return f;
}

// The picture that byte columns of row values (columns[c][row]) show; rows not listed are 0.
expected_picture gf_expected(const gf_fields& f, const std::vector<std::vector<rv>>& columns) {
    std::array<bytes, 4> planes;
    for (auto& p : planes) p.assign(400 * 80, 0);
    for (size_t c = 0; c < columns.size(); c++)
        for (size_t row = 0; row < columns[c].size(); row++)
            for (int k = 0; k < 4; k++) planes[k][row * 80 + c] = columns[c][row][k];
    expected_picture e;
    e.left = f.position % 80 * 8;
    e.top = f.position / 80;
    e.width = f.width;
    e.height = f.height;
    e.bit_count = 4;
    e.palette = gf_palette(f.palette);
    e.pixels = gf_pixels_of(planes, f.width, f.height);
    return e;
}

void expect_gf(plugin_runner& p, const gf_fields& f, const bytes& code, const std::vector<std::vector<rv>>& columns) {
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(gf_file(f, code), &pic), ERR_OK);
    expect_picture(pic, gf_expected(f, columns));
}

const rv v1 = {0x01, 0x22, 0x33, 0x44}, v2 = {0x0A, 0xB0, 0xC0, 0xD0}, v3 = {0x05, 0x6F, 0x70, 0x81},
         zero = {0, 0, 0, 0};

TEST(gf, pictures_decode_exactly) {
    plugin_runner p("gf-pic");
    struct size_case {
        uint16_t width, height, position;
    };
    // 20 pixels wide: two byte columns, the last 4 pixels are in none and stay 0.
    for (const size_case& c : {size_case{64, 40, 0}, size_case{20, 9, 81}, size_case{640, 400, 0},
                               size_case{8, 1, 31999}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        gf_fields f = fields(c.width, c.height, c.position);
        bytes pixels = test_indices(c.width, c.height, 16, c.width);
        bytes file = gf_file(f, gf_encode(pixels, c.width, c.height));
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expected_picture e = gf_expected(f, {});
        e.pixels = gf_pixels_of(gf_planes_of(pixels, c.width, c.height), c.width, c.height);
        expect_picture(pic, e);
    }
}

TEST(gf, header_rules) {
    plugin_runner p("gf-pic");
    const bytes code = gf_code().copy_up(1, 8).out;
    struct rule {
        const char* name;
        std::string signature;
        uint16_t position, width, height;
        ERRCODE want;
    };
    const rule rules[] = {
        {"Do_ver followed by anything", std::string("Do_ver\xFF\x01zz", 10), 0, 8, 8, ERR_OK},
        {"CD BROS", "CD BROS", 0, 8, 8, ERR_OK},
        {"16 digits", "0123456789012345", 0, 8, 8, ERR_OK},
        {"15 digits and a letter", "012345678901234x", 0, 8, 8, ERR_NOT_SUPPORTED},
        {"Do_ve", "Do_ve ", 0, 8, 8, ERR_NOT_SUPPORTED},
        {"CD BRO", "CD BRO", 0, 8, 8, ERR_NOT_SUPPORTED},
        {"width 0", "Do_ver", 0, 0, 8, ERR_NOT_SUPPORTED},
        {"width 640", "Do_ver", 0, 640, 8, ERR_OK},
        {"width 641", "Do_ver", 0, 641, 8, ERR_NOT_SUPPORTED},
        {"height 0", "Do_ver", 0, 8, 0, ERR_NOT_SUPPORTED},
        {"height 400", "Do_ver", 0, 8, 400, ERR_OK},
        {"height 401", "Do_ver", 0, 8, 401, ERR_NOT_SUPPORTED},
        {"x 632 with 8 pixels", "Do_ver", 79, 8, 8, ERR_OK},
        {"x 632 with 9 pixels", "Do_ver", 79, 9, 8, ERR_NOT_SUPPORTED},
        {"x 8 with 640 pixels", "Do_ver", 1, 640, 8, ERR_NOT_SUPPORTED},
        {"the last row", "Do_ver", 399 * 80, 8, 1, ERR_OK},
        {"past the last row", "Do_ver", 399 * 80, 8, 2, ERR_NOT_SUPPORTED},
        {"y 400", "Do_ver", 400 * 80, 8, 1, ERR_NOT_SUPPORTED},
        {"y far below", "Do_ver", 0xFFFF, 8, 1, ERR_NOT_SUPPORTED},
    };
    for (const rule& r : rules) {
        gf_fields f = fields(r.width, r.height, r.position);
        f.signature = r.signature;
        EXPECT_EQ(p.is_supported(gf_file(f, code)), r.want) << r.name;
    }
    for (int i = 0; i < 16; i++) {
        gf_fields f = fields(8, 8);
        f.palette[(size_t)i] = 0x0FFF;
        EXPECT_EQ(p.is_supported(gf_file(f, code)), ERR_NOT_SUPPORTED) << "palette entry " << i;
        f.palette[(size_t)i] = 0xEFFF;
        EXPECT_EQ(p.is_supported(gf_file(f, code)), ERR_NOT_SUPPORTED) << "palette entry " << i;
    }
    bytes file = gf_file(fields(8, 8), {});
    EXPECT_EQ(p.is_supported(file), ERR_NOT_SUPPORTED) << "64 bytes";
    file.push_back(0);
    EXPECT_EQ(p.is_supported(file), ERR_OK) << "65 bytes";
}

TEST(gf, position_and_palette) {
    plugin_runner p("gf-pic");
    gf_fields f = fields(8, 1, 81);
    f.palette[3] = 0xF9C5;  // red 5, blue 12, green 9
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(gf_file(f, gf_code().value({0x0F, 0xFF, 0x00, 0x00}).out), &pic), ERR_OK);
    expected_picture e = gf_expected(f, {{{0x0F, 0xFF, 0x00, 0x00}}});
    EXPECT_EQ(e.left, 8);
    EXPECT_EQ(e.top, 1);
    EXPECT_EQ(e.palette[3].rgbRed, 85);
    EXPECT_EQ(e.palette[3].rgbBlue, 204);
    EXPECT_EQ(e.palette[3].rgbGreen, 153);
    expect_picture(pic, e);
}

// Codes 0xE0-0xFF, each after a row value A in row 0 and with s = 2 (one row for 0xF0 and 0xF1): per plane
// 'A' is A's byte, 'a' and 'b' the row's operands, '0' and 'F' the bytes 0x00 and 0xFF; empty: rows skipped.
TEST(gf, row_value_codes) {
    plugin_runner p("gf-pic");
    const struct {
        uint8_t code;
        const char* form;
    } codes[] = {
        {0xE0, "AabA"}, {0xE1, "aAAb"}, {0xE2, "AaAb"}, {0xE3, "aAbA"}, {0xE4, "AAbb"}, {0xE5, "bbAA"},
        {0xE6, "AbbA"}, {0xE7, "bAAb"}, {0xE8, "AbAb"}, {0xE9, "bAbA"}, {0xEA, ""},     {0xEB, ""},
        {0xEC, ""},     {0xED, ""},     {0xEE, ""},     {0xEF, ""},     {0xF0, "0000"}, {0xF1, "FFFF"},
        {0xF2, "bbbb"}, {0xF3, "aaab"}, {0xF4, "aaba"}, {0xF5, "abaa"}, {0xF6, "baaa"}, {0xF7, "aabb"},
        {0xF8, "abba"}, {0xF9, "abab"}, {0xFA, "AAAb"}, {0xFB, "AAbA"}, {0xFC, "AbAA"}, {0xFD, "bAAA"},
        {0xFE, "AAab"}, {0xFF, "abAA"},
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.code);
        const std::string form = c.form;
        const bool a = form.find('a') != std::string::npos, b = form.find('b') != std::string::npos;
        const unsigned rows = (c.code == 0xF0 || c.code == 0xF1) ? 1 : 2;
        bytes operands;
        std::vector<rv> column = {v1};
        for (unsigned r = 0; r < rows; r++) {
            const uint8_t op_a = (uint8_t)(0xA0 + r), op_b = (uint8_t)(0xB0 + r);
            if (a) operands.push_back(op_a);
            if (b) operands.push_back(op_b);
            rv v = zero;
            for (size_t k = 0; k < form.size(); k++) {
                const char ch = form[k];
                v[k] = ch == 'A' ? v1[k] : ch == 'a' ? op_a : ch == 'b' ? op_b : ch == 'F' ? 0xFF : 0;
            }
            column.push_back(v);
        }
        expect_gf(p, fields(8, (uint16_t)(1 + rows)),
                  gf_code().value(v1).repeat(2).row_code(c.code, operands).out, {column});
    }
}

TEST(gf, the_repeat_count_and_the_codes_that_reset_it) {
    plugin_runner p("gf-pic");
    // 0x90 sets s = 2; 0xF2 writes two rows and resets it, so the next 0xF2 writes one.
    expect_gf(p, fields(8, 3), gf_code().repeat(2).row_code(0xF2, {1, 2}).row_code(0xF2, {3}).out,
              {{{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}});
    // 0x80, 0xA0, 0xC0, 0xD0 and 0xD8 leave it at 3; a copy 0x00 uses and resets it.
    expect_gf(p, fields(8, 10),
              gf_code()
                  .repeat(3)
                  .value(v1)
                  .values({v2})
                  .copy_up(1, 1)
                  .copy_left(1)
                  .repeat_left(1)
                  .copy_from(0, 0)
                  .copy_from(0, 1)
                  .row_code(0xF0)
                  .out,
              {{v1, v2, v2, zero, zero, v1, v2, v2, v2, zero}});
    // Codes 0xE0-0xFF reset it too, 0xF0 and 0xF1 included.
    expect_gf(p, fields(8, 3), gf_code().repeat(5).row_code(0xF1).row_code(0xF2, {7}).row_code(0xF2, {9}).out,
              {{{0xFF, 0xFF, 0xFF, 0xFF}, {7, 7, 7, 7}, {9, 9, 9, 9}}});
}

TEST(gf, copies_from_above_left_other_columns_and_absolute_rows) {
    plugin_runner p("gf-pic");
    // 0xC0 with a count byte of 0: 8 rows from one row up; 0xC8: from two rows up.
    expect_gf(p, fields(8, 12), gf_code().value(v1).copy_up(1, 8).value(v2).copy_up(2, 2).out,
              {{v1, v1, v1, v1, v1, v1, v1, v1, v1, v2, v1, v2}});
    // Column 1 copies its left neighbour row by row (0xD0), then repeats the value left of its first row
    // (0xD8); column 2 copies rows 1-3 of column 0 (s = 3), then its own row 0.
    expect_gf(p, fields(24, 4),
              gf_code()
                  .values({v1, v2, v3, v1})
                  .copy_left(2)
                  .repeat_left(2)
                  .repeat(3)
                  .copy_from(2, 1)
                  .copy_from(0, 0)
                  .out,
              {{v1, v2, v3, v1}, {v1, v2, v3, v3}, {v2, v3, v1, v2}});
    // Rows 256 and on are reached through the code's low bit.
    expect_gf(p, fields(16, 260),
              gf_code()
                  .row_code(0xF0)
                  .copy_up(1, 256)
                  .value(v3)
                  .copy_up(1, 2)
                  .repeat(2)
                  .copy_from(1, 257)
                  .row_code(0xF0)
                  .copy_up(1, 257)
                  .out,
              [] {
                  std::vector<rv> c0(260, zero), c1(260, zero);
                  c0[257] = c0[258] = c0[259] = v3;
                  c1[0] = c1[1] = v3;
                  return std::vector<std::vector<rv>>{c0, c1};
              }());
}

TEST(gf, reads_outside_the_planes_give_zero_row_values) {
    plugin_runner p("gf-pic");
    // A starts at zero: 0xE0 in the first row of the picture keeps planes 0 and 3 at 0.
    expect_gf(p, fields(8, 1), gf_code().row_code(0xE0, {0x12, 0x34}).out, {{{0, 0x12, 0x34, 0}}});
    // From before column 0, and from above row 0.
    expect_gf(p, fields(16, 4),
              gf_code()
                  .value(v1)
                  .copy_from(1, 0)   // before column 0
                  .copy_left(1)      // left of column 0
                  .repeat_left(1)
                  .value(v2)
                  .copy_from(5, 0)   // five columns back from column 1
                  .copy_up(1, 2)
                  .out,
              {{v1, zero, zero, zero}, {v2, zero, zero, zero}});
    expect_gf(p, fields(8, 2), gf_code().copy_up(2, 2).out, {{zero, zero}});
    expect_gf(p, fields(8, 2), gf_code().value(v1).copy_up(2, 1).out, {{v1, zero}});
    // Rows 400 to 511 hold nothing: copies from there are zero, not the next plane's first rows.
    std::vector<rv> full(400, v3);
    expect_gf(p, fields(16, 400),
              gf_code()
                  .value(v3)
                  .copy_up(1, 255)
                  .copy_up(1, 144)
                  .repeat(3)
                  .copy_from(1, 399)
                  .copy_up(1, 263)
                  .copy_up(1, 134)
                  .out,
              {full, [] {
                   std::vector<rv> c(400, zero);
                   c[0] = v3;
                   return c;
               }()});
}

TEST(gf, runs_past_row_399_are_dropped_and_runs_past_the_height_are_kept) {
    plugin_runner p("gf-pic");
    // A run of 263 rows from row 398 writes rows 398 and 399 only; column 1 then reads rows 398 to 511 of
    // column 0 and sees zero from row 400 on.
    std::vector<rv> c0(400, zero), c1(400, zero);
    c0[397] = c0[398] = c0[399] = v2;
    c1[0] = c1[1] = c1[2] = v2;
    expect_gf(p, fields(16, 400),
              gf_code()
                  .row_code(0xF0)
                  .copy_up(1, 263)
                  .copy_up(1, 133)
                  .value(v2)
                  .copy_up(1, 263)
                  .repeat(5)
                  .copy_from(1, 397)
                  .copy_up(1, 263)
                  .copy_up(1, 132)
                  .out,
              {c0, c1});
    // In a picture 3 rows high, column 0's run of 10 rows stays in the planes below it, and column 1 reads it.
    expect_gf(p, fields(16, 3), gf_code().value(v1).copy_up(1, 9).repeat(3).copy_from(1, 7).out,
              {{v1, v1, v1}, {v1, v1, v1}});
}

TEST(gf, code_that_ends_early_reads_zero_bytes) {
    plugin_runner p("gf-pic");
    // Zero bytes are 0x00 0x00: one row copied from row 0 of the same column.
    expect_gf(p, fields(16, 3), gf_code().value(v1).out, {{v1, v1, v1}, {zero, zero, zero}});
    // With s = 4 left over: the copy repeats rows 0-3.
    expect_gf(p, fields(8, 6), gf_code().values({v1, v2}).repeat(4).out, {{v1, v2, v1, v2, v1, v2}});
}

}  // namespace
