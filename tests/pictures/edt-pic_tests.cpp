// edt-pic through the host: the command coding, the header and size rules, and sources outside the picture.
#include "ed8_writer.h"
#include "picture_harness.h"

namespace {

expected_picture edt_expected(uint16_t width, uint16_t height, const bytes& bgr) {
    expected_picture e;
    e.width = width;
    e.height = height;
    e.bit_count = 24;
    e.pixels = bgr;
    return e;
}

TEST(edt, commands_decode_exactly) {
    plugin_runner p("edt-pic");
    const uint16_t sizes[][2] = {{29, 17}, {4, 30}, {64, 5}};
    for (auto& s : sizes) {
        bytes bgr = pattern_bgr(s[0], s[1], s[0]);
        edt_code code = edt_encode(bgr, s[0]);
        bytes file = edt_file(s[0], s[1], code.stream, code.literals, bytes(7, 0x55));
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK) << s[0] << "x" << s[1];
        expect_picture(pic, edt_expected(s[0], s[1], bgr));
    }
}

struct header_case {
    const char* name;
    bytes file;
    ERRCODE want;
};

std::vector<header_case> header_cases() {
    bytes stream = {0, 0, 0, 0};
    bytes lit = {1, 2, 3};
    std::vector<header_case> cases = {
        {"valid", edt_file(2, 2, stream, lit), ERR_OK},
        {"flags bit 0 clear", edt_file(2, 2, stream, lit, {}, 0xFE), ERR_NOT_SUPPORTED},
        {"word at 18 not all ones", edt_file(2, 2, stream, lit, {}, 1, 0xFFFFFFFE), ERR_NOT_SUPPORTED},
        {"width 0", edt_file(0, 2, stream, lit), ERR_NOT_SUPPORTED},
        {"width 0x8000", edt_file(0x8000, 2, stream, lit), ERR_NOT_SUPPORTED},
        {"height 0", edt_file(2, 0, stream, lit), ERR_NOT_SUPPORTED},
        {"literals not whole pixels", edt_file(2, 2, stream, {1, 2, 3, 4}), ERR_NOT_SUPPORTED},
    };
    bytes f = edt_file(2, 2, stream, lit);
    f[1] = 'X';
    cases.push_back({"signature", f, ERR_NOT_SUPPORTED});
    f = edt_file(2, 2, stream, lit);
    f.push_back(0);
    cases.push_back({"trailing byte", f, ERR_NOT_SUPPORTED});
    // Sizes whose 32-bit sum wraps around to the file size: X = 0xFFFFFF00 and S chosen to make up the rest.
    f = edt_file(2, 2, bytes(256 + 40, 0), {});
    uint32_t extra = 0xFFFFFF00, s = (uint32_t)(f.size() - 34 + 0x100);
    for (int i = 0; i < 4; i++) {
        f[22 + i] = (uint8_t)(extra >> (8 * i));
        f[26 + i] = (uint8_t)(s >> (8 * i));
    }
    EXPECT_EQ((uint32_t)(34 + extra + s), (uint32_t)f.size());
    cases.push_back({"sizes that only fit modulo 2^32", f, ERR_NOT_SUPPORTED});
    return cases;
}

TEST(edt, header_rules) {
    plugin_runner p("edt-pic");
    for (const header_case& c : header_cases()) {
        EXPECT_EQ(p.is_supported(c.file), c.want) << c.name;
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(c.file, &pic), c.want) << c.name;
    }
}

// A hand-made stream with its literals.
struct command_case {
    const char* name;
    uint16_t width, height;
    void (*write)(bit_writer& bw);
    bytes literals;
    bytes want;
};

void copy(bit_writer& bw, int index, uint32_t length) {
    bw.put_bits(2, 2);
    bw.put_bits(5, (uint32_t)index);
    put_length_code(bw, length);
}

const command_case command_cases[] = {
    {"entry 24 is the pixel above, entry 17 two rows above", 2, 3,
     [](bit_writer& bw) {
         bw.put_bit(0);   // second literal
         copy(bw, 24, 1);  // row 1 = row 0
         copy(bw, 17, 1);  // row 2 = row 0
     },
     {10, 20, 30, 40, 50, 60}, {10, 20, 30, 40, 50, 60, 10, 20, 30, 40, 50, 60, 10, 20, 30, 40, 50, 60}},
    {"entries 23 and 25 are above-left and above-right", 3, 2,
     [](bit_writer& bw) {
         bw.put_bit(0);
         bw.put_bit(0);
         copy(bw, 25, 0);  // (0, 1) <- (1, 0)
         copy(bw, 23, 0);  // (1, 1) <- (0, 0)
         copy(bw, 29, 0);  // (2, 1) <- three to the left, the end of row 0
     },
     {1, 1, 1, 2, 2, 2, 3, 3, 3}, {1, 1, 1, 2, 2, 2, 3, 3, 3, 2, 2, 2, 1, 1, 1, 3, 3, 3}},
    {"a source left of column 0 wraps to the end of the row above", 2, 3,
     [](bit_writer& bw) {
         bw.put_bit(0);
         bw.put_bit(0);
         bw.put_bit(0);
         copy(bw, 30, 1);  // two to the left: (0, 2) <- (0, 1), (1, 2) <- (1, 1)
     },
     {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 3, 3, 3, 4, 4, 4}},
    {"delta on the previous pixel clamps to 2..253", 2, 1,
     [](bit_writer& bw) { bw.put_bits(6, 0x30); },
     {1, 128, 255}, {1, 128, 255, 2, 128, 253}},
    {"delta steps -1, +1, -2, +2 on the pixel above", 1, 2,
     [](bit_writer& bw) {
         bw.put_bits(3, 7);
         bw.put_bits(2, 0);  // reference entry 24
         bw.put_bits(3, 4);  // blue: -1
         bw.put_bits(3, 7);  // green: +2
         bw.put_bit(0);      // red: 0
     },
     {100, 100, 100}, {100, 100, 100, 99, 102, 100}},
    {"references above the first row read black", 3, 1,
     [](bit_writer& bw) {
         copy(bw, 0, 0);   // four rows up
         bw.put_bits(3, 7);
         bw.put_bits(2, 3);  // two rows up
         bw.put_bits(3, 0);
     },
     {9, 9, 9}, {9, 9, 9, 0, 0, 0, 2, 2, 2}},
    {"a copy longer than the picture stops at its end", 2, 2,
     [](bit_writer& bw) { copy(bw, 31, 1000); },
     {5, 6, 7}, {5, 6, 7, 5, 6, 7, 5, 6, 7, 5, 6, 7}},
    {"literals beyond the stored ones are black", 3, 1,
     [](bit_writer& bw) {
         bw.put_bit(0);
         bw.put_bit(0);
     },
     {1, 2, 3}, {1, 2, 3, 0, 0, 0, 0, 0, 0}},
    {"narrow pictures read sources right of the current pixel safely", 1, 4,
     [](bit_writer& bw) {
         copy(bw, 27, 0);  // dx +3 one row up: not written yet, inside the picture
         copy(bw, 6, 0);   // dx +3 four rows up: the pixel just made
         copy(bw, 27, 0);  // dx +3 one row up: past the last pixel
     },
     {7, 7, 7}, {7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

TEST(edt, commands) {
    plugin_runner p("edt-pic");
    for (const command_case& c : command_cases) {
        bit_writer bw = writer_for_lsb_bitstream32_rev();
        c.write(bw);
        bytes file = edt_file(c.width, c.height, bw.finish(), c.literals);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK) << c.name;
        SCOPED_TRACE(c.name);
        expect_picture(pic, edt_expected(c.width, c.height, c.want));
    }
}

TEST(edt, length_code_of_endless_one_bits_fills_the_picture) {
    plugin_runner p("edt-pic");
    bit_writer bw = writer_for_lsb_bitstream32_rev();
    bw.put_bits(2, 2);
    bw.put_bits(5, 31);  // the pixel to the left
    while (bw.size() % 32 != 0) bw.put_bit(1);
    bytes stream = bw.finish();
    for (int i = 0; i < 8; i++) put_u32le(stream, 0xFFFFFFFF);
    bytes file = edt_file(9, 9, stream, {4, 5, 6});
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    bytes want;
    for (int i = 0; i < 81; i++) want.insert(want.end(), {4, 5, 6});
    expect_picture(pic, edt_expected(9, 9, want));
}

// Once the bits and the literals are used up the rest of the picture is black, however large: one command for
// 3000 x 3000 pixels, a delta of +2 on the black first pixel (no literals).
TEST(edt, picture_beyond_its_data_is_black) {
    plugin_runner p("edt-pic");
    bit_writer bw = writer_for_lsb_bitstream32_rev();
    bw.put_bits(3, 6);  // 1 1 0: the pixel to the left, changed
    for (int c = 0; c < 3; c++) {
        bw.put_bit(1);
        bw.put_bits(2, 3);  // +2 on the clamped 2
    }
    bytes file = edt_file(3000, 3000, bw.finish(), {});
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    bytes want(3000 * 3000 * 3, 0);
    want[3] = want[4] = want[5] = 4;
    expect_picture(pic, edt_expected(3000, 3000, want));
}

TEST(edt, cancel_releases_everything) {
    plugin_runner p("edt-pic");
    bytes bgr = pattern_bgr(16, 50);
    edt_code code = edt_encode(bgr, 16);
    progress_recorder host(16);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(edt_file(16, 50, code.stream, code.literals), &pic, test_host().cb()), ERR_CANCELLED);
    EXPECT_EQ(pic.info(), nullptr);
}

}  // namespace
