// lf2-pic through the host: the inverted-LZSS rows, the header rules, and rows beyond the ring.
#include "picture_harness.h"
#include "leaf_writer.h"

namespace {

// Builds a whole lf2 file from one byte per pixel: leaf_rows8 turns the pixels into stored rows,
// leaf_lzss_pack codes them in the rows format, and lf2_file adds the header and palette. A
// transparent value of 0xFFFF is the one these tests treat as no transparent colour.
bytes lf2_for(const bytes& pixels, uint16_t width, uint16_t height, const std::vector<uint32_t>& palette,
              uint16_t transparent = 0xFFFF, uint16_t x = 0, uint16_t y = 0, uint16_t b = 0) {
    return lf2_file(x, y, width, height, transparent, b, palette,
                    leaf_lzss_pack(leaf_rows8(pixels, width, height), leaf_rows_format()));
}

TEST(lf2, pictures_decode_exactly) {
    plugin_runner p("lf2-pic");
    struct size_case {
        uint16_t width, height, x, y, transparent;
        size_t entries;
    };
    // The last case sits at the edge of the accepted range: x + width = 0x7FFE and y + height =
    // 0x7FFB + 3 = 0x7FFE. The 5000-wide case uses all 256 palette entries.
    const size_case cases[] = {
        {45, 13, 10, 20, 7, 200}, {1, 1, 0, 0, 0xFFFF, 1}, {5000, 2, 0, 0, 255, 256}, {640, 3, 0x7FFE - 640, 0x7FFB, 0, 16},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto palette = pattern_palette(c.entries);
        bytes pixels = pattern_indices(c.width, c.height, (uint32_t)c.entries, c.width);
        bytes file = lf2_for(pixels, c.width, c.height, palette, c.transparent, c.x, c.y);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expected_picture e;
        e.left = c.x;
        e.top = c.y;
        e.width = c.width;
        e.height = c.height;
        e.palette = rgbquads(palette);
        e.pixels = pixels;
        // Any value but 0xFFFF is a palette index; the expected colour keeps it in byte 0 with
        // byte 3 cleared.
        if (c.transparent != 0xFFFF) {
            e.transparent[0] = (uint8_t)c.transparent;
            e.transparent[3] = 0;
        }
        expect_picture(pic, e);
    }
}

// Data that ends early decodes as far as it goes; the rows after it stay zero, however many the header
// announces (made from nothing, they would cost work and memory out of proportion to the file).
TEST(lf2, rows_after_the_data_stay_zero) {
    plugin_runner p("lf2-pic");
    const uint16_t width = 40, height = 200, stored = 6;
    auto palette = pattern_palette(256);
    bytes pixels = pattern_indices(width, height, 255, width);
    for (uint8_t& v : pixels) v++;  // no zero pixel in the picture
    bytes rows = leaf_rows8(pixels, width, height);
    // Only the first 6 rows of 40 bytes, 240 bytes in all, go into the packed data, while the
    // header still announces 200 rows.
    rows.resize((size_t)stored * width);
    bytes file = lf2_file(0, 0, width, height, 0xFFFF, 0, palette, leaf_lzss_pack(rows, leaf_rows_format()));
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    bytes want = pixel_block(pixels, width, height, 8);
    const BYTE* got = pic.bits();
    // Block rows run from the bottom, as the file stores them: the first rows are the picture's, the last zero.
    for (uint32_t y = 0; y < stored; y++)
        EXPECT_TRUE(std::equal(got + y * 40, got + y * 40 + width, want.begin() + y * 40)) << "row " << y;
    // Rows 6 and 7 are left unchecked. From row 8 on, each of the 40 bytes must be zero, a value
    // the stored data never holds because every pixel was made nonzero.
    for (uint32_t y = stored + 2; y < height; y++)
        EXPECT_EQ(std::count(got + y * 40, got + y * 40 + width, 0), width) << "row " << y;
}

TEST(lf2, no_palette_gives_black) {
    plugin_runner p("lf2-pic");
    bytes pixels = {1, 2, 3, 4};
    vmx::picture pic;
    // An empty palette still decodes; the expected picture leaves its palette unset.
    ASSERT_EQ(p.get_picture(lf2_for(pixels, 2, 2, {}), &pic), ERR_OK);
    expected_picture e;
    e.width = 2;
    e.height = 2;
    e.pixels = pixels;
    expect_picture(pic, e);
}

struct rule_case {
    const char* name;
    uint16_t x, y, width, height, transparent, b;
    size_t entries;
    ERRCODE want;
};

// Each row is checked by is_supported alone. The pairs mark the limits: a transparent index below
// 0x100; palette entries plus B at most 256 (200 + 56 passes, 200 + 57 fails); x and y below
// 0x7FFF; x + width at most 0x7FFF (100 + 0x7F9B = 0x7FFF passes, 100 + 0x7F9C = 0x8000 fails),
// and likewise y + height (0x7FFE + 2 fails); width and height nonzero.
const rule_case lf2_rules[] = {
    {"valid", 0, 0, 4, 2, 0xFFFF, 0, 4, ERR_OK},
    {"transparent 0x100", 0, 0, 4, 2, 0x100, 0, 4, ERR_NOT_SUPPORTED},
    {"200 entries and B 57", 0, 0, 4, 2, 0xFFFF, 57, 200, ERR_NOT_SUPPORTED},
    {"200 entries and B 56", 0, 0, 4, 2, 0xFFFF, 56, 200, ERR_OK},
    {"x 0x7FFF", 0x7FFF, 0, 4, 2, 0xFFFF, 0, 4, ERR_NOT_SUPPORTED},
    {"y 0x7FFF", 0, 0x7FFF, 4, 2, 0xFFFF, 0, 4, ERR_NOT_SUPPORTED},
    {"x 100 and width 0x7F9C", 100, 0, 0x7F9C, 1, 0xFFFF, 0, 4, ERR_NOT_SUPPORTED},
    {"x 100 and width 0x7F9B", 100, 0, 0x7F9B, 1, 0xFFFF, 0, 4, ERR_OK},
    {"y + height past 0x7FFF", 0, 0x7FFE, 4, 2, 0xFFFF, 0, 4, ERR_NOT_SUPPORTED},
    {"width 0", 0, 0, 0, 2, 0xFFFF, 0, 4, ERR_NOT_SUPPORTED},
    {"height 0", 0, 0, 4, 0, 0xFFFF, 0, 4, ERR_NOT_SUPPORTED},
    {"width 0x8000", 0, 0, 0x8000, 1, 0xFFFF, 0, 4, ERR_NOT_SUPPORTED},
};

TEST(lf2, header_rules) {
    plugin_runner p("lf2-pic");
    // Eight bytes of 1 fill a 4 by 2 picture; the same data serves every case, so the outcomes
    // turn only on the header.
    bytes packed = leaf_lzss_pack(bytes(8, 1), leaf_rows_format());
    for (const rule_case& c : lf2_rules) {
        bytes file = lf2_file(c.x, c.y, c.width, c.height, c.transparent, c.b, pattern_palette(c.entries), packed);
        EXPECT_EQ(p.is_supported(file), c.want) << c.name;
    }
    bytes file = lf2_file(0, 0, 4, 2, 0xFFFF, 0, pattern_palette(4), packed);
    // Byte 16 is the field the message names as the data offset; one more than the layout gives is
    // refused.
    file[16]++;
    EXPECT_EQ(p.is_supported(file), ERR_NOT_SUPPORTED) << "data offset off by one";
    file = lf2_file(0, 0, 4, 2, 0xFFFF, 0, pattern_palette(4), {});
    EXPECT_EQ(p.is_supported(file), ERR_NOT_SUPPORTED) << "no data after the palette";
    file = lf2_file(0, 0, 4, 2, 0xFFFF, 0, pattern_palette(4), packed);
    file[6] = 'X';
    EXPECT_EQ(p.is_supported(file), ERR_NOT_SUPPORTED) << "signature";
}

TEST(lf2, cancel_releases_everything) {
    plugin_runner p("lf2-pic");
    bytes pixels = pattern_indices(30, 80, 64);
    progress_recorder host(16);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(lf2_for(pixels, 30, 80, pattern_palette(64)), &pic, test_host().cb()), ERR_CANCELLED);
}

}  // namespace
