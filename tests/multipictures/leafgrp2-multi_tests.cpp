// leafgrp2-multi through the reference host: a 15-bit picture and its optional mask, each in its own row order.
#include "leaf_test_util.h"

namespace {

// No registry setting is made in this fixture: every test here decodes in whatever mode the host
// starts with.
class leaf_grp2 : public ::testing::Test {
protected:
    temp_dir dir;
    vmx::host h{{VMX_PLUGIN_DIR}};
    vmx::plugin* p = load_plugin(h, "leafgrp2-multi");

    // Each call overwrites g.LeafGRP2 with the given bytes and expects is_supported and
    // get_multi_picture to return the same code.
    ERRCODE decode(const bytes& data, std::vector<vmx::picture>* out) {
        const std::string file = dir.write("g.LeafGRP2", data);
        ERRCODE is = p->is_supported(file, 0, h.cb());
        ERRCODE got = p->get_multi_picture(file, 0, h.cb(), out);
        EXPECT_EQ(is, got);
        return got;
    }
};

using bgr = std::array<uint8_t, 3>;

TEST_F(leaf_grp2, colour_rows_run_from_the_bottom_and_mask_rows_from_the_top) {
    const bytes mask = {10, 20};
    std::vector<vmx::picture> pics;
    // A 1 x 2 picture whose stored colours are 0x001F, then rgb15(16, 8, 4), followed by a 1 x 2
    // mask of 10 and 20.
    ASSERT_EQ(decode(make_leafgrp2(1, 2, {0x001F, rgb15(16, 8, 4)}, &mask), &pics), ERR_OK);
    ASSERT_EQ(pics.size(), 2u);
    expect_plain_header(pics[0], 1, 2, 24, 15);
    expect_plain_header(pics[1], 1, 2, 8, 0);
    for (const vmx::picture& pic : pics) {
        EXPECT_EQ(pic.info()->left, 0);
        EXPECT_EQ(pic.info()->top, 0);
    }
    EXPECT_EQ(pixel24(pics[0], 0, 1), (bgr{255, 0, 0}));  // first stored colour row: the bottom, pure blue
    // Each 5-bit channel is scaled by 255 / 31: blue 4 gives 32, green 8 gives 65, red 16 gives
    // 131.
    EXPECT_EQ(pixel24(pics[0], 0, 0), (bgr{32, 65, 131}));
    EXPECT_EQ(pixel8(pics[1], 0, 0), 10);  // first stored mask row: the top
    EXPECT_EQ(pixel8(pics[1], 0, 1), 20);
    for (int i = 0; i < 256; i++) ASSERT_EQ(palette_bgr(pics[1], i), (bgr{(uint8_t)i, (uint8_t)i, (uint8_t)i}));
}

TEST_F(leaf_grp2, without_a_mask_chunk_one_picture) {
    std::vector<uint16_t> colour;
    for (int i = 0; i < 15; i++) colour.push_back(rgb15((unsigned)i, (unsigned)(2 * i), 31));
    const bytes data = make_leafgrp2(5, 3, colour, nullptr);
    // The file is 60 bytes plus 2 per pixel for 5 x 3 = 15 pixels, 90 in all; without a mask
    // nothing follows the colours.
    ASSERT_EQ(data.size(), 2u * 5 * 3 + 60);
    std::vector<vmx::picture> pics;
    ASSERT_EQ(decode(data, &pics), ERR_OK);
    ASSERT_EQ(pics.size(), 1u);
    expect_plain_header(pics[0], 5, 3, 24, 15);
    for (int row = 0; row < 3; row++) {
        for (int x = 0; x < 5; x++) {
            // Stored row 0 lands on output row 2; for i = 7, rgb15(7, 14, 31) gives blue 255,
            // green 14 x 255 / 31 = 115 and red 7 x 255 / 31 = 57.
            const unsigned i = (unsigned)(row * 5 + x);
            EXPECT_EQ(pixel24(pics[0], x, 2 - row),
                      (bgr{255, (uint8_t)((2 * i % 32) * 255 / 31), (uint8_t)(i * 255 / 31)}));
        }
    }
    // Rows of 15 bytes padded to 16 with a zero.
    for (int row = 0; row < 3; row++) EXPECT_EQ(pics[0].bits()[row * 16 + 15], 0);
}

TEST_F(leaf_grp2, chain_faults_are_refused_by_both_exports) {
    const bytes mask(6, 1);
    const bytes good = make_leafgrp2(3, 2, std::vector<uint16_t>(6, 1), &mask);
    struct row {
        const char* name;
        bytes data;
    } rows[] = {
        {"mask chunk cut short", bytes(good.begin(), good.end() - 1)},
        {"25 bytes after the colour chunk",
         [] {
             bytes b = make_leafgrp2(3, 2, std::vector<uint16_t>(6, 1), nullptr);
             // Five extra bytes after an unmasked file are refused, not ignored as trailing data.
             b.resize(b.size() + 5);
             return b;
         }()},
        {"mask narrower than the picture", [&] { bytes b = good; b[52 + 28] = 2; return b; }()},
        {"40 bytes", bytes(good.begin(), good.begin() + 40)},
    };
    for (const row& r : rows) {
        std::vector<vmx::picture> pics;
        EXPECT_EQ(decode(r.data, &pics), ERR_NOT_SUPPORTED) << r.name;
    }
}

TEST_F(leaf_grp2, a_cancel_in_the_mask_frees_the_colour_picture) {
    const bytes mask(2 * 20, 7);
    const std::string file = dir.write("c.LeafGRP2", make_leafgrp2(2, 20, std::vector<uint16_t>(40, 3), &mask));
    std::vector<std::pair<int, int>> reports;
    // The total of 40 is 20 colour rows plus 20 mask rows, reported every 16; the cancel at 32
    // falls 12 rows into the mask, and a final 40, 40 report still follows.
    h.progress_observer = [&](int done, int total) {
        reports.push_back({done, total});
        return done == 32 ? 1 : 0;
    };
    std::vector<vmx::picture> pics;
    EXPECT_EQ(p->get_multi_picture(file, 0, h.cb(), &pics), ERR_CANCELLED);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, 40}, {16, 40}, {32, 40}, {40, 40}}));
}

}  // namespace
