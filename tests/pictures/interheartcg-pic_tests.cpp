// interheartcg-pic through the host: every depth with bands that split, the pixel conversions, the header refused
// before the data is looked at, the data's end rules, and cut or damaged files.
#include "interheart_writer.h"
#include "packed_pictures.h"

namespace {

// Stored rows of a picture at `depth`, top row first.
ihcg_picture pattern_ihcg(uint8_t depth, uint16_t width, uint16_t height) {
    ihcg_picture p;
    p.width = width;
    p.height = height;
    p.depth = depth;
    if (depth <= 8) p.palette = pattern_palette((size_t)1 << depth);
    size_t row = depth == 32 ? 3 * (size_t)width : (size_t)width * depth / 8;
    uint32_t state = depth;
    for (size_t i = 0; i < row * height; i++) {
        state = state * 1103515245u + 12345u;
        // Runs with a little noise, so the packer finds references.
        p.rows.push_back((uint8_t)((i / 7) % 13 * 19 + ((state >> 16) % 9 == 0 ? (state >> 20) : 0)));
    }
    return p;
}

// The output picture as expected_picture holds it: one byte a pixel for 4 and 8 bits, three for 24; 1-bit
// pictures are compared as blocks by the caller.
expected_picture ihcg_expected(const ihcg_picture& p) {
    expected_picture e;
    e.width = p.width;
    e.height = p.height;
    e.bit_count = p.depth == 2 ? 4 : p.depth >= 16 ? 24 : p.depth;
    e.source_depth = p.depth == 2 || p.depth == 16 ? p.depth : 0;
    e.palette = rgbquads(p.palette);
    for (size_t i = 0; i < p.rows.size();) {
        switch (p.depth) {
        case 2:
            for (int k = 6; k >= 0; k -= 2) e.pixels.push_back((uint8_t)(p.rows[i] >> k & 3));
            i += 1;
            break;
        case 4:
            e.pixels.push_back(p.rows[i] >> 4);
            e.pixels.push_back(p.rows[i] & 15);
            i += 1;
            break;
        case 16: {
            uint32_t v = (uint32_t)p.rows[i] << 8 | p.rows[i + 1];
            e.pixels.push_back((uint8_t)((v & 31) * 255 / 31));
            e.pixels.push_back((uint8_t)((v >> 5 & 63) * 255 / 63));
            e.pixels.push_back((uint8_t)((v >> 11) * 255 / 31));
            i += 2;
            break;
        }
        case 32:
            e.pixels.insert(e.pixels.end(), {p.rows[i + 2], p.rows[i + 1], p.rows[i]});
            i += 3;
            break;
        default:
            e.pixels.push_back(p.rows[i]);
            i += 1;
            break;
        }
    }
    return e;
}

TEST(interheartcg_pic, every_depth_with_split_bands) {
    plugin_runner p("interheartcg-pic");
    struct row {
        uint8_t depth;
        uint16_t width, height;
    };
    // Bands of 144 rows (300: 144, 144, 12), 4 at depth 16 (10: 4, 4, 2), 80 at depth 32 (170: 80, 80, 10).
    for (const row& r : {row{2, 12, 150}, row{4, 6, 145}, row{8, 5, 300}, row{16, 7, 10}, row{32, 3, 170}}) {
        SCOPED_TRACE(testing::Message() << "depth " << (int)r.depth);
        ihcg_picture pic = pattern_ihcg(r.depth, r.width, r.height);
        bytes file = make_ihcg(pic);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        expect_picture(got, ihcg_expected(pic));
    }
    // Depth 1: one bit a pixel, rows as stored.
    ihcg_picture one = pattern_ihcg(1, 24, 150);
    vmx::picture got;
    ASSERT_EQ(p.get_picture(make_ihcg(one), &got), ERR_OK);
    EXPECT_EQ(got.info()->header.biBitCount, 1);
    EXPECT_EQ(got.info()->palette[1].rgbRed, (uint8_t)(pattern_palette(2)[1] >> 16));
    for (uint32_t y = 0; y < 150; y++)
        EXPECT_EQ(bytes(got.bits() + 4 * (149 - y), got.bits() + 4 * (149 - y) + 3),
                  bytes(one.rows.begin() + 3 * y, one.rows.begin() + 3 * y + 3))
            << y;
}

TEST(interheartcg_pic, pixel_conversions) {
    plugin_runner p("interheartcg-pic");
    // Depth 2: the byte 0x1B gives pixels 0, 1, 2, 3, the output bytes 0x01 0x23.
    ihcg_picture two = pattern_ihcg(2, 4, 1);
    two.rows = {0x1B};
    vmx::picture got;
    ASSERT_EQ(p.get_picture(make_ihcg(two), &got), ERR_OK);
    EXPECT_EQ(bytes(got.bits(), got.bits() + 2), (bytes{0x01, 0x23}));
    // Depth 16: 0xF8 0x00 is pure red, 0x07 0xE0 pure green, 0x00 0x1F pure blue.
    ihcg_picture sixteen = pattern_ihcg(16, 3, 1);
    sixteen.rows = {0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F};
    ASSERT_EQ(p.get_picture(make_ihcg(sixteen), &got), ERR_OK);
    EXPECT_EQ(bytes(got.bits(), got.bits() + 9), (bytes{0, 0, 255, 0, 255, 0, 255, 0, 0}));
}

TEST(interheartcg_pic, strangers_are_refused_on_their_header) {
    plugin_runner p("interheartcg-pic");
    // Files of other formats: refused on the 10 header bytes (a file of zeros, text, a bitmap).
    bytes bitmap = {'B', 'M'};
    bitmap.resize(2000, 0x11);
    for (const bytes& f : {bytes(5000, 0), bytes(11, 'x'), bitmap}) {
        EXPECT_EQ(p.is_supported(f), ERR_NOT_SUPPORTED);
        vmx::picture got;
        EXPECT_EQ(p.get_picture(f, &got), ERR_NOT_SUPPORTED);
    }
    const bytes valid = make_ihcg(pattern_ihcg(8, 4, 4));
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    expect_refused(p, valid, {
        {"header size 11", [](bytes& f) { f[1] = 11; }},
        {"width 0", [](bytes& f) { f[2] = f[3] = 0; }},
        {"width 0x8000", [](bytes& f) { f[2] = 0x80, f[3] = 0; }},
        {"height 0", [](bytes& f) { f[4] = f[5] = 0; }},
        {"depth 3", [](bytes& f) { f[6] = 3; }},
        {"depth 24", [](bytes& f) { f[6] = 24; }},
        {"byte 7 is 0", [](bytes& f) { f[7] = 0; }},
        {"palette count 255", [](bytes& f) { f[8] = 0, f[9] = 255; }},
        {"a palette entry starting with 1", [](bytes& f) { f[10 + 4 * 7] = 1; }},
        {"a byte after the end word", [](bytes& f) { f.push_back(0); }},
        {"no end word", [](bytes& f) { f.resize(f.size() - 2); }},
        {"one pixel more than the data gives", [](bytes& f) { f[5] = 5; }},
        {"header and palette only", [](bytes& f) { f.resize(10 + 1024); }},
        {"10 bytes", [](bytes& f) { f.resize(10); }},
    });
    // Widths the depth does not fill bytes with; palettes at depths 16 and 32.
    ihcg_picture one = pattern_ihcg(1, 12, 2);
    EXPECT_EQ(p.is_supported(make_ihcg_unpacked(one, bytes(3, 0x55))), ERR_NOT_SUPPORTED);
    ihcg_picture sixteen = pattern_ihcg(16, 2, 2);
    sixteen.palette = {0x123456};
    EXPECT_EQ(p.is_supported(make_ihcg(sixteen)), ERR_NOT_SUPPORTED);
    // Unpacked data one byte short, or one byte long, is refused.
    ihcg_picture pic = pattern_ihcg(8, 4, 4);
    bytes unpacked = ihcg_bands(pic);
    EXPECT_EQ(p.is_supported(make_ihcg_unpacked(pic, unpacked)), ERR_OK);
    EXPECT_EQ(p.is_supported(make_ihcg_unpacked(pic, bytes(unpacked.begin(), unpacked.end() - 1))), ERR_NOT_SUPPORTED);
    unpacked.push_back(0);
    EXPECT_EQ(p.is_supported(make_ihcg_unpacked(pic, unpacked)), ERR_NOT_SUPPORTED);
}

TEST(interheartcg_pic, progress_damage_and_cancel) {
    plugin_runner p("interheartcg-pic");
    {
        progress_recorder progress;
        vmx::picture got;
        ASSERT_EQ(p.get_picture(make_ihcg(pattern_ihcg(8, 16, 300)), &got), ERR_OK);
        ASSERT_FALSE(progress.reports.empty());
        for (auto& r : progress.reports) EXPECT_EQ(r.second, 100);
        EXPECT_EQ(progress.reports.back(), std::make_pair(100, 100));
    }
    sweep_damaged_inputs(p, make_ihcg(pattern_ihcg(16, 5, 9)), refusals_only());
    sweep_damaged_inputs(p, make_ihcg(pattern_ihcg(4, 6, 7)), refusals_only());
    progress_recorder stop(80);
    vmx::picture got;
    EXPECT_EQ(p.get_picture(make_ihcg(pattern_ihcg(8, 16, 300)), &got), ERR_CANCELLED);
}

}  // namespace
