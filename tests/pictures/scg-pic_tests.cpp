// scg-pic through the host: both depths, the header checks, the start and end columns, damaged files.
#include "mag_writer.h"
#include "plugin_fixture.h"

namespace {

// Binds the shared fixture to the scg-pic plugin. Tests use its p and dir members with
// decode_bytes.
struct scg_picture : plugin_test {
    scg_picture() : plugin_test("scg-pic") {}
};

TEST_F(scg_picture, decodes_both_depths_exactly) {
    // For 4 and 8 bits, a 40x26 picture with a 16- or 256-entry palette is placed at (24, 7). The
    // decoded depth, origin, top-down rows, widened palette and zeroed row padding must all match.
    for (uint32_t depth : {4u, 8u}) {
        mag_picture pic = mag_test_picture(40, 26, depth, 3);
        palette24 pal = mag_test_palette(1u << depth);
        decoded d = decode_bytes(*p, dir, "a.SCG", make_scg(pic, mag_encode(pic), pal, 24, 7));
        ASSERT_EQ(d.supported, ERR_OK);
        ASSERT_EQ(d.result, ERR_OK);
        const _pixelinfo& info = *d.pic.info();
        EXPECT_EQ(info.header.biBitCount, depth);
        EXPECT_EQ(info.left, 24);
        EXPECT_EQ(info.top, 7);
        EXPECT_EQ(top_down_rows(d.pic), pic.lines);
        EXPECT_EQ(palette_of(d.pic, 1u << depth), mag_palette_widened(pal, depth));
        EXPECT_TRUE(row_padding_is_zero(d.pic));
    }
}

// Header words: 16 x start, 18 x end, 20 y start, 22 y end, 24 depth, 26 flag B, 30 pixels.
TEST_F(scg_picture, header_checks) {
    mag_picture pic = mag_test_picture(16, 4, 4);
    mag_coded coded = mag_encode(pic);
    bytes good = make_scg(pic, coded, mag_test_palette(16));
    // The file is 34 + rest bytes long. An offset of rest - 48 makes 34 + 48 + offset land exactly
    // on the file's end, and rest - 49 lands on its last byte.
    uint32_t rest = (uint32_t)good.size() - 34;
    // Copies the good file and writes value into width bytes at the given position, low byte
    // first.
    auto patched = [&](size_t at, uint32_t value, int width) {
        bytes b = good;
        for (int i = 0; i < width; i++) b[at + i] = (uint8_t)(value >> (8 * i));
        return b;
    };
    const struct {
        const char* what;
        bytes file;
        ERRCODE result;
    } rows[] = {
        {"as made", good, ERR_OK},
        {"depth 5", patched(24, 5, 2), ERR_NOT_SUPPORTED},
        {"C-lab without the dot", patched(13, '!', 1), ERR_NOT_SUPPORTED},
        {"x start beyond x end", patched(16, 40, 2), ERR_NOT_SUPPORTED},
        {"y start beyond y end", patched(20, 9, 2), ERR_NOT_SUPPORTED},
        {"flag B offset at the end", patched(26, rest - 48, 4), ERR_NOT_SUPPORTED},
        {"pixel offset at the end", patched(30, rest - 48, 4), ERR_NOT_SUPPORTED},
        {"pixel offset on the last byte", patched(30, rest - 49, 4), ERR_OK},
        // 48 + offset wraps to a small number in 32 bits.
        {"flag B offset that wraps", patched(26, 0xFFFFFFF0u, 4), ERR_NOT_SUPPORTED},
        {"pixel offset that wraps", patched(30, 0xFFFFFFD8u, 4), ERR_NOT_SUPPORTED},
        {"palette cut", bytes(good.begin(), good.begin() + 34 + 48), ERR_NOT_SUPPORTED},
        {"header only", bytes(good.begin(), good.begin() + 30), ERR_NOT_SUPPORTED},
    };
    for (const auto& r : rows) {
        decoded d = decode_bytes(*p, dir, "h.SCG", r.file);
        EXPECT_EQ(d.supported, r.result) << r.what;
        EXPECT_EQ(d.result, r.result) << r.what;
    }
}

TEST_F(scg_picture, start_rounds_down_and_end_up) {
    mag_picture pic = mag_test_picture(16, 2, 4);
    bytes file = make_scg(pic, mag_encode(pic), mag_test_palette(16));
    // Only the low bytes of the x start and x end words change. The decoder must widen the range
    // outward to a left edge of 8 and a width of 16.
    file[16] = 9;   // x start 9
    file[18] = 20;  // x end 20
    decoded d = decode_bytes(*p, dir, "r.SCG", file);
    ASSERT_EQ(d.result, ERR_OK);
    EXPECT_EQ(d.pic.info()->left, 8);
    EXPECT_EQ(d.pic.info()->header.biWidth, 16);
}

TEST_F(scg_picture, damaged_files_end_in_their_codes) {
    mag_picture pic = mag_test_picture(32, 10, 8);
    // The 32x10 8-bit file goes through the damaged-input sweep with the settings that mag_sweep
    // builds from ERR_NOT_SUPPORTED and 3.
    sweep_damaged_inputs(*p, dir.file("s.SCG"), make_scg(pic, mag_encode(pic), mag_test_palette(256)),
                         mag_sweep({ERR_NOT_SUPPORTED}, 3));
}

}  // namespace
