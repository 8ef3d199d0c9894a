// ps1-pic through the host: 256-colour pair copies, the header rules and the one-pixel picture.
#include "picture_harness.h"
#include "pair_copy_writer.h"

namespace {

// Builds the expected result for a ps1 file. The header's x and y become the origin with no
// scaling, the depth is 8 bits, and the palette comes from the stored 256 entries through
// rgbquads.
expected_picture ps1_expected(const ps1_fields& h, const bytes& pixels) {
    expected_picture e;
    e.left = h.x;
    e.top = h.y;
    e.width = h.width;
    e.height = h.height;
    e.bit_count = 8;
    e.palette = rgbquads(h.palette);
    e.pixels = pixels;
    // Only a transparent word other than 0xFFFF sets a transparent entry. Its low byte goes in the
    // first slot and the fourth is cleared, so 5 gives index 5 and 0xFFFF gives none.
    if (h.transparent != 0xFFFF) {
        e.transparent[0] = (uint8_t)h.transparent;
        e.transparent[3] = 0;
    }
    return e;
}

// Only width, height and a 256-entry pattern palette are set here. Callers change x, y and
// transparent afterwards where a case needs them.
ps1_fields make_fields(uint16_t width, uint16_t height) {
    ps1_fields h;
    h.width = width;
    h.height = height;
    h.palette = pattern_palette(256);
    return h;
}

TEST(ps1, pictures_decode_exactly) {
    plugin_runner p("ps1-pic");
    struct size_case {
        uint16_t width, height, x, y, transparent;
    };
    // The cases test the bounds. 1x1 at (639, 479) reaches 639 + 1 = 640 and 479 + 1 = 480
    // exactly, and 640x2 at y 478 fills the last two rows at full width. Transparent 0 and 255 are
    // the two ends of the index range.
    const size_case cases[] = {
        {37, 11, 0, 0, 0xFFFF}, {1, 1, 639, 479, 5}, {3, 3, 10, 20, 255}, {2, 7, 0, 0, 0}, {640, 2, 0, 478, 0xFFFF},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ps1_fields h = make_fields(c.width, c.height);
        h.x = c.x;
        h.y = c.y;
        h.transparent = c.transparent;
        bytes pixels = pattern_indices(c.width, c.height, 256, c.width);
        bytes file = ps1_file(h, pair_encode(pixels, c.width, 8));
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, ps1_expected(h, pixels));
    }
}

// The stream holds two 8-bit codes for a one-pixel picture. The decoder must still read 0x99 for
// the stream to end where the file ends, but only 0x42 lands in the picture.
TEST(ps1, one_pixel_decodes_its_second_code_without_storing_it) {
    plugin_runner p("ps1-pic");
    ps1_fields h = make_fields(1, 1);
    bit_writer bw = writer_for_lsb_bitstream();
    bw.put_bits_lsb(8, 0x42);
    bw.put_bits_lsb(8, 0x99);  // the second pixel, coded but with no place in the picture
    bytes file = ps1_file(h, bw.finish());
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    expect_picture(pic, ps1_expected(h, {0x42}));
    // Without the second pixel's code the stream ends too early.
    bytes shorter = file;
    // Dropping the last byte cuts the second code, so the end check fails.
    shorter.pop_back();
    EXPECT_EQ(p.is_supported(shorter), ERR_NOT_SUPPORTED);
}

struct rule_case {
    const char* name;
    void (*change)(bytes& file);
    ERRCODE want;
};

// The base file: 4 x 2 pixels at (0, 0).
const rule_case rule_cases[] = {
    {"valid", [](bytes&) {}, ERR_OK},
    {"first byte", [](bytes& f) { f[0] = 0x21; }, ERR_NOT_SUPPORTED},
    {"transparent 256", [](bytes& f) { set_u16(f, 1, 256); }, ERR_NOT_SUPPORTED},
    {"transparent 255", [](bytes& f) { set_u16(f, 1, 255); }, ERR_OK},
    {"x 637 fits", [](bytes& f) { set_u16(f, 3, 636); }, ERR_OK},
    {"x + width past 640", [](bytes& f) { set_u16(f, 3, 637); }, ERR_NOT_SUPPORTED},
    {"y + height past 480", [](bytes& f) { set_u16(f, 5, 479); }, ERR_NOT_SUPPORTED},
    {"width 0", [](bytes& f) { set_u16(f, 9, 0); }, ERR_NOT_SUPPORTED},
    {"width 641", [](bytes& f) { set_u16(f, 9, 641); }, ERR_NOT_SUPPORTED},
    {"height 0", [](bytes& f) { set_u16(f, 11, 0); }, ERR_NOT_SUPPORTED},
    {"height 481", [](bytes& f) { set_u16(f, 11, 481); }, ERR_NOT_SUPPORTED},
    {"trailing byte", [](bytes& f) { f.push_back(0); }, ERR_NOT_SUPPORTED},
    {"no data", [](bytes& f) { f.resize(1037); }, ERR_NOT_SUPPORTED},
};

// Each case edits raw bytes of a 4x2 file at (0, 0). The edits cover the transparent word at 1, x
// at 3, y at 5, width at 9 and height at 11. For example, x 636 + 4 = 640 fits while 637 + 4 = 641
// does not. "no data" cuts the file to 1037 bytes: the 13 bytes before the palette plus 256
// four-byte entries, with no stream left.
TEST(ps1, header_rules) {
    plugin_runner p("ps1-pic");
    bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const rule_case& c : rule_cases) {
        // The file is rebuilt on every pass because change edits it in place.
        bytes file = ps1_file(make_fields(4, 2), pair_encode(pixels, 4, 8));
        c.change(file);
        EXPECT_EQ(p.is_supported(file), c.want) << c.name;
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(file, &pic), c.want) << c.name;
    }
}

TEST(ps1, palette_bytes_are_unused_green_red_blue) {
    plugin_runner p("ps1-pic");
    ps1_fields h = make_fields(2, 1);
    bytes file = ps1_file(h, pair_encode({0, 1}, 2, 8));
    // Entry 0 spans bytes 13 to 16. Each byte gets a distinct value so the checks show byte 13
    // unused, then green, red and blue in that order, with reserved forced to 0.
    file[13] = 0x11;
    file[14] = 0x22;
    file[15] = 0x33;
    file[16] = 0x44;
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    const RGBQUAD& e = pic.info()->palette[0];
    EXPECT_EQ(e.rgbGreen, 0x22);
    EXPECT_EQ(e.rgbRed, 0x33);
    EXPECT_EQ(e.rgbBlue, 0x44);
    EXPECT_EQ(e.rgbReserved, 0);
}

}  // namespace
