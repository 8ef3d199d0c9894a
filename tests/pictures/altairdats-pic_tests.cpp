// altairdats-pic through the host: the three types with every copy kind and the colour cache, copies from before
// the picture or from units not decoded yet, the header rules, damaged files and cancel.
#include "altairdats_writer.h"
#include "packed_pictures.h"

namespace {

// 0x0421 sets bits 0, 5 and 10, so each word repeats i mod 32 in all three 5-bit fields: i = 3
// gives 0x0C63, and the values cycle every 32 entries, so every palette made here is grey.
std::vector<uint16_t> grey_words(size_t n) {
    std::vector<uint16_t> w;
    for (size_t i = 0; i < n; i++) w.push_back((uint16_t)((i % 32) * 0x0421));
    return w;
}

// Scales each 5-bit field by 255 over 31 with integer division, so 31 gives 255 and 16 gives 131;
// bits 10–14 go into the quad's first byte.
std::vector<RGBQUAD> scaled(const std::vector<uint16_t>& words) {
    std::vector<RGBQUAD> q;
    for (uint16_t c : words)
        q.push_back({(BYTE)((c >> 10 & 31) * 255 / 31), (BYTE)((c >> 5 & 31) * 255 / 31), (BYTE)((c & 31) * 255 / 31), 0});
    return q;
}

// The palette comes from the stored colour words, cut to 256 entries, so 301 stored words expect
// 256.
expected_picture indexed(const altairdats_fields& f, uint16_t bits, const bytes& pixels) {
    expected_picture e;
    e.left = f.x;
    e.top = f.y;
    e.width = f.width;
    e.height = f.height;
    e.bit_count = bits;
    e.palette = scaled(f.colours);
    if (e.palette.size() > 256) e.palette.resize(256);
    e.pixels = pixels;
    return e;
}

TEST(altairdats_pic, copies_of_every_kind_in_256_colours) {
    plugin_runner p("altairdats-pic");
    altairdats_fields f;
    f.x = 7, f.y = 9, f.width = 40, f.height = 3;
    f.colours = grey_words(256);
    altair_bits c;
    bytes want;
    for (uint8_t i = 1; i <= 40; i++) c.literal8(i), want.push_back(i);
    // The window starts in this test (0 at column 0, 4 at column 20, 8 at column 30) match column
    // minus 16, capped at width minus 32 and floored at 0; the first argument is the offset into
    // that window.
    c.copy_row_above(0, 20);  // column 0: the window starts at 0
    for (uint8_t i = 1; i <= 20; i++) want.push_back(i);
    c.copy_row_above(0, 10);  // column 20: at 4
    for (uint8_t i = 5; i <= 14; i++) want.push_back(i);
    c.copy_row_above(0, 10);  // column 30, past 40 - 16: at 8
    for (uint8_t i = 9; i <= 18; i++) want.push_back(i);
    c.copy_rows_above(2, 3, 5);  // row 2 from row 0, column 3
    for (uint8_t i = 4; i <= 8; i++) want.push_back(i);
    c.copy_back(5, 3);
    for (uint8_t i = 4; i <= 6; i++) want.push_back(i);
    c.literal8(99);
    c.copy_back(1, 1000);  // repeats 99, cut at the picture's end
    // want holds 89 units here and the other 31 of the 120 are all 99, so the 1000-unit copy is
    // cut at the picture's end rather than refused.
    want.resize(120, 99);
    const bytes file = make_altairdats(f, c.data);
    EXPECT_EQ(p.is_supported(file), ERR_OK);
    vmx::picture got;
    ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
    expect_picture(got, indexed(f, 8, want));
}

TEST(altairdats_pic, sixteen_colours_code_a_filler_unit_on_odd_widths) {
    plugin_runner p("altairdats-pic");
    altairdats_fields f;
    f.type = 0, f.width = 5, f.height = 2;
    f.colours = grey_words(3);  // odd: a filler word follows
    altair_bits c;
    for (uint8_t i : {1, 2, 3, 4, 5, 15}) c.literal4(i);
    c.copy_row_above(2, 4);  // 3 4 5 and the filler 15
    c.literal4(7), c.literal4(8);
    const bytes file = make_altairdats(f, c.data);
    vmx::picture got;
    ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
    expected_picture e = indexed(f, 4, {});
    // Each row holds six units, the sixth a filler, and rows sit bottom-up in 4-byte strides: row
    // 1 (3 4 5 15 7 8) packs to 0x34 0x5F 0x78 before row 0 (1 2 3 4 5 15), with the filler kept
    // in a low nibble.
    e.block = {0x34, 0x5F, 0x78, 0, 0x12, 0x34, 0x5F, 0};
    expect_picture(got, e);
}

TEST(altairdats_pic, direct_colour_literals_and_the_colour_cache) {
    plugin_runner p("altairdats-pic");
    for (bool with_palette : {false, true}) {
        SCOPED_TRACE(with_palette);
        altairdats_fields f;
        f.type = 2, f.width = 5, f.height = 1, f.palette = with_palette;
        if (with_palette) f.colours = grey_words(301);  // any count; entries past 256 are skipped
        altair_bits c;
        c.literal_colour(0x7C00);  // red
        c.literal_colour(0x03E0);  // green
        c.cached_colour(0);        // the latest: green
        c.cached_colour(1);        // the one before: red
        c.cached_colour(2);        // never stored: black
        const bytes file = make_altairdats(f, c.data);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        // Pixels are blue, green, red per unit: 0x7C00 gives 0 0 255, 0x03E0 gives 0 255 0 and the
        // unset cache slot 0 0 0; with or without a palette the output is 24-bit from a 15-bit
        // source.
        expected_picture e = indexed(f, 24, {0, 0, 255, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0});
        e.source_depth = 15;
        expect_picture(got, e);
    }
}

TEST(altairdats_pic, copies_from_outside_the_decoded_units_read_zero) {
    plugin_runner p("altairdats-pic");
    altairdats_fields f;
    f.width = 4, f.height = 2;
    f.colours = grey_words(16);
    altair_bits c;
    c.copy_rows_above(2, 0, 2);  // before the first unit
    c.literal8(9);
    c.copy_back(1, 1);
    // At column 0 of row 1 the window starts at 0, so offset 31 reaches unit 31, past the four
    // decoded so far, and reads 0; offset 1 at column 2 then copies row 0's 0 and 9.
    c.copy_row_above(31, 2);  // a narrow picture: units not decoded yet
    c.copy_row_above(1, 2);
    vmx::picture got;
    ASSERT_EQ(p.get_picture(make_altairdats(f, c.data), &got), ERR_OK);
    expect_picture(got, indexed(f, 8, {0, 0, 9, 9, 0, 0, 0, 9}));

    // A length code of 40 one bits copies to the end of the picture.
    altair_bits g;
    // One literal 5, then a copy whose length code is forty one bits and a zero bit; the other
    // seven units all come out as 5.
    g.literal8(5);
    g.bits(3, 7), g.bits(4, 0);
    for (int i = 0; i < 40; i++) g.bit(1);
    g.bit(0);
    ASSERT_EQ(p.get_picture(make_altairdats(f, g.data), &got), ERR_OK);
    expect_picture(got, indexed(f, 8, bytes(8, 5)));
}

// A long copy is made in pieces; each unit must still read the one its distance before it, across rows, after a
// stretch that starts before the first unit, and in 15-bit colour.
TEST(altairdats_pic, overlapping_copies_repeat_their_distance) {
    plugin_runner p("altairdats-pic");
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        altairdats_fields f;
        f.type = kind == 2 ? 1 : 2;
        f.width = 8, f.height = 5;
        f.colours = grey_words(16);
        altair_bits c;
        std::vector<uint16_t> units;  // colour words, or indices
        auto literal = [&](uint16_t v) {
            if (kind == 2) c.literal8((uint8_t)v); else c.literal_colour(v);
            units.push_back(v);
        };
        // Models an overlapping copy one unit at a time, so a short distance repeats its own
        // output, and positions before unit 0 read 0.
        auto copy = [&](int64_t distance, size_t length) {
            for (size_t i = 0; i < length; i++) {
                const int64_t from = (int64_t)units.size() - distance;
                units.push_back(from < 0 ? 0 : units[(size_t)from]);
            }
        };
        literal(1), literal(2);
        // At unit 2 of an 8-wide picture the row above starts at −8, and offset 3 lands on −5, a
        // distance of 7.
        c.copy_row_above(3, 20), copy(7, 20);  // from 5 units before the first: 5 zeros, then 1 2 0 0 0 0 0 ...
        literal(0x1234), literal(0x0421), literal(3);
        c.copy_back(3, 15), copy(3, 15);  // to the end: 40 units
        ASSERT_EQ(units.size(), 40u);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(make_altairdats(f, c.data), &got), ERR_OK);
        if (kind == 2) {
            bytes want(units.begin(), units.end());
            expect_picture(got, indexed(f, 8, want));
        } else {
            ASSERT_EQ(got.info()->header.biBitCount, 24);
            for (size_t i = 0; i < units.size(); i++) {
                // Rows are bottom-up and 8 × 3 = 24 bytes each, so unit i sits in stored row 4 −
                // i/8; for 0x1234 the fields 20, 17 and 4, low to high, give bytes 164, 139 and
                // 32.
                const BYTE* px = got.bits() + (4 - i / 8) * 24 + i % 8 * 3;
                const uint16_t w = units[i];
                auto scale = [](uint32_t c) { return (BYTE)((c & 31) * 255 / 31); };
                EXPECT_EQ(px[0], scale(w)) << i;
                EXPECT_EQ(px[1], scale(w >> 5)) << i;
                EXPECT_EQ(px[2], scale(w >> 10)) << i;
            }
        }
    }
}

TEST(altairdats_pic, header_rules) {
    plugin_runner p("altairdats-pic");
    altairdats_fields f;
    // x = 0x7FFE with width 1 ends at 0x7FFF and is accepted, so x + width may reach 0x7FFF but
    // not pass it; the refusals edit size at 8, data size at 12, type at 16, the palette flag at
    // 17 and x, y, width, height and colour count from 24 to 32.
    f.x = 0x7FFE, f.width = 1, f.height = 2;
    f.colours = grey_words(16);
    altair_bits c;
    c.literal8(1), c.literal8(2);
    const bytes valid = make_altairdats(f, c.data);
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    expect_refused(p, valid, {
        {"32 bytes", [](bytes& b) { b.resize(32); }},
        {"magic", [](bytes& b) { b[0] = 0x84; }},
        {"size one more", [](bytes& b) { b[8]++; }},
        {"data size one less", [](bytes& b) { b[12]--; }},
        {"type 3", [](bytes& b) { b[16] = 3; }},
        {"256 colours without a palette", [](bytes& b) { b[17] = 0; }},
        {"x 0x7FFF", [](bytes& b) { set_u16(b, 24, 0x7FFF); }},
        {"x + width past 0x7FFF", [](bytes& b) { set_u16(b, 24, 100), set_u16(b, 28, 0x7FFF - 99); }},
        {"y + height past 0x7FFF", [](bytes& b) { set_u16(b, 26, 0x7FFE); }},
        {"height 0", [](bytes& b) { set_u16(b, 30, 0); }},
        {"no colours", [](bytes& b) { set_u16(b, 32, 0); }},
        {"nothing after the palette", [](bytes& b) { b.resize(32 + 4 + 32), set_u32(b, 8, 68), set_u32(b, 12, 0); }},
    });
    // 16-colour files take at most 16 colour words and 256-colour ones at most 256, while the
    // direct-colour test above accepts 301.
    altairdats_fields sixteen = f;
    sixteen.type = 0;
    sixteen.colours = grey_words(17);
    EXPECT_EQ(p.is_supported(make_altairdats(sixteen, c.data)), ERR_NOT_SUPPORTED);
    sixteen.colours.resize(16);
    EXPECT_EQ(p.is_supported(make_altairdats(sixteen, c.data)), ERR_OK);
    altairdats_fields wide = f;
    wide.type = 1, wide.colours.resize(257);
    EXPECT_EQ(p.is_supported(make_altairdats(wide, c.data)), ERR_NOT_SUPPORTED);
}

TEST(altairdats_pic, damaged_files_and_cancel) {
    plugin_runner p("altairdats-pic");
    for (uint8_t type : {0, 1, 2}) {
        altairdats_fields f;
        f.type = type, f.width = 9, f.height = 4;
        f.colours = grey_words(type == 0 ? 16 : 5);
        altair_bits c;
        for (int i = 0; i < 9; i++) type == 0 ? c.literal4((uint8_t)i) : type == 1 ? c.literal8((uint8_t)i) : c.literal_colour((uint16_t)(i * 0x421));
        c.copy_rows_above(2, 1, 5), c.copy_row_above(3, 6), c.copy_back(2, 9);
        if (type == 2) c.cached_colour(3);
        sweep_damaged_inputs(p, make_altairdats(f, c.data), refusals_only());
    }
    // One literal, 63 copies of 8 and one of 7 fill exactly 8 × 64 = 512 units, so the file itself
    // decodes whole and the expected result is the cancel.
    altairdats_fields f;
    f.width = 8, f.height = 64;
    f.colours = grey_words(2);
    altair_bits c;
    c.literal8(1);
    for (int i = 0; i < 63; i++) c.copy_back(1, 8);
    c.copy_back(1, 7);
    progress_recorder stop(1);
    vmx::picture got;
    EXPECT_EQ(p.get_picture(make_altairdats(f, c.data), &got), ERR_CANCELLED);
}

}  // namespace
