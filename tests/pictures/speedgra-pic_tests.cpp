// speedgra-pic through the host: the first stored line at the bottom, the sizes, cancelling, damaged files.
#include "mag_writer.h"
#include "plugin_fixture.h"

namespace {

// The fixture supplies p and dir for the speedgra-pic plug-in.
struct gra_picture : plugin_test {
    gra_picture() : plugin_test("speedgra-pic") {}
};

TEST_F(gra_picture, first_stored_line_is_the_bottom_row) {
    for (uint32_t w : {8u, 44u}) {
        mag_picture pic = mag_test_picture(w, w == 8 ? 2 : 37, 8, w);
        // The file stores the flipped picture, so the decoder must turn the first stored line into
        // the bottom row to give back pic's lines top down.
        mag_picture stored = mag_flip(pic);
        palette24 pal = mag_test_palette(256);
        bytes file = make_gra(stored, mag_encode(stored), pal);
        if (w == 8) {
            // Only the low 16 bits of the word at offset 8 are read here. For the 8-wide picture
            // they must be 793.
            EXPECT_EQ(file[8] | file[9] << 8, 793) << "one byte of flag A";
        }
        decoded d = decode_bytes(*p, dir, "a.GRA", file);
        ASSERT_EQ(d.supported, ERR_OK);
        ASSERT_EQ(d.result, ERR_OK);
        const _pixelinfo& info = *d.pic.info();
        EXPECT_EQ(info.header.biBitCount, 8);
        EXPECT_EQ(info.left, 0);
        EXPECT_EQ(info.top, 0);
        EXPECT_EQ(top_down_rows(d.pic), pic.lines);
        EXPECT_EQ(palette_of(d.pic, 256), pal);
    }
}

// Header words: 0 width, 2 height, 4 flag A, 8 flag B, 12 flag B size, 16 pixels, 20 pixel size.
TEST_F(gra_picture, sizes_must_add_up) {
    mag_picture stored = mag_test_picture(16, 6, 8);
    bytes good = make_gra(stored, mag_encode(stored), mag_test_palette(256));
    // Reads the little-endian 32-bit header word at the given offset.
    auto word = [&](size_t at) { return (uint32_t)(good[at] | good[at + 1] << 8 | good[at + 2] << 16 | good[at + 3] << 24); };
    // Writes each value little-endian over width bytes: 2 for the width and height words, 4
    // otherwise.
    auto patched = [&](std::vector<std::pair<size_t, uint32_t>> fields, int width = 4) {
        bytes b = good;
        for (auto& f : fields)
            for (int i = 0; i < width; i++) b[f.first + i] = (uint8_t)(f.second >> (8 * i));
        return b;
    };
    uint32_t flag_b = word(8), pixels = word(16), size = (uint32_t)good.size();
    // In the first wrapping row, flag_b + (0xFFFFFF00 - flag_b) = 0xFFFFFF00 is the pixel offset,
    // and 0xFFFFFF00 + size + 0x100 wraps to size. In the second, flag_b + 0xFFFFFFFF wraps to
    // flag_b - 1, which is the pixel offset. The last row shifts the pixels one byte earlier
    // without breaking any sum.
    const struct {
        const char* what;
        bytes file;
        ERRCODE result;
    } rows[] = {
        {"as made", good, ERR_OK},
        {"width 6", patched({{0, 6}}, 2), ERR_NOT_SUPPORTED},
        {"width 0x8000", patched({{0, 0x8000}}, 2), ERR_NOT_SUPPORTED},
        {"height 0", patched({{2, 0}}, 2), ERR_NOT_SUPPORTED},
        {"flag A at 793", patched({{4, 793}}), ERR_NOT_SUPPORTED},
        {"pixel size one short", patched({{20, word(20) - 1}}), ERR_NOT_SUPPORTED},
        {"file one byte longer", [&] { bytes b = good; b.push_back(0); return b; }(), ERR_NOT_SUPPORTED},
        // Sums that match only when they wrap round in 32 bits: the pixel offset lands 4 GiB away.
        {"pixel offset that wraps",
         patched({{12, 0xFFFFFF00u - flag_b}, {16, 0xFFFFFF00u}, {20, size + 0x100}}), ERR_NOT_SUPPORTED},
        {"flag B size that wraps", patched({{12, 0xFFFFFFFFu}, {16, flag_b - 1}, {20, size - (flag_b - 1)}}),
         ERR_NOT_SUPPORTED},
        {"pixels moved inside the data", patched({{12, word(12) - 1}, {16, pixels - 1}, {20, word(20) + 1}}), ERR_OK},
    };
    // The file must get the same code from both the support check and decoding.
    for (const auto& r : rows) {
        decoded d = decode_bytes(*p, dir, "h.GRA", r.file);
        EXPECT_EQ(d.supported, r.result) << r.what;
        EXPECT_EQ(d.result, r.result) << r.what;
    }
}

// Cancelling at row 16 of 64 must still leave no picture and end with a report of 64 of 64.
TEST_F(gra_picture, cancel_frees_and_reports_the_end) {
    mag_picture stored = mag_test_picture(16, 64, 8);
    std::string path = dir.write("c.GRA", make_gra(stored, mag_encode(stored), mag_test_palette(256)));
    progress_recorder rec;
    rec.cancel_at = 16;
    vmx::picture pic;
    EXPECT_EQ(p->get_picture(path, 0, test_host().cb(), &pic), ERR_CANCELLED);
    EXPECT_EQ(pic.info(), nullptr);
    EXPECT_EQ(rec.reports.back(), std::make_pair(64, 64));
}

TEST_F(gra_picture, damaged_files_end_in_their_codes) {
    mag_picture stored = mag_test_picture(16, 12, 8);
    bytes file = make_gra(stored, mag_encode(stored), mag_test_palette(256));
    // Every damaged form of the file may end only in ERR_NOT_SUPPORTED.
    sweep_damaged_inputs(*p, dir.file("s.GRA"), file, mag_sweep({ERR_NOT_SUPPORTED}, 7));
}

}  // namespace
