// VSP-type pictures through the built alicedats-pic: every column, row and 256-colour code with exact pixels
// and palettes, the order of the kinds, the trailing-data rule, the header refusals and a damage sweep.
#include <cstring>

#include "picture_harness.h"
#include "vsp256.h"
#include "vsp_writer.h"

namespace {

// planes[p][line * columns + column] to 4-bit pixels, bit 7 of a byte leftmost.
bytes planar_pixels(const std::vector<bytes>& planes, uint32_t columns, uint32_t lines) {
    bytes pixels;
    for (uint32_t y = 0; y < lines; y++)
        for (uint32_t c = 0; c < columns; c++)
            for (int bit = 7; bit >= 0; bit--) {
                uint8_t v = 0;
                for (size_t p = 0; p < planes.size(); p++) v |= (uint8_t)((planes[p][(size_t)y * columns + c] >> bit & 1) << p);
                pixels.push_back(v);
            }
    return pixels;
}

// Each picture row twice.
bytes doubled_rows(const bytes& pixels, uint32_t width) {
    bytes out;
    for (size_t y = 0; y < pixels.size() / width; y++)
        for (int twice = 0; twice < 2; twice++) out.insert(out.end(), pixels.begin() + (long)(y * width), pixels.begin() + (long)((y + 1) * width));
    return out;
}

std::vector<RGBQUAD> fixed_colours() {
    std::vector<RGBQUAD> q;
    for (int j = 0; j < 16; j++) q.push_back(RGBQUAD{(uint8_t)(j & 1 ? 255 : 0), (uint8_t)(j & 4 ? 255 : 0), (uint8_t)(j & 2 ? 255 : 0), 0});
    return q;
}

// 16 x (blue, red, green) of 4-bit values and what they become.
bytes palette48() {
    bytes p;
    for (int i = 0; i < 16; i++) p.insert(p.end(), {(uint8_t)i, (uint8_t)(15 - i), (uint8_t)(i * 3 & 15)});
    return p;
}
std::vector<RGBQUAD> quads48(const bytes& p) {
    std::vector<RGBQUAD> q;
    for (int i = 0; i < 16; i++) q.push_back(RGBQUAD{(uint8_t)(p[3 * i] * 17), (uint8_t)(p[3 * i + 2] * 17), (uint8_t)(p[3 * i + 1] * 17), 0});
    return q;
}

expected_picture expected(int32_t left, int32_t top, uint32_t width, uint32_t height, uint16_t bits) {
    expected_picture e;
    e.left = left;
    e.top = top;
    e.width = (int32_t)width;
    e.height = (int32_t)height;
    e.bit_count = bits;
    return e;
}

TEST(vsp, column_codes_of_the_four_plane_kind) {
    plugin_runner p("alicedats-pic");
    vsp_columns_fields s;
    s.x1 = 2;
    s.x2 = 4;
    s.y1 = 10;
    s.y2 = 14;
    s.byte9 = 15;
    s.palette = palette48();
    s.codes = {
        // column 0
        1, 3, 0xA5,                  // plane 0: fill
        2, 1, 0x0F, 0xF0,            // plane 1: pairs
        6, 1, 0, 0x33, 3, 2,         // plane 2: inversion on, a fill leaves it on, plane 0 inverted
        7, 1, 0x80, 0x81, 4, 0,      // plane 3: an escaped byte, two bytes as they are, plane 1 as it is
        // column 1
        0, 3,                        // plane 0: the previous column's plane 0
        3, 3,                        // plane 1: this column's plane 0, no longer inverted
        1, 3, 0xC3,                  // plane 2
        2, 0, 0x12, 0x34, 2, 0, 0x56, 0x78,  // plane 3
    };
    // Lines by column: planes[p][line * 2 + column].
    const std::vector<bytes> planes = {
        {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5},
        {0x0F, 0xA5, 0xF0, 0xA5, 0x0F, 0xA5, 0xF0, 0xA5},
        {0x33, 0xC3, 0x5A, 0xC3, 0x5A, 0xC3, 0x5A, 0xC3},
        {0x01, 0x12, 0x80, 0x34, 0x81, 0x56, 0xF0, 0x78},
    };
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(vsp_columns_file(s), &pic), ERR_OK);
    expected_picture e = expected(16, 10, 16, 4, 4);
    e.palette = quads48(s.palette);
    e.pixels = planar_pixels(planes, 2, 4);
    expect_picture(pic, e);
}

TEST(vsp, three_plane_kind_doubles_its_lines_in_fixed_colours) {
    plugin_runner p("alicedats-pic");
    vsp_columns_fields s;
    s.three_planes = true;
    s.x1 = 0;
    s.x2 = 1;
    s.y1 = 5;
    s.y2 = 7;
    s.palette[15] = 0xFF;  // byte 25: not a 4-bit value, so not the four-plane kind
    s.codes = {1, 1, 0xF0, 0x3C, 0x3D, 7, 0x00, 0x99};
    const std::vector<bytes> planes = {{0xF0, 0xF0}, {0x3C, 0x3D}, {0x00, 0x99}};
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(vsp_columns_file(s), &pic), ERR_OK);
    expected_picture e = expected(0, 10, 8, 4, 4);
    e.palette = fixed_colours();
    e.pixels = doubled_rows(planar_pixels(planes, 1, 2), 8);
    expect_picture(pic, e);
}

// Three stored rows of W = 2 through every row code; planes[p][row * 2 + column].
const bytes row_codes = {
    // row 0
    1, 0x11, 0x20,        // plane 0: an escaped byte and a plain one
    2, 0x44,              // plane 1: two bytes of 0x44
    0, 0x02, 0x66,        // plane 2: a fill
    15, 0x02,             // plane 3: plane 0 of this row
    // row 1
    0x30, 0x31, 0x40, 0x41, 0x50, 0x51,
    15, 0x82,             // plane 3: plane 1 of this row
    // row 2
    8,                    // plane 0: row 0, one column to the right
    0, 0x82,              // plane 1: the same by the long form
    1, 0x77, 1, 0x78,     // plane 2
    14, 0x02,             // plane 3: plane 2 of this row
};
const std::vector<bytes> row_planes = {
    {0x11, 0x20, 0x30, 0x31, 0x20, 0x00},
    {0x44, 0x44, 0x40, 0x41, 0x44, 0x00},
    {0x66, 0x66, 0x50, 0x51, 0x77, 0x78},
    {0x11, 0x20, 0x40, 0x41, 0x77, 0x78},
};

TEST(vsp, row_codes_in_both_row_kinds) {
    plugin_runner p("alicedats-pic");
    {
        // Fixed colours: position 80 is the start of the second line pair.
        vsp_rows_fields s;
        s.position = 80;
        s.w = 2;
        s.h = 3;
        s.codes = row_codes;
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(vsp_rows_file(s), &pic), ERR_OK);
        expected_picture e = expected(0, 2, 16, 6, 4);
        e.palette = fixed_colours();
        e.pixels = doubled_rows(planar_pixels(row_planes, 2, 3), 16);
        expect_picture(pic, e);
    }
    {
        vsp_rows_fields s;
        s.palette = palette48();
        s.position = 80 * 3 + 5;
        s.w = 2;
        s.h = 3;
        s.codes = row_codes;
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(vsp_rows_file(s), &pic), ERR_OK);
        expected_picture e = expected(40, 3, 16, 3, 4);
        e.palette = quads48(s.palette);
        e.pixels = planar_pixels(row_planes, 2, 3);
        expect_picture(pic, e);
    }
}

bytes rgb_palette() {
    bytes p;
    for (int i = 0; i < 256; i++) p.insert(p.end(), {(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i * 7)});
    return p;
}
std::vector<RGBQUAD> rgb_quads(const bytes& p) {
    std::vector<RGBQUAD> q;
    for (int i = 0; i < 256; i++) q.push_back(RGBQUAD{p[3 * i + 2], p[3 * i + 1], p[3 * i], 0});
    return q;
}

TEST(vsp, codes_of_the_256_colour_kind) {
    plugin_runner p("alicedats-pic");
    vsp256_fields s;
    s.x1 = 10;
    s.x2 = 17;
    s.y1 = 3;
    s.y2 = 6;
    s.palette = rgb_palette();
    s.codes = {
        0xFE, 0x05,                                      // row 0: two rows up is outside the picture: 0
        0xF8, 0xFC, 0x01, 0x02, 0xFD, 0x00, 0x09, 0xF7,  // row 1: escaped 0xFC, literals, a fill of 4
        0xFC, 0x00, 0x11, 0x22, 0x33, 0x44,              // row 2: three pairs
        0xFE, 0x00, 0xFF, 0x02,                          // row 3: 3 from row 1, 5 from row 2
    };
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(vsp256_file(s), &pic), ERR_OK);
    expected_picture e = expected(10, 3, 8, 4, 8);
    e.palette = rgb_quads(s.palette);
    e.pixels = {0, 0, 0, 0, 0, 0, 0, 0,
                0xFC, 0x01, 0x02, 0x09, 0x09, 0x09, 0x09, 0xF7,
                0x11, 0x22, 0x11, 0x22, 0x11, 0x22, 0x33, 0x44,
                0xFC, 0x01, 0x02, 0x22, 0x11, 0x22, 0x33, 0x44};
    expect_picture(pic, e);
    // x1 = x2: one pixel wide.
    s.x2 = s.x1;
    s.codes = {0x42, 0x43, 0x44, 0x45};
    ASSERT_EQ(p.get_picture(vsp256_file(s), &pic), ERR_OK);
    e = expected(10, 3, 1, 4, 8);
    e.palette = rgb_quads(s.palette);
    e.pixels = {0x42, 0x43, 0x44, 0x45};
    expect_picture(pic, e);
}

// The decoder on its own, on codes the check would refuse (a file may change between check and decode).
TEST(vsp256, runs_stop_at_the_row_end_without_the_check) {
    bytes codes = {0xFD, 0xFF, 7, 0xFF, 0x10, 0xFE, 0xFF};
    bytestream s(nullptr);
    ASSERT_TRUE(s.open_memory("codes", codes.data(), (uint32_t)codes.size(), false, 0));
    bytes block(4 * 3, 0xAA);
    for (uint32_t y = 0; y < 3; y++) memset(block.data() + 4 * y, 0, 3);
    progress_reporter reporter;
    ASSERT_EQ(decode_vsp256(s, 3, 3, block.data(), 4, reporter), ERR_OK);
    // Top row first from the end of the block: a fill of 259 bytes, a copy of 258, a copy from two rows up.
    EXPECT_EQ(block, (bytes{7, 7, 7, 0xAA, 7, 7, 7, 0xAA, 7, 7, 7, 0xAA}));
    s.close();
}

// A four-plane picture of one column and `lines` lines whose codes take lines x 4 + extra bytes (extra code-7
// escapes in plane 3), padded with `trailing` bytes after them.
bytes trailing_case(uint16_t lines, uint32_t extra, uint32_t trailing) {
    vsp_columns_fields s;
    s.y2 = lines;
    for (int plane = 0; plane < 3; plane++) s.codes.insert(s.codes.end(), lines, (uint8_t)(0x20 + plane));
    for (uint32_t i = 0; i < lines; i++) {
        if (i < extra) s.codes.push_back(7);
        s.codes.push_back(0x40);
    }
    bytes f = vsp_columns_file(s);
    f.resize(f.size() + trailing, 0xEE);
    return f;
}

TEST(vsp, bytes_after_the_codes_follow_the_sector_rule) {
    plugin_runner p("alicedats-pic");
    struct row {
        const char* what;
        bytes file;
        ERRCODE want;
    };
    // 58 + 4 x 400 + 135 = 1793 bytes of picture.
    const std::vector<row> rows = {
        {"2048 bytes, 255 after the codes", trailing_case(400, 135, 255), ERR_OK},
        {"2048 bytes, 256 after the codes", trailing_case(400, 134, 256), ERR_NOT_SUPPORTED},
        {"256 bytes, 190 after the codes of 2 lines", trailing_case(2, 0, 190), ERR_OK},
        {"4 x lines after the codes", trailing_case(2, 0, 8), ERR_OK},
        {"one more", trailing_case(2, 0, 9), ERR_NOT_SUPPORTED},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(p.is_supported(r.file), r.want);
    }
}

TEST(vsp, header_and_code_rules_refuse_the_file) {
    plugin_runner p("alicedats-pic");
    vsp_columns_fields four;
    four.x2 = 1;
    four.y2 = 1;
    four.codes = {0x20, 0x21, 0x22, 0x23};
    vsp_rows_fields rows;
    rows.palette = palette48();
    rows.w = 1;
    rows.h = 1;
    rows.codes = {0x20, 0x21, 0x22, 0x23};
    vsp256_fields k5;
    k5.codes = {0x42};
    struct row {
        const char* what;
        bytes file;
    };
    std::vector<row> table;
    auto columns = [&](auto change, const char* what) {
        vsp_columns_fields s = four;
        change(s);
        table.push_back({what, vsp_columns_file(s)});
    };
    columns([](vsp_columns_fields& s) { s.x1 = 1; s.x2 = 1; }, "x2 = x1: no columns");
    columns([](vsp_columns_fields& s) { s.y1 = 1; s.y2 = 1; }, "y2 = y1: no lines");
    columns([](vsp_columns_fields& s) { s.x1 = 3; s.x2 = 2; }, "x2 < x1");
    columns([](vsp_columns_fields& s) { s.byte8 = 1; }, "byte 8 not 0");
    columns([](vsp_columns_fields& s) { s.byte9 = 16; }, "byte 9 above 15");
    columns([](vsp_columns_fields& s) { s.x2 = 81; }, "x2 past 80");
    columns([](vsp_columns_fields& s) { s.codes = {1, 1, 0x20, 0x21, 0x22, 0x23}; }, "a fill past the column");
    columns([](vsp_columns_fields& s) { s.codes = {0x20, 0x21, 0x22, 2}; }, "operands past the end");
    auto row_kind = [&](auto change, const char* what) {
        vsp_rows_fields s = rows;
        change(s);
        table.push_back({what, vsp_rows_file(s)});
    };
    row_kind([](vsp_rows_fields& s) { s.position_flag = false; }, "P without bit 15");
    row_kind([](vsp_rows_fields& s) { s.position = 32000; }, "position past 31999");
    row_kind([](vsp_rows_fields& s) { s.w = 0; }, "W = 0");
    row_kind([](vsp_rows_fields& s) { s.w = 81; }, "W = 81");
    row_kind([](vsp_rows_fields& s) { s.h = 401; }, "H = 401");
    row_kind([](vsp_rows_fields& s) { s.codes = {2, 0x20, 0x21, 0x22, 0x23}; }, "a run past the plane row");
    row_kind([](vsp_rows_fields& s) { s.palette[0] = 16; }, "a palette value above 15");
    auto k5_kind = [&](auto change, const char* what) {
        vsp256_fields s = k5;
        change(s);
        table.push_back({what, vsp256_file(s)});
    };
    k5_kind([](vsp256_fields& s) { s.x1 = 2; s.x2 = 1; }, "256 colours, x2 < x1");
    k5_kind([](vsp256_fields& s) { s.y2 = 480; s.y1 = 480; }, "256 colours, y1 past 479");
    k5_kind([](vsp256_fields& s) { s.codes = {0xFD, 0}; }, "256 colours, a fill past the row");
    k5_kind([](vsp256_fields& s) { s.codes = {}; }, "256 colours, no codes");
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(p.is_supported(r.file), ERR_NOT_SUPPORTED);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(r.file, &pic), ERR_NOT_SUPPORTED);
    }
}

TEST(vsp, kinds_are_tried_in_their_order) {
    plugin_runner p("alicedats-pic");
    // 48 zero bytes, P, W and H: the fixed-colour row kind, never the palette one.
    vsp_rows_fields s;
    s.w = 1;
    s.h = 1;
    s.codes = {0x20, 0x21, 0x22, 0x23};
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(vsp_rows_file(s), &pic), ERR_OK);
    EXPECT_EQ(pic.info()->header.biHeight, 2);
    // A column file whose 48 bytes at 10 are all 4-bit values is the four-plane kind, however the three-plane
    // walk would go.
    vsp_columns_fields c;
    c.x2 = 1;
    c.y2 = 1;
    c.codes = {0x20, 0x21, 0x22, 0x23};
    ASSERT_EQ(p.get_picture(vsp_columns_file(c), &pic), ERR_OK);
    EXPECT_EQ(pic.info()->header.biHeight, 1);
}

TEST(vsp, cancelling_frees_the_picture) {
    plugin_runner p("alicedats-pic");
    vsp256_fields s;
    s.x2 = 15;
    s.y2 = 63;
    s.codes = bytes(16 * 64, 0x10);
    progress_recorder host(16);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(vsp256_file(s), &pic, test_host().cb()), ERR_CANCELLED);
}

TEST(vsp, truncated_or_damaged_files_give_a_result) {
    plugin_runner p("alicedats-pic");
    damage_sweep how;
    how.allowed = {ERR_NOT_SUPPORTED};
    vsp_columns_fields four;
    four.x2 = 2;
    four.y2 = 3;
    four.palette = palette48();
    four.codes = {1, 2, 0x55, 0x20, 0x21, 0x22, 6, 3, 2, 7, 1, 0x30, 0x31, 0, 2, 2, 0, 1, 2, 0x99, 5, 2, 0x40, 0x41, 0x42};
    sweep_damaged_inputs(p, vsp_columns_file(four), how);
    vsp_rows_fields rows;
    rows.palette = palette48();
    rows.w = 2;
    rows.h = 3;
    rows.codes = row_codes;
    sweep_damaged_inputs(p, vsp_rows_file(rows), how);
    vsp256_fields k5;
    k5.x2 = 7;
    k5.y2 = 2;
    k5.codes = {0xFD, 4, 1, 0xFC, 0, 2, 3, 0x44, 0x45, 0xFE, 5};
    damage_sweep sparse = how;
    sparse.step = 5;
    sweep_damaged_inputs(p, vsp256_file(k5), sparse);
}

}  // namespace
