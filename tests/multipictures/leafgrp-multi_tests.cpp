// leafgrp-multi through the reference host: raw pictures with their .C16 palette, with and without the .MSK
// mask, in both header forms.
#include "leaf_test_util.h"

namespace {

// Each test gets its own registry setting, temporary directory and host, with leafgrp-multi loaded
// from VMX_PLUGIN_DIR, so no file or mode leaks from one test into the next.
class leaf_grp : public ::testing::Test {
protected:
    registry_env reg;
    temp_dir dir;
    vmx::host h{{VMX_PLUGIN_DIR}};
    vmx::plugin* p = load_plugin(h, "leafgrp-multi");

    // Both exports run on the same file and must return the same code, so every table row below
    // also checks that the quick test and the full decode agree.
    ERRCODE decode(const std::string& file, std::vector<vmx::picture>* out) {
        ERRCODE is = p->is_supported(file, 0, h.cb());
        ERRCODE got = p->get_multi_picture(file, 0, h.cb(), out);
        EXPECT_EQ(is, got) << file;
        return got;
    }
};

// Bytes first, first + 1 and so on, wrapping modulo 256: counting(4, 254) gives 254, 255, 0, 1.
bytes counting(size_t n, uint8_t first) {
    bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = (uint8_t)(first + i);
    return b;
}

TEST_F(leaf_grp, plain_form_rows_run_from_the_top) {
    // 3 x 4 plain: 16 bytes; rows are 3 bytes wide, padded to a stride of 4 in the block.
    dir.write("pic.C16", make_c16({{1, 10, 20, 30}}));
    const std::string file = dir.write("pic.GRP", make_leaf_grp(3, 4, counting(12, 1)));
    ASSERT_EQ(read_file(file).size(), 16u);
    std::vector<vmx::picture> pics;
    ASSERT_EQ(decode(file, &pics), ERR_OK);
    ASSERT_EQ(pics.size(), 1u);
    expect_plain_header(pics[0], 3, 4, 8, 0);
    EXPECT_EQ(pics[0].info()->left, 0);
    EXPECT_EQ(pics[0].info()->top, 0);
    // Pixel (x, y) holds counting's value 1 + 3y + x, so the first stored row is the top output
    // row: for x = 1, y = 2 that is 8.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 3; x++) EXPECT_EQ(pixel8(pics[0], x, y), 1 + 3 * y + x);
    // The pad byte of every row stays zero.
    for (int row = 0; row < 4; row++) EXPECT_EQ(pics[0].bits()[row * 4 + 3], 0);
    // The .C16 entry for index 1 is stored as 10, 20, 30 and comes back in blue-green-red order.
    EXPECT_EQ(palette_bgr(pics[0], 1), (std::array<uint8_t, 3>{30, 20, 10}));
}

// The header's 300, 200 position leaves left and top at 0, and bytes after the width x height
// pixels do not make the file fail.
TEST_F(leaf_grp, positioned_form_keeps_its_position_out_of_the_output_and_ignores_trailing_bytes) {
    dir.write("pos.C16", make_c16({{1, 10, 20, 30}}));
    bytes pixels = counting(5 * 2, 100);
    // Three bytes past the 5 x 2 = 10 pixels; none of them shows up in any pixel below.
    pixels.insert(pixels.end(), {0xAA, 0xBB, 0xCC});
    const std::string file = dir.write("pos.GRP", make_leaf_grp_positioned(300, 200, 5, 2, pixels));
    std::vector<vmx::picture> pics;
    ASSERT_EQ(decode(file, &pics), ERR_OK);
    ASSERT_EQ(pics.size(), 1u);
    expect_plain_header(pics[0], 5, 2, 8, 0);
    EXPECT_EQ(pics[0].info()->left, 0);
    EXPECT_EQ(pics[0].info()->top, 0);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(pixel8(pics[0], x, y), 100 + 5 * y + x);
}

// Positioned pictures one pixel wide or high are refused while a plain one a pixel wide is taken;
// 3 x 3 needs 9 pixel bytes, so 8 is refused; a plain 65535 x 1 picture is still accepted.
TEST_F(leaf_grp, header_tests) {
    const bytes c16 = make_c16({{1, 1, 1, 1}});
    struct row {
        const char* name;
        bytes grp;
        ERRCODE expected;
    } rows[] = {
        {"plain, one pixel wide", make_leaf_grp(1, 3, counting(3, 1)), ERR_OK},
        {"positioned, one pixel wide", make_leaf_grp_positioned(0, 0, 1, 9, counting(9, 1)), ERR_NOT_SUPPORTED},
        {"positioned, one pixel high", make_leaf_grp_positioned(0, 0, 9, 1, counting(9, 1)), ERR_NOT_SUPPORTED},
        {"positioned, width 0x8000", make_leaf_grp_positioned(0, 0, 0x8000, 2, counting(9, 1)), ERR_NOT_SUPPORTED},
        {"positioned, one pixel short", make_leaf_grp_positioned(0, 0, 3, 3, counting(8, 1)), ERR_NOT_SUPPORTED},
        {"positioned, exact", make_leaf_grp_positioned(0, 0, 3, 3, counting(9, 1)), ERR_OK},
        {"4 bytes", bytes{1, 0, 0, 0}, ERR_NOT_SUPPORTED},
        {"8 bytes, not plain", bytes{9, 0, 9, 0, 2, 0, 2, 0}, ERR_NOT_SUPPORTED},
        {"plain, largest", make_leaf_grp(0xFFFF, 1, bytes(0xFFFF, 1)), ERR_OK},
    };
    // Every row reuses the names h.C16 and h.GRP, so each decode sees only that row's bytes.
    for (const row& r : rows) {
        dir.write("h.C16", c16);
        std::vector<vmx::picture> pics;
        EXPECT_EQ(decode(dir.write("h.GRP", r.grp), &pics), r.expected) << r.name;
    }
}

// A .MSK of exactly width x height = 6 bytes becomes a second picture whose palette maps index i
// to grey (i, i, i), so its pixels are the mask bytes as stored.
TEST_F(leaf_grp, a_mask_of_the_right_size_is_a_second_grey_picture) {
    dir.write("m.C16", make_c16({{1, 10, 20, 30}}));
    dir.write("m.MSK", bytes{0, 64, 128, 255, 1, 2});
    const std::string file = dir.write("m.GRP", make_leaf_grp_positioned(1, 2, 3, 2, counting(6, 1)));
    // The mask is kept in both modes; only the colour picture's palette changes with the mode.
    for (int mode : {0, 2}) {
        reg.set_mode(mode);
        std::vector<vmx::picture> pics;
        ASSERT_EQ(decode(file, &pics), ERR_OK);
        ASSERT_EQ(pics.size(), 2u);
        expect_plain_header(pics[1], 3, 2, 8, 0);
        const uint8_t mask[2][3] = {{0, 64, 128}, {255, 1, 2}};
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 3; x++) {
                EXPECT_EQ(pixel8(pics[0], x, y), 1 + 3 * y + x);
                EXPECT_EQ(pixel8(pics[1], x, y), mask[y][x]);
            }
        }
        for (int i = 0; i < 256; i++)
            ASSERT_EQ(palette_bgr(pics[1], i), (std::array<uint8_t, 3>{(uint8_t)i, (uint8_t)i, (uint8_t)i}));
        // Mode 2 swaps red and blue of the .C16 entries; the grey palette does not depend on the mode.
        const std::array<uint8_t, 3> bgr =
            mode == 0 ? std::array<uint8_t, 3>{30, 20, 10} : std::array<uint8_t, 3>{10, 20, 30};
        EXPECT_EQ(palette_bgr(pics[0], 1), bgr);
    }

    // One byte too many: no mask.
    dir.write("m.MSK", bytes{0, 64, 128, 255, 1, 2, 3});
    // A mask of the wrong size is dropped, not refused: the decode still succeeds, with the colour
    // picture alone.
    std::vector<vmx::picture> pics;
    ASSERT_EQ(decode(file, &pics), ERR_OK);
    EXPECT_EQ(pics.size(), 1u);
}

// A companion is opened like any input: a shortcut text in its place that names a network path is read as the
// text it is, so the palette is no palette and the mask has the wrong size.
TEST_F(leaf_grp, companions_whose_shortcut_names_a_network_path_are_read_as_text) {
    const std::string palette = dir.write("real.C16", make_c16({{1, 10, 20, 30}}));
    const std::string mask = dir.write("real.MSK", bytes{0, 64, 128, 255, 1, 2});
    const std::string file = dir.write("s.GRP", make_leaf_grp_positioned(1, 2, 3, 2, counting(6, 1)));
    const uint32_t palette_size = (uint32_t)read_file(palette).size();
    std::vector<vmx::picture> pics;

    // Shortcuts naming the companions' own local paths are followed, so the palette and the mask
    // both load and two pictures come out.
    dir.write("s.C16", shortcut_text(palette, 0, palette_size));
    dir.write("s.MSK", shortcut_text(mask, 0, 6));
    ASSERT_EQ(decode(file, &pics), ERR_OK);
    EXPECT_EQ(pics.size(), 2u);

    // With a leading slash the mask's shortcut is read as plain text, whose size is not 6, so the
    // mask is dropped and one picture remains.
    dir.write("s.MSK", shortcut_text("/" + mask, 0, 6));
    ASSERT_EQ(decode(file, &pics), ERR_OK);
    EXPECT_EQ(pics.size(), 1u);
    // The same for the palette is fatal: text that is no .C16 makes the whole file unsupported.
    dir.write("s.C16", shortcut_text("/" + palette, 0, palette_size));
    EXPECT_EQ(decode(file, &pics), ERR_NOT_SUPPORTED);
}

TEST_F(leaf_grp, companions_missing_declined_or_unopenable) {
    const std::string file = dir.write("c.GRP", make_leaf_grp(2, 2, counting(4, 1)));
    const std::string pal = dir.write("palette.bin", make_c16({{1, 1, 1, 1}}));
    const std::string mask = dir.write("mask.bin", bytes{9, 9, 9, 9});
    std::vector<vmx::picture> pics;
    EXPECT_EQ(decode(file, &pics), ERR_NOT_SUPPORTED);  // no .C16 beside it

    // From here companions are found through scripted_find_companion, and each row sets
    // g_companions.answers to the extension and path pairs it should give.
    h.cb()->find_companion = &scripted_find_companion;
    struct row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> answers;
        ERRCODE expected;
        // Number of pictures expected; zero in every row whose code is not ERR_OK.
        size_t count;
    } rows[] = {
        {"palette only", {{".C16", pal}}, ERR_OK, 1},
        {"palette and mask", {{".C16", pal}, {".MSK", mask}}, ERR_OK, 2},
        {"mask only", {{".MSK", mask}}, ERR_NOT_SUPPORTED, 0},
        {"palette cannot be opened", {{".C16", dir.file("gone")}, {".MSK", mask}}, ERR_OPEN, 0},
        {"mask cannot be opened", {{".C16", pal}, {".MSK", dir.file("gone")}}, ERR_OPEN, 0},
        {"an invalid palette", {{".C16", mask}}, ERR_NOT_SUPPORTED, 0},
    };
    for (const row& r : rows) {
        // The global is reset before each row so no answer carries over, and again after the loop
        // so later tests do not inherit it.
        g_companions = {};
        g_companions.answers = r.answers;
        pics.clear();
        EXPECT_EQ(decode(file, &pics), r.expected) << r.name;
        EXPECT_EQ(pics.size(), r.count) << r.name;
        // mask.bin holds four 9s, so the 2 x 2 mask picture reads 9 at (1, 1).
        if (r.count == 2) {
            EXPECT_EQ(pixel8(pics[1], 1, 1), 9);
        }
    }
    g_companions = {};
}

TEST_F(leaf_grp, a_cancel_in_the_mask_frees_the_first_picture) {
    dir.write("big.C16", make_c16({{1, 1, 1, 1}}));
    dir.write("big.MSK", bytes(4 * 40, 3));
    const std::string file = dir.write("big.GRP", make_leaf_grp(4, 40, bytes(4 * 40, 1)));
    std::vector<std::pair<int, int>> reports;
    // The total of 80 is 40 picture rows plus 40 mask rows, reported every 16; returning 1 at 48,
    // eight rows into the mask, cancels, yet a final 80, 80 report still comes before
    // ERR_CANCELLED.
    h.progress_observer = [&](int done, int total) {
        reports.push_back({done, total});
        return done == 48 ? 1 : 0;
    };
    std::vector<vmx::picture> pics;
    EXPECT_EQ(p->get_multi_picture(file, 0, h.cb(), &pics), ERR_CANCELLED);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, 80}, {16, 80}, {32, 80}, {48, 80}, {80, 80}}));
}

}  // namespace
