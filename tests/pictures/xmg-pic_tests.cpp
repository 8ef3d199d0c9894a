// xmg-pic through the host: the scrambled header (also as known stored bytes), the three codes (rows of exactly
// width pixels), the repeat's count, the dry run's refusals and the header rules.
#include "g_writer.h"
#include "picture_harness.h"

namespace {

xmg_fields make_fields(uint32_t width, uint32_t height) {
    xmg_fields f;
    f.width = width;
    f.height = height;
    f.palette = pattern_palette(256);
    return f;
}

expected_picture xmg_expected(const xmg_fields& f, const bytes& pixels) {
    expected_picture e;
    e.left = (int32_t)f.x;
    e.top = (int32_t)f.y;
    e.width = (int32_t)f.width;
    e.height = (int32_t)f.height;
    e.bit_count = 8;
    e.palette = rgbquads(f.palette);
    e.pixels = pixels;
    return e;
}

class xmg : public ::testing::Test {
protected:
    plugin_runner p{"xmg-pic"};

    void expect_decodes(const xmg_fields& f, const bytes& codes, const bytes& pixels) {
        const bytes file = xmg_file(f, codes);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, xmg_expected(f, pixels));
    }
};

TEST_F(xmg, pictures_decode_exactly_whatever_their_width) {
    struct {
        uint32_t x, y, width, height;
    } cases[] = {{0, 0, 4, 1}, {7, 9, 13, 5}, {100, 0, 301, 7}, {0, 0, 1, 30}, {32000, 32700, 767, 67}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        xmg_fields f = make_fields(c.width, c.height);
        f.x = c.x;
        f.y = c.y;
        bytes pixels = pattern_indices(c.width, c.height, 256, c.width);
        for (size_t i = 0; i < pixels.size() / 3; i++) pixels[i] = (uint8_t)(i / 50);  // runs and repeated rows
        expect_decodes(f, xmg_encode(pixels, c.width), pixels);
    }
}

TEST_F(xmg, the_three_codes) {
    // Width 12: codes run across row ends.
    // Built code by code with its pixels:
    bytes in, want;
    auto lit = [&](std::initializer_list<uint8_t> v) {
        in.push_back((uint8_t)v.size());
        in.insert(in.end(), v);
        want.insert(want.end(), v);
    };
    lit({10, 20, 30});
    in.push_back(0x42);  // repeat: m = 2, the previous pixel 3 times
    want.insert(want.end(), {30, 30, 30});
    in.insert(in.end(), {0xB0, 0x04});  // copy: n = 3 + 2 = 5, dist = 0 * 256 + 4 + 1 = 5
    for (int k = 0; k < 5; k++) want.push_back(want[want.size() - 5]);
    in.insert(in.end(), {0x80, 0x00, 0x02});  // copy: n = 2 + 10 = 12, dist 1: overlapping, one pixel repeated
    for (int k = 0; k < 12; k++) want.push_back(want.back());
    in.insert(in.end(), {0x40, 0x00});  // repeat: m = 0, (the next byte + 64) + 1 = 65 times
    for (int k = 0; k < 65; k++) want.push_back(want.back());
    in.push_back(0x00);  // literal: m = 0, the next byte + 64 = 70 bytes
    in.push_back(6);
    for (int k = 0; k < 70; k++) {
        in.push_back((uint8_t)(100 + k));
        want.push_back((uint8_t)(100 + k));
    }
    in.insert(in.end(), {0x80, 157, 0});  // copy: n = 0 + 10, dist = 157 + 1, back to the first pixel
    for (int k = 0; k < 10; k++) want.push_back(want[want.size() - 158]);
    ASSERT_EQ(want.size(), 168u);
    expect_decodes(make_fields(12, 14), in, want);
}

TEST_F(xmg, a_repeat_writes_its_count_and_one_pixel_more) {
    // After one literal pixel: the picture one pixel wider than the repeat is exact, one pixel more or less is
    // refused.
    struct {
        bytes code;
        uint32_t pixels;
    } cases[] = {{{0x41}, 2}, {{0x7F}, 64}, {{0x40, 0}, 65}, {{0x40, 1}, 66}, {{0x40, 255}, 320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixels);
        bytes codes = {0x01, 9};
        codes.insert(codes.end(), c.code.begin(), c.code.end());
        expect_decodes(make_fields(1 + c.pixels, 1), codes, bytes(1 + c.pixels, 9));
        for (uint32_t width : {c.pixels, c.pixels + 2})
            EXPECT_EQ(p.is_supported(xmg_file(make_fields(width, 1), codes)), ERR_NOT_SUPPORTED) << width;
    }
}

TEST_F(xmg, the_stored_header_bytes_of_a_known_picture) {
    // x 3, y 5, width 4, height 1; palette entry 0 blue 0x10, red 0x20, green 0x30; entry 255 blue 0x40, red
    // 0x50, green 0x60. Byte i is stored as (byte XOR 0xF3) + 7 i, modulo 256. The stored zeros between give
    // entries 5..254 that are not checked.
    bytes file = {0xF0, 0xFA, 0x04, 0x08, 0x13, 0x16, 0x1C, 0x24, 0x2B, 0x32, 0x39, 0x40, 0x37, 0x2E, 0x25};
    file.resize(777, 0);
    file.insert(file.end(), {0xF2, 0xE9, 0xE0});
    file.insert(file.end(), {0x01, 7, 0x42});  // one pixel 7, repeated 3 times
    ASSERT_EQ(file.size(), 783u);
    EXPECT_EQ(p.is_supported(file), ERR_OK);
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    const _pixelinfo* info = pic.info();
    EXPECT_EQ(info->left, 3);
    EXPECT_EQ(info->top, 5);
    EXPECT_EQ(info->header.biWidth, 4);
    EXPECT_EQ(info->header.biHeight, 1);
    const RGBQUAD first = info->palette[0], last = info->palette[255];
    EXPECT_EQ((std::vector<int>{first.rgbBlue, first.rgbGreen, first.rgbRed}), (std::vector<int>{0x10, 0x30, 0x20}));
    EXPECT_EQ((std::vector<int>{last.rgbBlue, last.rgbGreen, last.rgbRed}), (std::vector<int>{0x40, 0x60, 0x50}));
    EXPECT_EQ(bytes(pic.bits(), pic.bits() + 4), (bytes{7, 7, 7, 7}));
}

TEST_F(xmg, the_dry_run_decides) {
    // Width 4, height 2: 8 pixels.
    struct {
        const char* name;
        bytes codes;
        bool ok;
    } cases[] = {
        {"exact", {0x08, 1, 2, 3, 4, 5, 6, 7, 8}, true},
        {"one byte left over", {0x08, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
        {"two bytes left over", {0x08, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9}, false},
        {"a repeat first", {0x47, 0x01, 1}, false},
        {"a repeat after a pixel", {0x01, 1, 0x46}, true},
        {"a copy from before the first pixel", {0x02, 1, 2, 0xC0, 0x02}, false},
        {"a copy from the first pixel", {0x02, 1, 2, 0xC0, 0x01}, true},
        {"a copy without its second byte", {0x02, 1, 2, 0xC0}, false},
        {"a long copy without its count", {0x02, 1, 2, 0x80, 0x01}, false},
        {"a literal run past the end", {0x09, 1, 2, 3, 4, 5, 6, 7, 8}, false},
        {"too many pixels", {0x02, 1, 2, 0x47}, false},
        {"too few pixels", {0x02, 1, 2, 0x44}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bytes file = xmg_file(make_fields(4, 2), c.codes);
        EXPECT_EQ(p.is_supported(file), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(file, &pic), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
    }
}

TEST_F(xmg, header_rules) {
    // A literal run of width x height pixels where that fits one code (the sizes refused only need a code).
    auto codes_for = [](uint32_t pixels) {
        const uint32_t n = pixels >= 1 && pixels <= 63 ? pixels : 1;
        bytes out = {(uint8_t)n};
        out.insert(out.end(), n, 7);
        return out;
    };
    struct {
        const char* name;
        uint32_t x, y, width, height;
        bool ok;
    } cases[] = {
        {"valid", 0, 0, 1, 1, true},
        {"x 32766, width 1", 32766, 0, 1, 1, true},
        {"x 32767", 32767, 0, 1, 1, false},
        {"y 32767", 0, 32767, 1, 1, false},
        {"x + width 0x8000", 32730, 0, 38, 1, false},
        {"x + width 0x7FFF", 32729, 0, 38, 1, true},
        {"y + height 0x7FFF", 0, 32766, 1, 1, true},
        {"width 0", 0, 0, 0, 1, false},
        {"height 0", 0, 0, 1, 0, false},
        {"width 0x8000", 0, 0, 0x8000, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xmg_fields f = make_fields(c.width, c.height);
        f.x = c.x;
        f.y = c.y;
        EXPECT_EQ(p.is_supported(xmg_file(f, codes_for(c.width * c.height))), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
    }
    // 780 bytes: a header without codes.
    EXPECT_EQ(p.is_supported(xmg_file(make_fields(1, 1), {})), ERR_NOT_SUPPORTED);
}

TEST_F(xmg, damaged_files_give_a_code_or_a_picture) {
    const bytes pixels = pattern_indices(9, 6, 256, 4);
    sweep_damaged_inputs(p, xmg_file(make_fields(9, 6), xmg_encode(pixels, 9)), {.allowed = {ERR_NOT_SUPPORTED}, .step = 3});
}

}  // namespace
