// PMS pictures through the built pms-pic: the 8-bit kind over the 256-colour row code, every 16-bit code with
// exact pixels, the header refusals and a damage sweep.
#include "picture_harness.h"
#include "pms_writer.h"

namespace {

// Turns a 16-bit 5-6-5 value into blue, green, red bytes, scaling each field to 0..255 by integer
// division: 0xF800 gives {0, 0, 255} and 0x001F gives {255, 0, 0}.
bytes bgr565(uint32_t v) {
    return {(uint8_t)((v & 31) * 255 / 31), (uint8_t)((v >> 5 & 63) * 255 / 63), (uint8_t)((v >> 11) * 255 / 31)};
}

TEST(pms, eight_bit_rows_in_the_256_colour_code) {
    plugin_runner p("pms-pic");
    pms_fields s;
    // x 4089 plus width 6 ends at 4095, inside the 4096 limit that the header cases test.
    s.x = 4095 - 6;
    s.y = 100;
    s.width = 6;
    s.height = 2;
    for (int i = 0; i < 256; i++) {
        s.palette[3 * i] = (uint8_t)i;
        s.palette[3 * i + 1] = (uint8_t)(i ^ 0x55);
        s.palette[3 * i + 2] = (uint8_t)(255 - i);
    }
    s.codes = {0xF9, 0xFE, 0xFD, 0x00, 0x07, 0x33,  // row 0: escaped 0xFE, four 7s, 0x33
               0xFF, 0x00, 0x10, 0x11, 0x12,        // row 1: three from the row above, three literals
               0xEE, 0xEE};                         // bytes after the last row are not looked at
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(pms_file(s), &pic), ERR_OK);
    expected_picture e;
    e.left = 4089;
    e.top = 100;
    e.width = 6;
    e.height = 2;
    // The file palette holds red, green, blue triplets, while RGBQUAD puts blue first, so 255 - i
    // comes first here.
    for (int i = 0; i < 256; i++) e.palette.push_back(RGBQUAD{(uint8_t)(255 - i), (uint8_t)(i ^ 0x55), (uint8_t)i, 0});
    // Row 1 opens with row 0's first three pixels (0xFE, 7, 7), copied by 0xFF 0x00.
    e.pixels = {0xFE, 7, 7, 7, 7, 0x33, 0xFE, 7, 7, 0x10, 0x11, 0x12};
    expect_picture(pic, e);
}

TEST(pms, sixteen_bit_codes) {
    plugin_runner p("pms-pic");
    pms_fields s;
    s.depth = 16;
    s.x = 3;
    s.y = 4;
    s.width = 6;
    s.height = 5;
    const uint32_t e = 0xBA, f1 = 0xE5, f2 = 0x00;  // e: red 5, green 3, blue 2 in its high bits
    // 0xBA packs red 5 in 3 bits, green 3 in 2 bits and blue 2 in 3 bits (101 11 010). The second
    // byte adds 2, 4 and 2 low bits: for 0xE5, red 5<<2|3 = 23, green 3<<4|9 = 57, blue 2<<2|1 =
    // 9.
    const uint32_t v1 = (5u << 2 | f1 >> 6) << 11 | (3u << 4 | (f1 >> 2 & 15)) << 5 | (2u << 2 | (f1 & 3));
    const uint32_t v2 = (5u << 2 | f2 >> 6) << 11 | (3u << 4 | (f2 >> 2 & 15)) << 5 | (2u << 2 | (f2 & 3));
    s.codes = {
        0x12, 0x34, 0xF8, 0x00, 0xF8, 0xF9, 1, (uint8_t)e, (uint8_t)f1, (uint8_t)f2, 0xFA, 0xFB,  // row 0
        0xFB, 0xFA, 0xFE, 0, 0xFF, 0,                                                          // row 1
        0xFC, 0, 0x1F, 0x00, 0xE0, 0x07, 0xFE, 0,                                              // row 2
        0xFD, 0, 0x55, 0xAA, 0xFF, 1,                                                          // row 3
        0xFD, 2, 0x34, 0x12, 0xFA,                                                             // row 4
    };
    std::vector<uint32_t> row0 = {0x3412, 0xF800, v1, v2, 0, 0};  // no row above the first
    // In row 1, 0xFB reads up and to the left (nothing at column 0, so 0) and 0xFA up and to the
    // right (row0[2]). 0xFE 0 copies two pixels from two rows up, which do not exist yet, and 0xFF
    // 0 copies two from the row above.
    std::vector<uint32_t> row1 = {0, row0[2], 0, 0, row0[4], row0[5]};
    // 0xFC 0 repeats the pair 0x001F, 0x07E0 over four pixels, and 0xFE 0 brings columns 4 and 5
    // down from row 0.
    std::vector<uint32_t> row2 = {0x001F, 0x07E0, 0x001F, 0x07E0, row0[4], row0[5]};
    // 0xFD 0 fills three pixels and 0xFF 1 copies three from the row above. In row 4, 0xFD 2 fills
    // five.
    std::vector<uint32_t> row3 = {0xAA55, 0xAA55, 0xAA55, row2[3], row2[4], row2[5]};
    std::vector<uint32_t> row4 = {0x1234, 0x1234, 0x1234, 0x1234, 0x1234, 0};  // 0xFA in the last column
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(pms_file(s), &pic), ERR_OK);
    expected_picture want;
    want.left = 3;
    want.top = 4;
    want.width = 6;
    want.height = 5;
    want.bit_count = 24;
    want.source_depth = 16;
    for (const auto* row : {&row0, &row1, &row2, &row3, &row4})
        for (uint32_t v : *row) {
            const bytes c = bgr565(v);
            want.pixels.insert(want.pixels.end(), c.begin(), c.end());
        }
    expect_picture(pic, want);
}

TEST(pms, header_rules_refuse_the_file) {
    plugin_runner p("pms-pic");
    pms_fields eight;
    eight.codes = {0x42};
    pms_fields sixteen;
    sixteen.depth = 16;
    sixteen.codes = {0x42, 0x00};
    struct row {
        const char* what;
        pms_fields fields;
        ERRCODE want;
    };
    std::vector<row> rows;
    // Each row starts from a copy of its base, so one case's change never reaches another.
    auto add = [&](const pms_fields& base, auto change, const char* what, ERRCODE want) {
        pms_fields s = base;
        change(s);
        rows.push_back({what, s, want});
    };
    add(eight, [](pms_fields& s) { s.data_offset = 48; }, "depth 8 with data at 48", ERR_NOT_SUPPORTED);
    add(sixteen, [](pms_fields& s) { s.data_offset = 816; }, "depth 16 with data at 816", ERR_NOT_SUPPORTED);
    // x plus width may reach 4096 but not pass it: 4095 + 1 passes, 4095 + 2 and 4000 + 97 are
    // refused.
    add(eight, [](pms_fields& s) { s.x = 4095; }, "x 4095, width 1", ERR_OK);
    add(eight, [](pms_fields& s) { s.x = 4095; s.width = 2; s.codes = {1, 2}; }, "x 4095, width 2", ERR_NOT_SUPPORTED);
    add(sixteen, [](pms_fields& s) { s.y = 4000; s.height = 97; }, "y + height 4097", ERR_NOT_SUPPORTED);
    add(sixteen, [](pms_fields& s) { s.x = -1; }, "x -1", ERR_NOT_SUPPORTED);
    add(sixteen, [](pms_fields& s) { s.width = 0; }, "width 0", ERR_NOT_SUPPORTED);
    add(sixteen, [](pms_fields& s) { s.depth = 24; }, "depth 24", ERR_NOT_SUPPORTED);
    add(sixteen, [](pms_fields& s) { s.codes = {0xFD, 0, 1, 2}; }, "a fill of three pixels for width 1", ERR_NOT_SUPPORTED);
    add(sixteen, [](pms_fields& s) { s.codes = {0xF8, 0x00}; }, "an operand past the end", ERR_NOT_SUPPORTED);
    add(sixteen, [](pms_fields& s) { s.codes = {0xFA}; }, "0xFA as the last byte", ERR_OK);
    add(sixteen, [](pms_fields& s) { s.codes = {0xF9, 0, 1, 2, 9, 9, 9}; }, "0xF9 of one pixel and bytes after", ERR_OK);
    add(eight, [](pms_fields& s) { s.codes = {0xFC, 0, 1, 2}; }, "8-bit pairs past the row", ERR_NOT_SUPPORTED);
    // Both entry points must agree, giving the same code for every header case.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(p.is_supported(pms_file(r.fields)), r.want);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(pms_file(r.fields), &pic), r.want);
    }
    EXPECT_EQ(p.is_supported(bytes{'P', 'M', 0, 0, 0, 0, 16}), ERR_NOT_SUPPORTED);
}

TEST(pms, cancelling_frees_the_picture) {
    plugin_runner p("pms-pic");
    pms_fields s;
    s.depth = 16;
    s.width = 8;
    s.height = 64;
    // Each 0xFD 5 fills 5 + 3 = 8 pixels, one full row of width 8, for 64 rows.
    for (int i = 0; i < 64; i++) s.codes.insert(s.codes.end(), {0xFD, 5, 1, 2});
    progress_recorder host(16);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(pms_file(s), &pic, test_host().cb()), ERR_CANCELLED);
}

TEST(pms, truncated_or_damaged_files_give_a_result) {
    plugin_runner p("pms-pic");
    damage_sweep how;
    how.allowed = {ERR_NOT_SUPPORTED};
    pms_fields s;
    s.depth = 16;
    s.width = 5;
    s.height = 3;
    s.codes = {0xF9, 2, 0x12, 1, 2, 3, 0xFA, 0xFB, 0xFC, 0, 1, 2, 3, 4, 0xFB, 0xFE, 3, 0xFF, 0};
    s.codes.insert(s.codes.end(), {0x10, 0x20, 0xFD, 1, 7, 8});
    sweep_damaged_inputs(p, pms_file(s), how);
    pms_fields e;
    e.width = 6;
    e.height = 2;
    e.codes = {0xFD, 0, 3, 1, 2, 0xFF, 0, 0xFE, 0};
    // The second sweep damages the 6x2 file only at every eleventh position.
    damage_sweep sparse = how;
    sparse.step = 11;
    sweep_damaged_inputs(p, pms_file(e), sparse);
}

}  // namespace
