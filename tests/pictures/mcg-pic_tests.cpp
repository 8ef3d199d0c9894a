// mcg-pic through the host: positioned pictures plain and scrambled with each of the reader's seeds (also as
// bytes written out), the header rules, the one spare byte the data may keep, and damaged files.
#include "mcg_seeds.h"
#include "packed_pictures.h"
#include "vgd_writer.h"

namespace {

expected_picture positioned(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const std::vector<uint32_t>& palette,
                            const bytes& indices) {
    expected_picture e;
    e.left = (int32_t)x;
    e.top = (int32_t)y;
    e.width = (int32_t)w;
    e.height = (int32_t)h;
    e.bit_count = 8;
    e.palette = rgbquads(palette);
    e.pixels = indices;
    return e;
}

TEST(mcg_pic, plain_and_scrambled_pictures_exactly) {
    plugin_runner p("mcg-pic");
    const auto palette = pattern_palette(16);  // entries 16 to 255 must come out zero
    const bytes indices = pattern_indices(29, 11, 16, 5);
    for (int seed = -1; seed < 3; seed++) {
        SCOPED_TRACE(seed);
        bytes file = make_mcg(100, 32766 - 11, 29, 11, palette, indices, seed == 1 ? '1' : '0');
        if (seed >= 0) scramble_mcg(file, MCG_SEEDS[seed]);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        expect_picture(got, positioned(100, 32766 - 11, 29, 11, palette, indices));
    }
    // Another seed, or a seed tried on the output of the one before, reads nothing.
    bytes other = make_mcg(0, 0, 29, 11, palette, indices);
    scramble_mcg(other, (uint8_t)(MCG_SEEDS[0] + 1));
    EXPECT_EQ(p.is_supported(other), ERR_NOT_SUPPORTED);
}

TEST(mcg_pic, data_scrambled_with_each_of_the_games_seeds_in_their_order_written_out) {
    // A 4 x 2 picture, rows 0 1 0 1 and 0 0 1 0: flags 0x03, the literals 0 and 1, then two copies of 3 bytes from
    // ring position 0xFEE (EE 0F). Scrambled: each byte XOR the key, rotated right by one; the key starts at the
    // seed and grows by the bytes still to follow (6, 5, 4, 3, 2, 1). Each scrambled form passes with its seed
    // only, so every seed before it is tried and fails.
    plugin_runner p("mcg-pic");
    const std::vector<uint32_t> palette = {0x102030, 0xA0B0C0};
    const bytes indices = {0, 1, 0, 1, 0, 0, 1, 0};
    bytes header = make_mcg(5, 6, 4, 2, palette, indices);
    header.resize(64 + 4 * palette.size());  // the writer's own LZSS data goes
    struct {
        const char* name;
        bytes data;
    } cases[] = {
        {"plain", {0x03, 0x00, 0x01, 0xEE, 0x0F, 0xEE, 0x0F}},
        {"first seed, 0xD1", {0x69, 0xEB, 0xEE, 0x07, 0x76, 0x85, 0xF4}},
        {"second seed, 0xCD", {0x67, 0xE9, 0xEC, 0x19, 0x68, 0x87, 0xF6}},
        {"third seed, 0x4D", {0x27, 0xA9, 0xAC, 0x59, 0x28, 0xC7, 0xB6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bytes file = header;
        file.insert(file.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        expect_picture(got, positioned(5, 6, 4, 2, palette, indices));
    }

    // Data that two seeds both make valid, into different pictures: the seed tried first is the one taken.
    // 25 B8 CC 9E 18 99 is 9B A7 43 E0 EF D3 with 0xD1 (two literals, a copy of 17 from 0xFE0, a literal) and
    // 87 A3 4F E4 EB EF with 0xCD (three literals, a copy of 17 from 0xFEB). 19 A1 77 B3 CB C4 is
    // FF 91 38 BE 4C 55 with 0xCD and 7F 11 B8 3E CC D5 with 0x4D (four literals each); 0xD1 makes no picture of it.
    bytes first_taken = {167, 67};
    first_taken.resize(16, 0);
    first_taken.insert(first_taken.end(), {167, 67, 0, 211});
    struct {
        const char* name;
        uint32_t width, height;
        bytes data, indices;
    } both[] = {
        {"the first seed before the second", 4, 5, {0x25, 0xB8, 0xCC, 0x9E, 0x18, 0x99}, first_taken},
        {"the second seed before the third", 4, 1, {0x19, 0xA1, 0x77, 0xB3, 0xCB, 0xC4}, {145, 56, 190, 76}},
    };
    for (const auto& c : both) {
        SCOPED_TRACE(c.name);
        bytes file = make_mcg(5, 6, c.width, c.height, palette, c.indices);
        file.resize(64 + 4 * palette.size());
        file.insert(file.end(), c.data.begin(), c.data.end());
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        expect_picture(got, positioned(5, 6, c.width, c.height, palette, c.indices));
    }
}

TEST(mcg_pic, refusals_and_the_one_spare_byte) {
    plugin_runner p("mcg-pic");
    const auto palette = pattern_palette(16);
    const bytes valid = make_mcg(3, 4, 29, 11, palette, pattern_indices(29, 11, 16, 5));
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    expect_refused(p, valid, {
        {"version 2", [](bytes& f) { f[7] = '2'; }},
        {"second word 0", [](bytes& f) { set_u32(f, 12, 0); }},
        {"header length 63", [](bytes& f) { set_u32(f, 16, 63); }},
        {"x 0x7FFF", [](bytes& f) { set_u32(f, 20, 0x7FFF); }},
        {"x + width 0x8000", [](bytes& f) { set_u32(f, 20, 0x8000 - 29); }},
        {"y + height 0x8000", [](bytes& f) { set_u32(f, 24, 0x8000 - 11); }},
        {"width 0", [](bytes& f) { set_u32(f, 28, 0); }},
        {"height 0x8000", [](bytes& f) { set_u32(f, 32, 0x8000); }},
        {"4 bits", [](bytes& f) { set_u32(f, 36, 4); }},
        {"image size unpadded", [](bytes& f) { set_u32(f, 40, 29 * 11); }},
        {"no colours", [](bytes& f) { set_u32(f, 44, 0); }},
        {"257 colours", [](bytes& f) { set_u32(f, 44, 257); }},
        {"nothing after the palette", [](bytes& f) { f.resize(64 + 4 * 16); }},
        {"two spare bytes", [](bytes& f) { f.insert(f.end(), {0, 0}); }},
        {"a byte short", [](bytes& f) { f.pop_back(); }},
        {"64 bytes", [](bytes& f) { f.resize(64); }},
    });
    bytes spare = valid;
    spare.push_back(0x99);
    EXPECT_EQ(p.is_supported(spare), ERR_OK);
    bytes corner = make_mcg(32766 - 29, 32766 - 11, 29, 11, palette, pattern_indices(29, 11, 16, 5));
    EXPECT_EQ(p.is_supported(corner), ERR_OK);
}

TEST(mcg_pic, damaged_files_and_cancel) {
    plugin_runner p("mcg-pic");
    const auto palette = pattern_palette(4);
    sweep_damaged_inputs(p, make_mcg(1, 2, 9, 5, palette, pattern_indices(9, 5, 4, 2)), refusals_only());
    bytes scrambled = make_mcg(1, 2, 9, 5, palette, pattern_indices(9, 5, 4, 2));
    scramble_mcg(scrambled, MCG_SEEDS[2]);
    sweep_damaged_inputs(p, scrambled, refusals_only());
    progress_recorder stop(1);
    vmx::picture got;
    EXPECT_EQ(p.get_picture(make_mcg(0, 0, 8, 64, palette, pattern_indices(8, 64, 4, 1)), &got), ERR_CANCELLED);
}

}  // namespace
