// edo-pic through the host: vertical pixel pairs, order tables, transparent runs and the 8-bit fallback.
#include "ed8_writer.h"
#include "picture_harness.h"

namespace {

edo_picture make_picture(uint16_t units, uint16_t height, uint8_t flags, const std::vector<int>& pixels) {
    edo_picture p;
    p.width_units = units;
    p.height = height;
    p.flags = flags;
    for (int i = 0; i < 16; i++) {
        p.levels[i][0] = (uint8_t)i;
        p.levels[i][1] = (uint8_t)(15 - i);
        p.levels[i][2] = (uint8_t)((i * 7) & 15);
    }
    edo_default_order(p);
    p.pixels = pixels;
    return p;
}

std::vector<RGBQUAD> edo_palette(const edo_picture& p) {
    std::vector<RGBQUAD> out;
    for (int i = 0; i < 16; i++)
        out.push_back(RGBQUAD{(BYTE)(p.levels[i][2] * 0x11), (BYTE)(p.levels[i][1] * 0x11),
                              (BYTE)(p.levels[i][0] * 0x11), 0});
    return out;
}

// Pixels below 16 everywhere, with columns of transparency (two rows high) where `holes` says.
std::vector<int> pattern_pixels(uint32_t width, uint32_t height, uint32_t colours, bool holes) {
    bytes base = pattern_indices(width, height, colours, width + height);
    std::vector<int> out(base.begin(), base.end());
    if (holes) {
        for (uint32_t y = 0; y + 1 < height; y += 2)
            for (uint32_t x = (y * 3) % (width - 4); x < (y * 3) % (width - 4) + 5; x++)
                out[y * width + x] = out[(y + 1) * width + x] = EDO_TRANSPARENT;
    }
    return out;
}

expected_picture edo_expected(const edo_picture& p, int transparent, uint16_t bit_count = 4) {
    expected_picture e;
    e.width = 8 * p.width_units;
    e.height = p.height;
    e.bit_count = bit_count;
    e.palette = edo_palette(p);
    for (int v : p.pixels) e.pixels.push_back((uint8_t)(v == EDO_TRANSPARENT ? transparent : v));
    if (transparent >= 0) {
        e.transparent[0] = (uint8_t)transparent;
        e.transparent[3] = 0;
    }
    if (bit_count == 8) {
        e.colours_used = 17;
        e.palette.push_back(RGBQUAD{118, 118, 118, 0});
    }
    return e;
}

struct picture_case {
    const char* name;
    uint16_t units, height;
    uint8_t flags;
    uint32_t colours;  // pixel values 0..colours-1
    bool holes;
    int transparent;   // the index expected, or -1
    uint16_t bit_count;
};

const picture_case picture_cases[] = {
    {"plain 16 colours", 3, 10, 0x00, 16, false, -1, 4},
    {"odd height leaves out the last band's lower row", 2, 3, 0x00, 16, false, -1, 4},
    {"narrowest and lowest", 1, 2, 0x00, 16, false, -1, 4},
    {"runs coded but none used", 2, 6, 0x80, 16, false, -1, 4},
    {"runs take the lowest unused colour", 3, 8, 0x80, 9, true, 9, 4},
    {"runs with every colour used make an 8-bit picture", 4, 12, 0x80, 16, true, 16, 8},
    {"flags name colour 5 for runs", 3, 8, 0xC5, 16, true, 5, 4},
    {"flags name colour 5 without runs", 3, 8, 0xC5, 16, false, 5, 4},
    {"flags name colour 5, runs not coded", 3, 8, 0x45, 16, false, 5, 4},
};

TEST(edo, pictures_decode_exactly) {
    plugin_runner p("edo-pic");
    for (const picture_case& c : picture_cases) {
        SCOPED_TRACE(c.name);
        edo_picture pic_in = make_picture(c.units, c.height, c.flags,
                                          pattern_pixels(8u * c.units, c.height, c.colours, c.holes));
        bytes file = edo_file(pic_in, edo_encode(pic_in));
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, edo_expected(pic_in, c.transparent, c.bit_count));
    }
}

TEST(edo, every_copy_distance) {
    plugin_runner p("edo-pic");
    // Bands whose positions repeat every 16, 4 or 2 places, shifted from band to band, and a band that repeats
    // the one above shifted by one or two places either way: each copy code is the best one somewhere.
    const uint32_t width = 40, height = 12;
    std::vector<int> pixels(width * height);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            uint32_t band = y / 2, period = band < 2 ? 16 : band < 4 ? 4 : 2;
            pixels[y * width + x] = (int)((x % period + 5 * band + (y & 1) * 7) % 16);
        }
    }
    edo_picture in = make_picture(5, (uint16_t)height, 0, pixels);
    bytes file = edo_file(in, edo_encode(in));
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    expect_picture(pic, edo_expected(in, -1));
}

TEST(edo, header_rules) {
    plugin_runner p("edo-pic");
    edo_picture base = make_picture(1, 2, 0, std::vector<int>(16, 3));
    bytes stream = edo_encode(base);
    struct rule {
        const char* name;
        uint16_t units, height;
        ERRCODE want;
    };
    const rule rules[] = {{"valid", 1, 2, ERR_OK},
                          {"80 units", 80, 480, ERR_OK},
                          {"no units", 0, 2, ERR_NOT_SUPPORTED},
                          {"81 units", 81, 2, ERR_NOT_SUPPORTED},
                          {"one row", 1, 1, ERR_NOT_SUPPORTED},
                          {"481 rows", 1, 481, ERR_NOT_SUPPORTED}};
    for (const rule& r : rules) {
        edo_picture h = base;
        h.width_units = r.units;
        h.height = r.height;
        EXPECT_EQ(p.is_supported(edo_file(h, stream)), r.want) << r.name;
    }
    bytes file = edo_file(base, stream);
    file[2] = 0x5E;
    EXPECT_EQ(p.is_supported(file), ERR_NOT_SUPPORTED) << "signature";
    file = edo_file(base, stream);
    file.resize(36);
    EXPECT_EQ(p.is_supported(file), ERR_NOT_SUPPORTED) << "36 bytes";
}

TEST(edo, repeated_colours_in_an_order_table_still_fill_it) {
    plugin_runner p("edo-pic");
    // Every table stores colour 0 eight times: it reads 0 x 8, then 1..8.
    edo_picture in = make_picture(1, 2, 0, {});
    for (auto& t : in.order)
        for (auto& c : t) c = 0;
    bit_writer bw = writer_for_lsb_bitstream16_rev();
    put_position_code14(bw, 13);  // the literal code
    bw.put_bits(6, 0x3F);         // index 15 of table 0: colour 8
    bw.put_bits(6, 0x39);         // index 9 of table 8: colour 2
    bw.put_bit(0);
    put_position_code14(bw, 1);   // copy the position to the left
    put_length_code(bw, 6);       // seven positions
    bytes file = edo_file(in, bw.finish());
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    in.pixels = {8, 8, 8, 8, 8, 8, 8, 8, 2, 2, 2, 2, 2, 2, 2, 2};
    expect_picture(pic, edo_expected(in, -1));
}

TEST(edo, runs_and_copies_stop_at_the_last_band) {
    plugin_runner p("edo-pic");
    edo_picture in = make_picture(1, 4, 0x80, {});
    bit_writer bw = writer_for_lsb_bitstream16_rev();
    put_position_code14(bw, 12);  // the literal code: one position, colours 3 over 4
    bw.put_bits(6, 0x3B);         // index 11 of table 0 (0, 1, .., 7, then 8..15): colour 11
    bw.put_bits(6, 0x38);         // index 8 of table 11 (11..15, 0..2, then 3..10): colour 3
    bw.put_bit(0);
    put_position_code14(bw, 13);  // a transparent run of 5
    put_length_code(bw, 3);
    put_position_code14(bw, 1);   // copy the position to the left far past the end
    put_length_code(bw, 30000);
    put_length_code(bw, 30000);
    put_length_code(bw, 4000);
    bytes file = edo_file(in, bw.finish());
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    // Transparent places copied read as colour 0 pairs; colour 1 is the lowest unused.
    in.pixels = {11, EDO_TRANSPARENT, EDO_TRANSPARENT, EDO_TRANSPARENT, EDO_TRANSPARENT, EDO_TRANSPARENT, 0, 0,
                 3,  EDO_TRANSPARENT, EDO_TRANSPARENT, EDO_TRANSPARENT, EDO_TRANSPARENT, EDO_TRANSPARENT, 0, 0,
                 0,  0,               0,               0,               0,               0,               0, 0,
                 0,  0,               0,               0,               0,               0,               0, 0};
    expect_picture(pic, edo_expected(in, 1));
}

TEST(edo, length_code_of_endless_one_bits_fills_the_picture) {
    plugin_runner p("edo-pic");
    edo_picture in = make_picture(2, 6, 0, {});
    bit_writer bw = writer_for_lsb_bitstream16_rev();
    put_position_code14(bw, 0);  // copy the position above: zeros
    while (bw.size() % 16 != 0) bw.put_bit(1);
    bytes stream = bw.finish();
    for (int i = 0; i < 16; i++) put_u16le(stream, 0xFFFF);
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(edo_file(in, stream), &pic), ERR_OK);
    in.pixels.assign(16 * 6, 0);
    expect_picture(pic, edo_expected(in, -1));
}

TEST(edo, cancel_releases_everything) {
    plugin_runner p("edo-pic");
    edo_picture in = make_picture(4, 60, 0x80, pattern_pixels(32, 60, 12, true));
    bytes file = edo_file(in, edo_encode(in));
    for (int at : {20, 70}) {  // while decoding the bands, and while writing the rows out
        progress_recorder host(at);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(file, &pic, test_host().cb()), ERR_CANCELLED) << at;
        EXPECT_EQ(pic.info(), nullptr);
    }
}

}  // namespace
