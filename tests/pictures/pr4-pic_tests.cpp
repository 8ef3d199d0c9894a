// pr4-pic through the host: both polarities, the header variants and the dry run's end rule.
#include "picture_harness.h"
#include "pair_copy_writer.h"

namespace {

pr4_fields make_fields(uint16_t units, uint16_t height, uint8_t flags = 0x24) {
    pr4_fields h;
    h.flags = flags;
    h.width_units = units;
    h.height = height;
    for (int i = 0; i < 16; i++) {
        h.levels[i][0] = (uint8_t)i;
        h.levels[i][1] = (uint8_t)((i * 5) & 15);
        h.levels[i][2] = (uint8_t)(15 - i);
    }
    return h;
}

std::vector<RGBQUAD> pr4_palette(const pr4_fields& h) {
    std::vector<RGBQUAD> out;
    for (int i = 0; i < 16; i++) {
        if (h.flags & 0x10)
            out.push_back(RGBQUAD{(BYTE)(0x11 * i), (BYTE)(0x11 * i), (BYTE)(0x11 * i), 0});
        else
            out.push_back(RGBQUAD{(BYTE)(h.levels[i][2] * 0x11), (BYTE)(h.levels[i][1] * 0x11),
                                  (BYTE)(h.levels[i][0] * 0x11), 0});
    }
    return out;
}

expected_picture pr4_expected(const pr4_fields& h, const bytes& pixels) {
    expected_picture e;
    e.left = 8 * h.x_units;
    e.top = h.y;
    e.width = 8 * h.width_units;
    e.height = h.height;
    e.bit_count = 4;
    e.palette = pr4_palette(h);
    e.pixels = pixels;
    if (h.transparent != 0xFF) {
        e.transparent[0] = h.transparent;
        e.transparent[3] = 0;
    }
    return e;
}

struct picture_case {
    const char* name;
    uint8_t flags;
    uint8_t transparent;
    uint16_t x_units, y, units, height;
    int polarity;
};

const picture_case picture_cases[] = {
    {"stored palette, polarity 1", 0x24, 0xFF, 0, 0, 4, 20, 1},
    {"stored palette, polarity 0", 0x24, 0xFF, 0, 0, 4, 20, 0},
    {"grey palette, data at byte 12", 0x34, 0x0F, 3, 7, 2, 9, 1},
    {"extra word before the palette", 0x64, 0x00, 79, 479, 1, 1, 1},
    {"grey palette and extra word", 0x74, 0x05, 10, 100, 5, 3, 0},
    {"bits outside the tested ones are free", 0xA4, 0xFF, 0, 0, 2, 2, 1},
};

TEST(pr4, pictures_decode_exactly) {
    plugin_runner p("pr4-pic");
    for (const picture_case& c : picture_cases) {
        SCOPED_TRACE(c.name);
        pr4_fields h = make_fields(c.units, c.height, c.flags);
        h.transparent = c.transparent;
        h.x_units = c.x_units;
        h.y = c.y;
        bytes pixels = pattern_indices(8u * c.units, c.height, 16, c.units * 7 + c.height);
        bytes file = pr4_file(h, pair_encode(pixels, 8u * c.units, 4, c.polarity));
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, pr4_expected(h, pixels));
    }
}

TEST(pr4, packed_palette_nibbles) {
    plugin_runner p("pr4-pic");
    pr4_fields h = make_fields(1, 1);
    bytes pixels(8, 0);
    bytes file = pr4_file(h, pair_encode(pixels, 8, 4));
    // Entry 0 from A = 0xF0, B = 0x0F: red 15, green 0, blue 15; entry 1 from B, C = 0x00: black.
    file[12] = 0xF0;
    file[13] = 0x0F;
    file[14] = 0x00;
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    const RGBQUAD* pal = pic.info()->palette;
    EXPECT_EQ(pal[0].rgbRed, 0xFF);
    EXPECT_EQ(pal[0].rgbGreen, 0);
    EXPECT_EQ(pal[0].rgbBlue, 0xFF);
    EXPECT_EQ(pal[1].rgbRed | pal[1].rgbGreen | pal[1].rgbBlue, 0);
}

struct rule_case {
    const char* name;
    void (*change)(pr4_fields& h);
    ERRCODE want;
};

const rule_case rule_cases[] = {
    {"valid", [](pr4_fields&) {}, ERR_OK},
    {"flags 0x25", [](pr4_fields& h) { h.flags = 0x25; }, ERR_NOT_SUPPORTED},
    {"flags 0x2C", [](pr4_fields& h) { h.flags = 0x2C; }, ERR_NOT_SUPPORTED},
    {"transparent 0x10", [](pr4_fields& h) { h.transparent = 0x10; }, ERR_NOT_SUPPORTED},
    {"transparent 0x0F", [](pr4_fields& h) { h.transparent = 0x0F; }, ERR_OK},
    {"x 80 units", [](pr4_fields& h) { h.x_units = 80; }, ERR_NOT_SUPPORTED},
    {"x + width past 80 units", [](pr4_fields& h) { h.x_units = 78; }, ERR_NOT_SUPPORTED},
    {"x + width at 80 units", [](pr4_fields& h) { h.x_units = 77; }, ERR_OK},
    {"y 480", [](pr4_fields& h) { h.y = 480; }, ERR_NOT_SUPPORTED},
    {"y + height past 480", [](pr4_fields& h) { h.y = 477; }, ERR_NOT_SUPPORTED},
    {"word at 6 is 0x7D00", [](pr4_fields& h) { h.unused = 0x7D00; }, ERR_NOT_SUPPORTED},
    {"word at 6 is 0x7CFF", [](pr4_fields& h) { h.unused = 0x7CFF; }, ERR_OK},
};

TEST(pr4, header_rules) {
    plugin_runner p("pr4-pic");
    bytes pixels = pattern_indices(24, 4, 16);
    bytes stream = pair_encode(pixels, 24, 4);
    for (const rule_case& c : rule_cases) {
        pr4_fields h = make_fields(3, 4);
        c.change(h);
        bytes file = pr4_file(h, stream);
        EXPECT_EQ(p.is_supported(file), c.want) << c.name;
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(file, &pic), c.want) << c.name;
    }
    for (uint16_t units : {0, 81}) EXPECT_EQ(p.is_supported(pr4_file(make_fields(units, 4), stream)), ERR_NOT_SUPPORTED);
    for (uint16_t height : {0, 481}) EXPECT_EQ(p.is_supported(pr4_file(make_fields(3, height), stream)), ERR_NOT_SUPPORTED);
}

TEST(pr4, the_stream_must_end_with_its_last_code) {
    plugin_runner p("pr4-pic");
    bytes pixels = pattern_indices(16, 6, 16);
    bytes stream = pair_encode(pixels, 16, 4);
    pr4_fields h = make_fields(2, 6);
    EXPECT_EQ(p.is_supported(pr4_file(h, stream)), ERR_OK);
    bytes longer = stream;
    longer.push_back(0);
    EXPECT_EQ(p.is_supported(pr4_file(h, longer)), ERR_NOT_SUPPORTED);
    bytes shorter(stream.begin(), stream.end() - 1);
    EXPECT_EQ(p.is_supported(pr4_file(h, shorter)), ERR_NOT_SUPPORTED);
}

TEST(pr4, hand_made_codes) {
    plugin_runner p("pr4-pic");
    // Polarity 1 throughout (the dry run tries it first). Table t starts as entry k = (16 - t - k) mod 16.
    bit_writer bw = writer_for_lsb_bitstream();
    bw.put_bits_lsb(4, 5);  // first pixel 5
    bw.put_bit(0);          // second: short code, table 5 entry 0: 11
    bw.put_bit(0);
    // Code 0 equals the starting code: literal pairs. Table 11 entry 1 (4), table 4 entry 0 (12); end.
    put_pi_position_code(bw, 0);
    bw.put_bit(0);
    bw.put_bit(1);
    bw.put_bit(0);
    bw.put_bit(0);
    bw.put_bit(0);
    // Code 1, one pair: the last two pixels again (4, 12).
    put_pi_position_code(bw, 1);
    put_pi_length_code(bw, 1);
    // Code 2, one pair: one row back, before the picture: the ring's zeros.
    put_pi_position_code(bw, 2);
    put_pi_length_code(bw, 1);
    // Code 2 again: literals. Table 0 entry 3 (13) by bits 1 0 1; table 13 entry 9 (10) by bits 1 1 1 then
    // 3 bits of 1; end.
    put_pi_position_code(bw, 2);
    bw.put_bit(1);
    bw.put_bit(0);
    bw.put_bits_lsb(1, 1);
    bw.put_bit(1);
    bw.put_bit(1);
    bw.put_bit(1);
    bw.put_bits_lsb(3, 1);
    bw.put_bit(0);
    // Code 2, three pairs: one row back completes the picture.
    put_pi_position_code(bw, 2);
    put_pi_length_code(bw, 3);
    pr4_fields h = make_fields(1, 2);
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(pr4_file(h, bw.finish()), &pic), ERR_OK);
    bytes want = {5, 11, 4, 12, 4, 12, 0, 0, 13, 10, 4, 12, 4, 12, 0, 0};
    expect_picture(pic, pr4_expected(h, want));
}

TEST(pr4, length_code_running_into_the_end_is_refused_promptly) {
    plugin_runner p("pr4-pic");
    // A copy whose length code is nothing but zero bits to the end of the file.
    bit_writer bw = writer_for_lsb_bitstream();
    bw.put_bits_lsb(4, 1);
    bw.put_bit(0);
    bw.put_bit(0);
    put_pi_position_code(bw, 1);
    bytes stream = bw.finish();
    for (size_t zeros : {1, 64}) {
        bytes padded = stream;
        padded.resize(stream.size() + zeros, 0);
        EXPECT_EQ(p.is_supported(pr4_file(make_fields(80, 480), padded)), ERR_NOT_SUPPORTED) << zeros;
    }
}

// A copy code with more zero bits than a picture this small needs still ends where its one bit and value bits
// end: the dry run's end rule sees the whole code, and a run of zero bits up to the end of the file is refused.
struct long_length_case {
    const char* name;
    void (*tail)(bit_writer& bw);
    ERRCODE want;
    bytes pixels;  // when accepted
};

// Code 2, then a length code of i bits: 0, i - 1 zero bits, 1, and the first value_bits of its i value bits.
void put_long_length(bit_writer& bw, int i, int value_bits = -1) {
    put_pi_position_code(bw, 2);
    for (int k = 0; k < i; k++) bw.put_bit(0);
    bw.put_bit(1);
    for (int k = 0; k < (value_bits < 0 ? i : value_bits); k++) bw.put_bit(0);
}

const long_length_case long_length_cases[] = {
    // Code 2 (one row back, the ring's zeros) with four pairs written as 0 0 1 0 0: the code's last bit is
    // the first bit of a third byte.
    {"over-long length ending in the last byte",
     [](bit_writer& bw) {
         put_pi_position_code(bw, 1);
         put_pi_length_code(bw, 1);
         put_pi_position_code(bw, 2);
         put_pi_length_code(bw, 4);
     },
     ERR_OK,
     {5, 11, 5, 11, 0, 0, 0, 0}},
    // Code 2 with a 40-bit length code (0, 39 zero bits, 1, 40 value bits): the code ends in the last byte.
    {"40-bit length ending in the last byte", [](bit_writer& bw) { put_long_length(bw, 40); }, ERR_OK,
     {5, 11, 0, 0, 0, 0, 0, 0}},
    {"40-bit length and a byte more", [](bit_writer& bw) {
         put_long_length(bw, 40);
         while (bw.size() % 8 != 0) bw.put_bit(0);
         for (int k = 0; k < 8; k++) bw.put_bit(0);
     },
     ERR_NOT_SUPPORTED, {}},
    {"40-bit length whose value bits run past the end", [](bit_writer& bw) { put_long_length(bw, 40, 30); },
     ERR_NOT_SUPPORTED, {}},
    {"length code over many bytes ending in the last byte", [](bit_writer& bw) { put_long_length(bw, 9000 * 8); },
     ERR_OK, {5, 11, 0, 0, 0, 0, 0, 0}},
    {"zero bits over many bytes, then a one bit at the end",
     [](bit_writer& bw) { put_long_length(bw, 9000 * 8, 0); }, ERR_NOT_SUPPORTED, {}},
    // Code 1, then nothing but zero bits to the end of the second byte.
    {"zero bits of a length up to the end",
     [](bit_writer& bw) {
         put_pi_position_code(bw, 1);
         while (bw.size() < 16) bw.put_bit(0);
     },
     ERR_NOT_SUPPORTED,
     {}},
};

TEST(pr4, length_codes_are_read_to_their_end) {
    plugin_runner p("pr4-pic");
    pr4_fields h = make_fields(1, 1);
    for (const long_length_case& c : long_length_cases) {
        SCOPED_TRACE(c.name);
        // First pixel 5, second by a short code under polarity 1: table 5 entry 0, 11.
        bit_writer bw = writer_for_lsb_bitstream();
        bw.put_bits_lsb(4, 5);
        bw.put_bit(0);
        bw.put_bit(0);
        c.tail(bw);
        bytes file = pr4_file(h, bw.finish());
        EXPECT_EQ(p.is_supported(file), c.want);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), c.want);
        if (c.want == ERR_OK) expect_picture(pic, pr4_expected(h, c.pixels));
    }
}

TEST(pr4, cancel_releases_everything) {
    plugin_runner p("pr4-pic");
    bytes pixels = pattern_indices(16, 64, 16);
    bytes file = pr4_file(make_fields(2, 64), pair_encode(pixels, 16, 4));
    progress_recorder host(16);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(file, &pic, test_host().cb()), ERR_CANCELLED);
    EXPECT_EQ(pic.info(), nullptr);
}

}  // namespace
