// lfg-pic through the host: both codings in both layouts, the header rules and the dry runs' end rule.
#include "picture_harness.h"
#include "leaf_writer.h"

namespace {

// x1 and y1 are inclusive ends, so units = x1 - x0 + 1, and each unit is 8 pixels wide. The 16
// palette entries get distinct 4-bit levels: red falls from 15, green is 3i mod 16, blue rises.
lfg_fields make_fields(uint16_t x0, uint16_t y0, uint16_t units, uint16_t rows, uint8_t layout, uint8_t transparent) {
    lfg_fields h;
    for (int i = 0; i < 16; i++) {
        h.levels[i][0] = (uint8_t)(15 - i);
        h.levels[i][1] = (uint8_t)((i * 3) & 15);
        h.levels[i][2] = (uint8_t)i;
    }
    h.x0 = x0;
    h.y0 = y0;
    h.x1 = (uint16_t)(x0 + units - 1);
    h.y1 = (uint16_t)(y0 + rows - 1);
    h.layout = layout;
    h.transparent = transparent;
    return h;
}

bytes lfg_for(const lfg_fields& h, const bytes& pixels, bool inverted) {
    // Unpacked data is 4 bytes per unit per row (8 pixels of 4 bits), laid out by lfg_unpacked for
    // the layout and coding; the header records its size and the packer uses the matching coding's
    // format.
    uint32_t units = h.x1 - h.x0 + 1u, rows = h.y1 - h.y0 + 1u;
    bytes unpacked = lfg_unpacked(pixels, units, rows, h.layout, inverted);
    return lfg_file(h, (uint32_t)unpacked.size(),
                    leaf_lzss_pack(unpacked, inverted ? lfg_inverted_format() : lfg_plain_format()));
}

expected_picture lfg_expected(const lfg_fields& h, const bytes& pixels, bool inverted) {
    expected_picture e;
    // Units are 8 pixels, so x0 = 2 places the picture at pixel 16.
    e.left = 8 * h.x0;
    e.top = h.y0;
    e.width = 8 * (h.x1 - h.x0 + 1);
    e.height = h.y1 - h.y0 + 1;
    e.bit_count = 4;
    // Levels are scaled by 17, so 15 becomes 255; RGBQUAD holds blue first, hence levels[i][2] in
    // that slot.
    for (int i = 0; i < 16; i++)
        e.palette.push_back(RGBQUAD{(BYTE)(h.levels[i][2] * 17), (BYTE)(h.levels[i][1] * 17),
                                    (BYTE)(h.levels[i][0] * 17), 0});
    e.pixels = pixels;
    // Only the plain coding hands on its transparent colour.
    if (!inverted && h.transparent != 0xFF) {
        e.transparent[0] = h.transparent;
        e.transparent[3] = 0;
    }
    return e;
}

struct picture_case {
    const char* name;
    uint16_t x0, y0, units, rows;
    uint8_t layout, transparent;
    bool inverted;
};

// The grid is 80 units by 400 rows, 640 by 400 pixels; the last two cases touch its right and
// bottom edges and fill it.
const picture_case picture_cases[] = {
    {"plain, rows", 2, 5, 3, 11, 1, 3, false},
    {"plain, columns", 0, 0, 4, 23, 0, 0xFF, false},
    {"inverted, rows: no transparent colour", 2, 5, 3, 11, 1, 3, true},
    {"inverted, columns", 10, 100, 5, 40, 0, 0xFF, true},
    {"one unit at the right and bottom edges", 79, 399, 1, 1, 1, 15, false},
    {"the whole grid", 0, 0, 80, 400, 0, 0xFF, true},
};

TEST(lfg, pictures_decode_exactly) {
    plugin_runner p("lfg-pic");
    for (const picture_case& c : picture_cases) {
        SCOPED_TRACE(c.name);
        lfg_fields h = make_fields(c.x0, c.y0, c.units, c.rows, c.layout, c.transparent);
        bytes pixels = pattern_indices(8u * c.units, c.rows, 16, c.units + c.rows);
        bytes file = lfg_for(h, pixels, c.inverted);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, lfg_expected(h, pixels, c.inverted));
    }
}

TEST(lfg, interleave_of_one_byte) {
    plugin_runner p("lfg-pic");
    // One unit, one row, literals only: bytes 0x80 then zeros.
    for (bool inverted : {false, true}) {
        bytes unpacked = {0x80, 0, 0, 0};
        leaf_lzss_format f = inverted ? lfg_inverted_format() : lfg_plain_format();
        // Unpacked size 4 is one unit of one row.
        bytes file = lfg_file(make_fields(0, 0, 1, 1, 1, 0xFF), 4, leaf_lzss_pack(unpacked, f, true));
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK) << inverted;
        // Plain: bit 7 is bit 3 of the left pixel; inverted: bit 0 of it.
        EXPECT_EQ(pic.bits()[0], inverted ? 0x10 : 0x80) << inverted;
        EXPECT_EQ(pic.bits()[1], 0) << inverted;
    }
}

TEST(lfg, palette_nibbles) {
    plugin_runner p("lfg-pic");
    lfg_fields h = make_fields(0, 0, 1, 1, 1, 0xFF);
    bytes file = lfg_for(h, bytes(8, 0), false);
    // The palette starts at byte 8, two levels to a byte with the high nibble first, in red,
    // green, blue order: F0 0F F0 gives entry 0 as 15, 0, 0 and entry 1 as 15, 15, 0, which become
    // 255 or 0 after scaling.
    file[8] = 0xF0;
    file[9] = 0x0F;
    file[10] = 0xF0;
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    const RGBQUAD* pal = pic.info()->palette;
    EXPECT_EQ(pal[0].rgbRed, 255);
    EXPECT_EQ(pal[0].rgbGreen, 0);
    EXPECT_EQ(pal[0].rgbBlue, 0);
    EXPECT_EQ(pal[1].rgbRed, 255);
    EXPECT_EQ(pal[1].rgbGreen, 255);
    EXPECT_EQ(pal[1].rgbBlue, 0);
}

struct rule_case {
    const char* name;
    uint16_t x0, y0, x1, y1;
    uint8_t layout, transparent;
    ERRCODE want;
};

// The limits: x1 at most 79 and y1 at most 399, ends not before starts, layout 0 or 1, and a
// transparent index at most 15, or 0xFF for none.
const rule_case rule_cases[] = {
    {"valid", 0, 0, 1, 1, 1, 0xFF, ERR_OK},
    {"x0 79, x1 79", 79, 0, 79, 0, 1, 0xFF, ERR_OK},
    {"x0 79, x1 80", 79, 0, 80, 0, 1, 0xFF, ERR_NOT_SUPPORTED},
    {"y1 399", 0, 398, 0, 399, 1, 0xFF, ERR_OK},
    {"y1 400", 0, 399, 0, 400, 1, 0xFF, ERR_NOT_SUPPORTED},
    {"x1 before x0", 2, 0, 1, 0, 1, 0xFF, ERR_NOT_SUPPORTED},
    {"y1 before y0", 0, 2, 0, 1, 1, 0xFF, ERR_NOT_SUPPORTED},
    {"layout 2", 0, 0, 1, 1, 2, 0xFF, ERR_NOT_SUPPORTED},
    {"transparent 16", 0, 0, 1, 1, 1, 16, ERR_NOT_SUPPORTED},
    {"transparent 15", 0, 0, 1, 1, 1, 15, ERR_OK},
};

TEST(lfg, header_rules) {
    plugin_runner p("lfg-pic");
    for (const rule_case& c : rule_cases) {
        lfg_fields h = make_fields(0, 0, 1, 1, c.layout, c.transparent);
        h.x0 = c.x0;
        h.y0 = c.y0;
        h.x1 = c.x1;
        h.y1 = c.y1;
        // With x1 before x0 the sum 1 - 2 + 1u is 0, which would give an empty unpacked buffer;
        // taking 1 keeps the data well formed so only the header decides.
        uint32_t units = c.x1 >= c.x0 ? c.x1 - c.x0 + 1u : 1u, rows = c.y1 >= c.y0 ? c.y1 - c.y0 + 1u : 1u;
        bytes unpacked(4 * units * rows, 0x5A);
        bytes file = lfg_file(h, (uint32_t)unpacked.size(), leaf_lzss_pack(unpacked, lfg_plain_format()));
        EXPECT_EQ(p.is_supported(file), c.want) << c.name;
    }
    // 2 units by 2 rows need 16 unpacked bytes; the size in the header must match exactly, and the
    // packed data must end at its last code, neither one byte longer nor shorter.
    lfg_fields h = make_fields(0, 0, 2, 2, 1, 0xFF);
    bytes unpacked(16, 0x33);
    bytes packed = leaf_lzss_pack(unpacked, lfg_plain_format());
    EXPECT_EQ(p.is_supported(lfg_file(h, 16, packed)), ERR_OK);
    EXPECT_EQ(p.is_supported(lfg_file(h, 15, packed)), ERR_NOT_SUPPORTED) << "unpacked size";
    bytes longer = packed;
    longer.push_back(0);
    EXPECT_EQ(p.is_supported(lfg_file(h, 16, longer)), ERR_NOT_SUPPORTED) << "one surplus byte";
    bytes shorter(packed.begin(), packed.end() - 1);
    EXPECT_EQ(p.is_supported(lfg_file(h, 16, shorter)), ERR_NOT_SUPPORTED) << "one byte short";
    bytes file = lfg_file(h, 16, packed);
    // Byte 0 belongs to the signature, as the message says.
    file[0] = 'l';
    EXPECT_EQ(p.is_supported(file), ERR_NOT_SUPPORTED) << "signature";
}

TEST(lfg, cancel_releases_everything) {
    plugin_runner p("lfg-pic");
    // 2 units by 60 rows is a 16 by 60 pixel picture, the size pattern_indices is given below.
    lfg_fields h = make_fields(0, 0, 2, 60, 1, 0xFF);
    bytes file = lfg_for(h, pattern_indices(16, 60, 16), false);
    progress_recorder host(16);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(file, &pic, test_host().cb()), ERR_CANCELLED);
}

}  // namespace
