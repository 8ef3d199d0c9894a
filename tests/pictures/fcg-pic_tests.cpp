// fcg-pic through the host: every block type (transposed and doubled), sizes that leave pixels outside every
// block, the header refusals and invalid blocks, and cut or damaged files.
#include "fcg_writer.h"
#include "packed_pictures.h"

namespace {

bool doubled(uint32_t t) { return (t >= 8 && t <= 13) || (t >= 14 && t % 2 == 1); }
bool transposed(uint32_t t) { return t == 16 || t == 17 || t >= 22; }

// 64 values (index 8 x row + column) that a block of `type` can give, with literals wherever the type has them.
std::vector<uint8_t> values_for(uint32_t type, uint32_t seed) {
    uint32_t base = type >= 8 && type <= 13 ? type - 6 : type;
    uint8_t w[64];  // in the order the block makes them
    for (uint32_t i = 0; i < 64; i++) {
        uint32_t r = (seed * 31 + i * 17 + i * i) % 97;
        switch (base) {
        case 0: w[i] = (uint8_t)(r * 2 + 1); break;
        case 1: w[i] = (uint8_t)(seed * 10 + 5); break;
        case 3: w[i] = r % 3 == 0 ? 0x21 : 0x7E; break;
        case 5: w[i] = (uint8_t)(0x10 * (r % 4) + 3); break;
        case 2:
        case 4:
        case 6:
        case 7: w[i] = r % 5 < 3 ? (uint8_t)(0x40 + r % 5) : (uint8_t)(r + 100); break;
        case 14:
        case 15:
        case 16:
        case 17:
            // Small steps from the left or below, and a jump now and then for a literal.
            w[i] = i == 0       ? 0x50
                   : r % 9 == 0 ? (uint8_t)(r * 3)
                                : (uint8_t)((i < 8 ? w[i - 1] : w[i - 8]) + r % 15 - 7);
            break;
        default:
            w[i] = 0;
            break;
        }
    }
    if (base >= 18) {
        const bool upside_down = type == 20 || type == 21 || type == 24 || type == 25;
        const uint32_t row0 = upside_down ? 56 : 0;
        w[row0] = 0x60;
        for (uint32_t i = 1; i < 8; i++) w[row0 + i] = i == 4 ? 0x11 : (uint8_t)(w[row0 + i - 1] + (int)(i % 3) - 1);
        if (upside_down)
            for (uint32_t i = 56; i-- > 0;) w[i] = (uint8_t)(w[i + 8] + (i * 7 + seed) % 4);
        else
            for (uint32_t i = 8; i < 64; i++) w[i] = (uint8_t)(w[i - 8] + (i * 5 + seed) % 4);
    }
    std::vector<uint8_t> v(64);
    for (uint32_t i = 0; i < 64; i++) {
        uint8_t x = doubled(type) ? (uint8_t)(w[i] << 1) : w[i];
        v[transposed(type) ? (i % 8) * 8 + i / 8 : i] = x;
    }
    return v;
}

expected_picture fcg_expected(uint32_t width, uint32_t height, const bytes& bgr_bottom_up) {
    expected_picture e;
    e.width = (int32_t)width;
    e.height = (int32_t)height;
    e.bit_count = 24;
    e.pixels = flip_rows(bgr_bottom_up, 3 * (size_t)width);
    return e;
}

TEST(fcg_pic, every_block_type) {
    plugin_runner p("fcg-pic");
    for (uint32_t type = 0; type <= 25; type++) {
        SCOPED_TRACE(type);
        // Plane 0 a block of this type, planes 1 and 2 the type's values again from other seeds, as raw blocks.
        bytes planes[3];
        bytes pixels(8 * 8 * 3);
        for (uint32_t k = 0; k < 3; k++) {
            std::vector<uint8_t> v = values_for(type, k + 1);
            ASSERT_TRUE(fcg_block(k == 0 ? type : 0, v.data(), planes[k]));
            for (uint32_t i = 0; i < 64; i++) pixels[3 * i + k] = v[i];
        }
        bytes file = make_fcg_from_blocks(8, 8, planes);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        expect_picture(got, fcg_expected(8, 8, pixels));
    }
}

// The 64 blue values of an 8 x 8 picture of one blue block (green and red type 1 blocks of 0).
std::vector<uint8_t> blue_of(plugin_runner& p, const bytes& block) {
    bytes planes[3] = {block, {1, 0}, {1, 0}};
    vmx::picture got;
    EXPECT_EQ(p.get_picture(make_fcg_from_blocks(8, 8, planes), &got), ERR_OK);
    std::vector<uint8_t> v(64);
    if (got.bits())
        for (int i = 0; i < 64; i++) v[i] = got.bits()[(i / 8) * 24 + (i % 8) * 3];
    return v;
}

TEST(fcg_pic, hand_made_blocks) {
    plugin_runner p("fcg-pic");
    // Type 8: v = 0x40 under eight masks of 0xFF, doubled to 0x80; the 8 bytes after are skipped unread.
    bytes t8 = {8, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(blue_of(p, t8), std::vector<uint8_t>(64, 0x80));

    // Type 4: code byte 0x1B gives codes 0, 1, 2, 3: a literal, then c1, c2, c3.
    bytes t4 = {4, 0xC1, 0xC2, 0xC3, 0x1B};
    t4.insert(t4.end(), 15, 0x55);  // codes 1 everywhere else
    t4.push_back(0x99);             // the one literal
    std::vector<uint8_t> v4(64, 0xC1);
    v4[0] = 0x99, v4[1] = 0xC1, v4[2] = 0xC2, v4[3] = 0xC3;
    EXPECT_EQ(blue_of(p, t4), v4);

    // Types 6 and 7: a code above the colour count takes 0, whatever the blocks before held.
    bytes t7 = {7, 2, 0x31, 0x32};
    for (int i = 0; i < 32; i++) t7.push_back(i == 0 ? 0x12 : i == 1 ? 0xF3 : 0x11);
    std::vector<uint8_t> v7(64, 0x31);
    v7[1] = 0x32, v7[2] = 0, v7[3] = 0;
    bytes big7 = {7, 15};
    for (int i = 1; i <= 15; i++) big7.push_back((uint8_t)(0xA0 + i));
    big7.insert(big7.end(), 32, 0xFF);
    bytes planes[3] = {big7, t7, {1, 0}};
    vmx::picture got;
    ASSERT_EQ(p.get_picture(make_fcg_from_blocks(8, 8, planes), &got), ERR_OK);
    for (int i = 0; i < 64; i++) {
        EXPECT_EQ(got.bits()[(i / 8) * 24 + (i % 8) * 3], 0xAF) << i;
        EXPECT_EQ(got.bits()[(i / 8) * 24 + (i % 8) * 3 + 1], v7[i]) << i;
    }
    bytes t6 = {6, 1, 0x44};
    bytes codes6(24, 0);
    codes6[0] = 0x3F;  // codes 1, 7, 6 (0 01 111 11 -> 001, 111, 11.)
    codes6[1] = 0x00;
    t6.insert(t6.end(), codes6.begin(), codes6.end());
    t6.insert(t6.end(), 61, 0x77);  // the other codes are 0: literals
    std::vector<uint8_t> v6(64, 0x77);
    v6[0] = 0x44, v6[1] = 0, v6[2] = 0;
    EXPECT_EQ(blue_of(p, t6), v6);

    // Type 14: nibble 8 (d = 0) repeats the value to the left in row 0 and the value below in later rows;
    // nibble 0 takes a literal. Type 16 makes the same values down the columns.
    bytes t14 = {14};
    for (int i = 0; i < 32; i++) t14.push_back(i == 1 ? 0x80 : i == 4 ? 0x98 : 0x88);
    t14.push_back(0x30);  // value 0
    t14.push_back(0xE0);  // the literal of value 3
    std::vector<uint8_t> v14(64);
    for (int i = 0; i < 64; i++) v14[i] = i % 8 < 3 ? 0x30 : 0xE0;
    v14[8] = 0x31;  // nibble 9 at value 8: the value below + 1
    for (int i = 16; i < 64; i += 8) v14[i] = 0x31;
    EXPECT_EQ(blue_of(p, t14), v14);
    bytes t16 = t14;
    t16[0] = 16;
    std::vector<uint8_t> v16(64);
    for (int i = 0; i < 64; i++) v16[(i % 8) * 8 + i / 8] = v14[i];
    EXPECT_EQ(blue_of(p, t16), v16);
}

TEST(fcg_pic, sizes_outside_every_block_stay_black) {
    plugin_runner p("fcg-pic");
    for (auto size : {std::make_pair(12u, 8u), std::make_pair(8u, 12u), std::make_pair(20u, 28u)}) {
        const uint32_t w = size.first, h = size.second;
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        bytes pixels = pattern_bgr(w, h, 4);
        bytes file = make_fcg(w, h, pixels);
        for (uint32_t y = 0; y < h; y++)
            for (uint32_t x = 0; x < w; x++)
                if (x >= w / 8 * 8 || y >= h / 8 * 8)
                    for (int k = 0; k < 3; k++) pixels[3 * (y * w + x) + k] = 0;
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        expect_picture(got, fcg_expected(w, h, pixels));
    }
}

TEST(fcg_pic, refusals) {
    plugin_runner p("fcg-pic");
    const bytes fill[3] = {{1, 9}, {1, 8}, {1, 7}};
    const bytes valid = make_fcg_from_blocks(8, 8, fill);
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    expect_refused(p, valid, {
        {"biSize 41", [](bytes& f) { set_u32(f, 0, 41); }},
        {"width 4", [](bytes& f) { set_u32(f, 4, 4); }},
        {"width 10", [](bytes& f) { set_u32(f, 4, 10); }},
        {"width 0x8000", [](bytes& f) { set_u32(f, 4, 0x8000); }},
        {"height 6", [](bytes& f) { set_u32(f, 8, 6); }},
        {"height 0x8000", [](bytes& f) { set_u32(f, 8, 0x8000); }},
        {"two planes", [](bytes& f) { set_u16(f, 12, 2); }},
        {"32 bits", [](bytes& f) { set_u16(f, 14, 32); }},
        {"compressed", [](bytes& f) { set_u32(f, 16, 1); }},
        {"type 26", [](bytes& f) { f[40] = 26; }},
        {"a spare byte", [](bytes& f) { f.push_back(0); }},
        {"a byte short", [](bytes& f) { f.pop_back(); }},
        {"40 bytes", [](bytes& f) { f.resize(40); }},
    });
    // Colour counts: type 6 takes 1..8, type 7 1..15 (the block otherwise well formed).
    for (auto c : {std::make_tuple(6, 0, false), std::make_tuple(6, 1, true), std::make_tuple(6, 8, true),
                   std::make_tuple(6, 9, false), std::make_tuple(7, 15, true), std::make_tuple(7, 16, false),
                   std::make_tuple(7, 0, false)}) {
        int type = std::get<0>(c), n = std::get<1>(c);
        bytes block = {(uint8_t)type, (uint8_t)n};
        block.insert(block.end(), (size_t)n, 0x12);
        block.insert(block.end(), type == 6 ? 24 : 32, 0xFF);  // no code 0: no literals
        bytes planes[3] = {block, {1, 0}, {1, 0}};
        EXPECT_EQ(p.is_supported(make_fcg_from_blocks(8, 8, planes)), std::get<2>(c) ? ERR_OK : ERR_NOT_SUPPORTED)
            << "type " << type << " count " << n;
    }
}

TEST(fcg_pic, damaged_files_and_cancel) {
    plugin_runner p("fcg-pic");
    bytes file = make_fcg(16, 12, pattern_bgr(16, 12, 9));
    sweep_damaged_inputs(p, file, refusals_only());
    progress_recorder stop(1);
    vmx::picture got;
    EXPECT_EQ(p.get_picture(make_fcg(8, 64, pattern_bgr(8, 64, 2)), &got), ERR_CANCELLED);
}

}  // namespace
