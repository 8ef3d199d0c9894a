// lf3-pic through the host: the inverted-LZSS rows of RGB555 words and the header rules.
#include "picture_harness.h"
#include "leaf_writer.h"

namespace {

// RGB555 words and the 24-bit pixels they widen to.
struct words_picture {
    std::vector<uint16_t> words;
    bytes bgr;
};

// Each channel is 5 bits: blue from x / 2, green from 3y, red from (x + y) / 5, each taken mod 32.
// Bit 15 is set on odd columns, and since the expected colour ignores it, the decoder must too.
// Widening is v * 255 / 31 rounded down, so 31 gives 255 and 16 gives 4080 / 31 = 131.
words_picture pattern_words(uint32_t width, uint32_t height) {
    words_picture out;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            uint32_t b = (x / 2) & 31, g = (y * 3) & 31, r = ((x + y) / 5) & 31;
            uint16_t w = (uint16_t)(b | g << 5 | r << 10 | ((x & 1) << 15));
            out.words.push_back(w);
            out.bgr.push_back((uint8_t)(b * 255 / 31));
            out.bgr.push_back((uint8_t)(g * 255 / 31));
            out.bgr.push_back((uint8_t)(r * 255 / 31));
        }
    }
    return out;
}

TEST(lf3, pictures_decode_exactly) {
    plugin_runner p("lf3-pic");
    // Each entry is width, height, x, y; the 1 by 1 picture at 0x7FFE puts x + width at 0x7FFF,
    // the largest end accepted.
    const uint16_t sizes[][4] = {{33, 14, 5, 6}, {3000, 2, 0, 0}, {1, 1, 0x7FFE, 0x7FFE}};
    for (auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
        words_picture w = pattern_words(s[0], s[1]);
        bytes file = lf3_file(s[2], s[3], s[0], s[1], leaf_lzss_pack(leaf_rows555(w.words, s[0], s[1]), leaf_rows_format()));
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expected_picture e;
        e.left = s[2];
        e.top = s[3];
        e.source_depth = 15;
        e.width = s[0];
        e.height = s[1];
        e.bit_count = 24;
        e.pixels = w.bgr;
        expect_picture(pic, e);
    }
}

TEST(lf3, header_rules) {
    plugin_runner p("lf3-pic");
    bytes packed = leaf_lzss_pack(bytes(8, 1), leaf_rows_format());
    EXPECT_EQ(p.is_supported(lf3_file(0, 0, 2, 2, packed)), ERR_OK);
    EXPECT_EQ(p.is_supported(lf3_file(0, 0, 2, 2, packed, 24, 0)), ERR_NOT_SUPPORTED) << "key 0";
    EXPECT_EQ(p.is_supported(lf3_file(0, 0, 2, 2, packed, 25)), ERR_NOT_SUPPORTED) << "data offset 25";
    EXPECT_EQ(p.is_supported(lf3_file(0x7FFF, 0, 2, 2, packed)), ERR_NOT_SUPPORTED) << "x 0x7FFF";
    EXPECT_EQ(p.is_supported(lf3_file(0x7FFE, 0, 2, 2, packed)), ERR_NOT_SUPPORTED) << "x + width";
    EXPECT_EQ(p.is_supported(lf3_file(0, 0, 0, 2, packed)), ERR_NOT_SUPPORTED) << "width 0";
    EXPECT_EQ(p.is_supported(lf3_file(0, 0, 2, 0, packed)), ERR_NOT_SUPPORTED) << "height 0";
    bytes header_only = lf3_file(0, 0, 2, 2, {});
    // 24 bytes is the header alone and is refused; a single zero byte after it already passes
    // is_supported.
    EXPECT_EQ(p.is_supported(header_only), ERR_NOT_SUPPORTED) << "24 bytes";
    header_only.push_back(0);
    EXPECT_EQ(p.is_supported(header_only), ERR_OK) << "25 bytes";
}

}  // namespace
