// ycg-pic through the host: literal pixels and the seven copy distances, long copies, copies past the last pixel
// and before the first, colour 0 transparent, the header rules.
#include "g_writer.h"
#include "picture_harness.h"

namespace {

ycg_fields make_fields(uint32_t width, uint32_t height) {
    ycg_fields f;
    f.width = width;
    f.height = height;
    for (int i = 0; i < 48; i++) f.levels[i] = (uint8_t)((i * 5 + 1) % 16);
    return f;
}

expected_picture ycg_expected(const ycg_fields& f, const bytes& pixels) {
    expected_picture e;
    e.left = (int32_t)f.x;
    e.top = (int32_t)f.y;
    e.width = (int32_t)f.width;
    e.height = (int32_t)f.height;
    e.bit_count = 4;
    e.transparent[3] = 0;  // colour 0 is transparent
    for (int j = 0; j < 16; j++) {
        const uint8_t* l = f.levels + 3 * j;
        e.palette.push_back(RGBQUAD{(BYTE)(l[2] * 17), (BYTE)(l[0] * 17), (BYTE)(l[1] * 17), 0});
    }
    e.pixels = pixels;
    return e;
}

class ycg : public ::testing::Test {
protected:
    plugin_runner p{"ycg-pic"};

    void expect_decodes(const ycg_fields& f, const bytes& codes, const bytes& pixels) {
        const bytes file = ycg_file(f, codes);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, ycg_expected(f, pixels));
    }
};

TEST_F(ycg, pictures_decode_exactly) {
    struct {
        uint32_t x, y, width, height;
    } cases[] = {{0, 0, 7, 3}, {5, 6, 64, 20}, {0, 0, 1, 9}, {600, 390, 40, 10}, {0, 0, 640, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ycg_fields f = make_fields(c.width, c.height);
        f.x = c.x;
        f.y = c.y;
        bytes pixels = pattern_indices(c.width, c.height, 16, c.width);
        for (size_t i = 0; i < pixels.size() / 2; i++) pixels[i] = (uint8_t)(i / c.width % 3);
        expect_decodes(f, ycg_encode(pixels, c.width), pixels);
    }
}

TEST_F(ycg, literals_and_every_copy_distance) {
    // Width 6: distances 2, 4, 6, 12, 24, 7, 5. Four rows of literals (bit 4 ignored), then one copy of two
    // pixels per distance; the rest literal.
    const uint32_t w = 6;
    bytes in, want;
    for (uint32_t i = 0; i < 4 * w; i++) {
        in.push_back((uint8_t)(0x10 * (i & 1) | (i * 7 % 16)));
        want.push_back((uint8_t)(i * 7 % 16));
    }
    const uint32_t distance[8] = {0, 2, 4, w, 2 * w, 4 * w, w + 1, w - 1};
    for (uint32_t k = 1; k < 8; k++) {
        in.push_back((uint8_t)(32 * k + 1));  // n = 2
        for (int j = 0; j < 2; j++) want.push_back(want[want.size() - distance[k]]);
    }
    in.push_back(0x15);  // colour 5
    want.push_back(5);
    in.push_back(0x1F);
    want.push_back(15);
    ASSERT_EQ(want.size(), 40u);
    expect_decodes(make_fields(w, 7), in, [&] {
        want.resize(42, 0);  // a stream that ends early reads zero bytes: colour 0 pixels
        return want;
    }());
}

TEST_F(ycg, long_copies_overshooting_copies_and_copies_before_the_first_pixel) {
    // Width 8, height 10. A copy of 2W from before the first pixel reads 0; literals; 0x60 0x00 copies 65 from
    // one row up (overlapping itself); the last copy overshoots width x height and is cut.
    const uint32_t w = 8, h = 10;
    bytes in = {0x81}, want(2, 0);  // d = 2W = 16 before pixel 0
    for (uint32_t i = 0; i < 6; i++) {
        in.push_back((uint8_t)(i + 1));
        want.push_back((uint8_t)(i + 1));
    }
    in.insert(in.end(), {0x60, 0x00});
    for (int k = 0; k < 65; k++) want.push_back(want[want.size() - w]);
    in.push_back(0x3F);  // d = 2, n = 32: only 7 fit
    for (int k = 0; k < 7; k++) want.push_back(want[want.size() - 2]);
    ASSERT_EQ(want.size(), (size_t)w * h);
    expect_decodes(make_fields(w, h), in, want);
}

TEST_F(ycg, header_rules) {
    struct {
        const char* name;
        void (*change)(ycg_fields& f);
        bool ok;
    } cases[] = {
        {"valid", [](ycg_fields&) {}, true},
        {"byte 0 is 1", [](ycg_fields& f) { f.zero = 1; }, false},
        {"word 682", [](ycg_fields& f) { f.magic = 682; }, false},
        {"palette level 16", [](ycg_fields& f) { f.levels[20] = 16; }, false},
        {"x 640", [](ycg_fields& f) { f.x = 640; }, false},
        {"x + width 641", [](ycg_fields& f) { f.x = 635; }, false},
        {"x + width 640", [](ycg_fields& f) { f.x = 634; }, true},
        {"y + height 401", [](ycg_fields& f) { f.y = 395; }, false},
        {"width 0", [](ycg_fields& f) { f.width = 0; }, false},
        {"width 641", [](ycg_fields& f) { f.width = 641; }, false},
        {"height 401", [](ycg_fields& f) { f.height = 401; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ycg_fields f = make_fields(6, 6);
        c.change(f);
        const bytes file = ycg_file(f, {1});
        EXPECT_EQ(p.is_supported(file), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(file, &pic), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
    }
    EXPECT_EQ(p.is_supported(ycg_file(make_fields(6, 6), {})), ERR_NOT_SUPPORTED);  // 59 bytes
    EXPECT_EQ(p.is_supported({}), ERR_OPEN);
}

TEST_F(ycg, damaged_files_give_a_code_or_a_picture) {
    const bytes pixels = pattern_indices(13, 7, 16, 2);
    sweep_damaged_inputs(p, ycg_file(make_fields(13, 7), ycg_encode(pixels, 13)), {.allowed = {ERR_NOT_SUPPORTED}});
}

}  // namespace
