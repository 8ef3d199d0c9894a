// mcg-pic through the host: positioned pictures plain and scrambled with each of the reader's seeds, the header
// rules, the one spare byte the data may keep, and damaged files.
#include "mcg_seeds.h"
#include "packed.h"
#include "vgd_writer.h"

namespace {

// Describes an 8-bit picture placed at x, y, with the palette converted by rgbquads and the
// indices used as the rows.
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
    // Seed -1 is a plain file, and seeds 0 to 2 scramble it with the matching MCG_SEEDS entry. y +
    // height reaches 32766, which the check still accepts.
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
    // Adding one to a listed seed gives a scramble the reader does not undo, so the file is
    // refused.
    scramble_mcg(other, (uint8_t)(MCG_SEEDS[0] + 1));
    EXPECT_EQ(p.is_supported(other), ERR_NOT_SUPPORTED);
}

TEST(mcg_pic, refusals_and_the_one_spare_byte) {
    plugin_runner p("mcg-pic");
    const auto palette = pattern_palette(16);
    const bytes valid = make_mcg(3, 4, 29, 11, palette, pattern_indices(29, 11, 16, 5));
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    // From these changes, the header holds a u32 at 12 that must not be 0, and the header length
    // (64) at 16. It also holds x, y, width, height, bits, image size and colour count at 20
    // through 44, and the palette of 4 bytes per colour follows the 64 bytes.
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
    // One extra byte after the data is accepted, while two extra bytes are refused.
    bytes spare = valid;
    spare.push_back(0x99);
    EXPECT_EQ(p.is_supported(spare), ERR_OK);
    // A picture whose right and bottom edges both reach 32766 is still accepted.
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
    // The recorder asks to stop at the first report whose done is 1 or more, so a 64-row picture
    // is cancelled.
    progress_recorder stop(1);
    vmx::picture got;
    EXPECT_EQ(p.get_picture(make_mcg(0, 0, 8, 64, palette, pattern_indices(8, 64, 4, 1)), &got), ERR_CANCELLED);
}

}  // namespace
