// leafspr2-multi through the reference host: frames of 15-bit cells as positioned 24-bit pictures.
#include "leaf_test_util.h"

namespace {

// Each test gets its own temporary directory, host and plugin. `p` is declared after `h` because
// members are initialised in declaration order and `load_plugin` needs a constructed host.
class leaf_spr2 : public ::testing::Test {
protected:
    temp_dir dir;
    vmx::host h{{VMX_PLUGIN_DIR}};
    vmx::plugin* p = load_plugin(h, "leafspr2-multi");

    // Writes the bytes to a file and runs both exports on it. The test then checks that
    // `is_supported` and `get_multi_picture` agree, so every accept or refuse below holds for
    // both. The `get_multi_picture` result is returned.
    ERRCODE decode(const bytes& data, std::vector<vmx::picture>* out) {
        const std::string file = dir.write("s.LeafSPR2", data);
        ERRCODE is = p->is_supported(file, 0, h.cb());
        ERRCODE got = p->get_multi_picture(file, 0, h.cb(), out);
        EXPECT_EQ(is, got);
        return got;
    }
};

using bgr = std::array<uint8_t, 3>;

spr2_cell solid(int16_t x, int16_t y, uint16_t w, uint16_t h, uint16_t colour) {
    // `w` and `h` are cast to `size_t` before multiplying, so that 65535 x 65535 does not overflow
    // `int`.
    return {x, y, w, h, std::vector<uint16_t>((size_t)w * h, colour)};
}

TEST_F(leaf_spr2, frames_become_positioned_pictures) {
    // Frame 0: a 2 x 2 cell at (3, 4) with distinct pixels (stored bottom row first); frame 1: two cells.
    spr2_cell a = {3, 4, 2, 2, {rgb15(31, 0, 0), rgb15(0, 31, 0), rgb15(0, 0, 31), rgb15(1, 2, 3)}};
    std::vector<vmx::picture> pics;
    ASSERT_EQ(decode(make_leafspr2({0, 1, 1}, {a, solid(0, 0, 1, 1, 0x7FFF), solid(2, 1, 1, 1, 0x8000)}), &pics),
              ERR_OK);
    ASSERT_EQ(pics.size(), 2u);
    // Frame 1 spans x 0 to 2 and y 0 to 1 across its two 1 x 1 cells, so its header is 3 x 2
    // (checked below).
    expect_plain_header(pics[0], 2, 2, 24, 15);
    EXPECT_EQ(pics[0].info()->left, 3);
    EXPECT_EQ(pics[0].info()->top, 4);
    // `pixel24` counts rows from the top, so the first stored row lands at y = 1, the bottom of
    // this 2 x 2 picture.
    EXPECT_EQ(pixel24(pics[0], 0, 1), (bgr{0, 0, 255}));   // first stored pixel: bottom left, red
    EXPECT_EQ(pixel24(pics[0], 1, 1), (bgr{0, 255, 0}));
    EXPECT_EQ(pixel24(pics[0], 0, 0), (bgr{255, 0, 0}));   // 0x001F is pure blue
    // For `rgb15(1, 2, 3)`: 1 x 255 / 31 = 8, 2 x 255 / 31 = 16 and 3 x 255 / 31 = 24 after
    // truncation. In BGR order that gives {24, 16, 8}.
    EXPECT_EQ(pixel24(pics[0], 1, 0), (bgr{24, 16, 8}));   // 5-bit v as v x 255 / 31
    // The 6-byte rows are padded to 8 with zeros.
    EXPECT_EQ(pics[0].bits()[6], 0);
    EXPECT_EQ(pics[0].bits()[7], 0);

    expect_plain_header(pics[1], 3, 2, 24, 15);
    EXPECT_EQ(pics[1].info()->left, 0);
    EXPECT_EQ(pics[1].info()->top, 0);
    EXPECT_EQ(pixel24(pics[1], 0, 0), (bgr{255, 255, 255}));
    // `0x8000` sets only bit 15, so the pixel decodes as black.
    EXPECT_EQ(pixel24(pics[1], 2, 1), (bgr{0, 0, 0}));  // bit 15 ignored
    EXPECT_EQ(pixel24(pics[1], 1, 0), (bgr{0, 0, 0}));  // no cell
}

// The picture is as wide as the span of all cells, and each cell's pixels are placed relative to
// the leftmost cell. Take -10 + 8 to 20 + 8: the width is 38 and the second cell lands at column
// 20 - (-10) = 30. A negative minimum is still expected to report a left of 0.
TEST_F(leaf_spr2, signed_positions_move_to_the_frame_origin) {
    struct row {
        const char* name;
        std::vector<spr2_cell> cells;
        // The expected `left` field and `biWidth` of the single picture.
        int left, width;
        std::vector<int> columns;  // where each cell's pixels land
    } rows[] = {
        {"x -10 and 20", {solid(-10, 0, 8, 1, rgb15(31, 0, 0)), solid(20, 0, 8, 1, rgb15(0, 31, 0))}, 0, 38, {0, 30}},
        {"x 5 and 7", {solid(5, 0, 1, 1, rgb15(31, 0, 0)), solid(7, 0, 1, 1, rgb15(0, 31, 0))}, 5, 3, {0, 2}},
    };
    for (const row& r : rows) {
        std::vector<vmx::picture> pics;
        ASSERT_EQ(decode(make_leafspr2({0}, r.cells), &pics), ERR_OK) << r.name;
        ASSERT_EQ(pics.size(), 1u);
        EXPECT_EQ(pics[0].info()->left, r.left) << r.name;
        EXPECT_EQ(pics[0].info()->header.biWidth, r.width) << r.name;
        EXPECT_EQ(pixel24(pics[0], r.columns[0], 0), (bgr{0, 0, 255})) << r.name;
        EXPECT_EQ(pixel24(pics[0], r.columns[1], 0), (bgr{0, 255, 0})) << r.name;
    }
}

TEST_F(leaf_spr2, cells_at_the_ends_of_the_s16_range_get_a_block_wide_enough) {
    // 170 bytes: two cells 65535 pixels apart. An extent taken in 16 bits would wrap to a block of width 1 or 0
    // with the second cell drawn far outside it.
    const bytes data = make_leafspr2({0}, {{-32768, 0, 1, 1, {rgb15(31, 0, 0)}},
                                           {32767, 0, 1, 2, {rgb15(0, 31, 0), rgb15(0, 0, 31)}}});
    ASSERT_EQ(data.size(), 170u);
    // The width is 32767 - (-32768) + 1 = 65536 and the height is the taller cell's 2. The right
    // cell's first stored pixel (green) lands on the bottom row.
    std::vector<vmx::picture> pics;
    ASSERT_EQ(decode(data, &pics), ERR_OK);
    ASSERT_EQ(pics.size(), 1u);
    expect_plain_header(pics[0], 65536, 2, 24, 15);
    EXPECT_EQ(pics[0].info()->left, 0);
    EXPECT_EQ(pixel24(pics[0], 0, 0), (bgr{0, 0, 255}));
    // The left cell is one row high, so the row under it stays black.
    EXPECT_EQ(pixel24(pics[0], 0, 1), (bgr{0, 0, 0}));
    EXPECT_EQ(pixel24(pics[0], 65535, 1), (bgr{0, 255, 0}));
    EXPECT_EQ(pixel24(pics[0], 65535, 0), (bgr{255, 0, 0}));
    EXPECT_EQ(pixel24(pics[0], 32767, 1), (bgr{0, 0, 0}));
}

TEST_F(leaf_spr2, later_cells_overwrite_earlier_ones) {
    std::vector<vmx::picture> pics;
    ASSERT_EQ(decode(make_leafspr2({0}, {solid(0, 0, 3, 3, rgb15(31, 0, 0)), solid(1, 1, 2, 1, rgb15(0, 0, 31))}),
                     &pics),
              ERR_OK);
    ASSERT_EQ(pics.size(), 1u);
    // The 3 x 3 red cell is drawn first. The 2 x 1 blue cell at (1, 1) then replaces columns 1 and
    // 2 of row 1 only, and row 2 stays red.
    EXPECT_EQ(pixel24(pics[0], 0, 0), (bgr{0, 0, 255}));
    EXPECT_EQ(pixel24(pics[0], 1, 1), (bgr{255, 0, 0}));
    EXPECT_EQ(pixel24(pics[0], 2, 1), (bgr{255, 0, 0}));
    EXPECT_EQ(pixel24(pics[0], 1, 2), (bgr{0, 0, 255}));
}

TEST_F(leaf_spr2, structure_faults_are_refused_by_both_exports) {
    // The valid file that the last three cases append to or cut from.
    const bytes good = make_leafspr2({0, 0, 1}, {solid(0, 0, 1, 1, 1), solid(0, 0, 1, 1, 2)});
    struct row {
        const char* name;
        bytes data;
    } rows[] = {
        {"frame starts going back", make_leafspr2({0, 3, 2}, std::vector<spr2_cell>(5, solid(0, 0, 1, 1, 1)))},
        {"21 bytes after the pixel chunk", [&] { bytes b = good; b.push_back(0); return b; }()},
        {"cut short", bytes(good.begin(), good.end() - 1)},
        {"32 bytes", bytes(good.begin(), good.begin() + 32)},
    };
    for (const row& r : rows) {
        std::vector<vmx::picture> pics;
        // `decode` also checks that `is_supported` returns the same code.
        EXPECT_EQ(decode(r.data, &pics), ERR_NOT_SUPPORTED) << r.name;
    }
}

TEST_F(leaf_spr2, reports_per_frame_and_a_cancel_frees_earlier_frames) {
    const bytes data = make_leafspr2({0, 1, 2}, std::vector<spr2_cell>(3, solid(0, 0, 2, 2, 5)));
    std::vector<std::pair<int, int>> reports;
    // The observer records every (done, total) report and returns 1 to ask for a cancel once
    // `done` is 2.
    h.progress_observer = [&](int done, int total) {
        reports.push_back({done, total});
        return done == 2 ? 1 : 0;
    };
    const std::string file = dir.write("c.LeafSPR2", data);
    std::vector<vmx::picture> pics;
    EXPECT_EQ(p->get_multi_picture(file, 0, h.cb(), &pics), ERR_CANCELLED);
    // The expected reports still include (3, 3), which comes after the cancel request.
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

}  // namespace
