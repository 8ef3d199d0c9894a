// scg-pic, nzt-pic and speedgra-pic through the host.
#include "mag_writer.h"
#include "plugin_fixture.h"

namespace {

// Packs entry i as red (i*53 mod 256) << 16, green (i*17 mod 256) << 8, blue (i*5 mod 256). For
// example, i = 3 gives 0x9F330F.
palette24 test_palette(uint32_t n) {
    palette24 p;
    for (uint32_t i = 0; i < n; i++) p.push_back((i * 53 % 256) << 16 | (i * 17 % 256) << 8 | (i * 5 % 256));
    return p;
}

palette24 widened(const palette24& pal, uint32_t depth) {
    palette24 out;
    // For depth 4 this keeps the top nibble of each channel and copies it into the low nibble. The
    // tests expect a 4-bit palette to come out in this form. For example, 0x9F330F becomes
    // (0x090300) * 0x11 = 0x993300, with no carries, because each nibble times 0x11 is at most
    // 0xFF. Depth 8 entries are kept as they are.
    for (uint32_t c : pal) out.push_back(depth == 4 ? ((c >> 4) & 0x0F0F0F) * 0x11 : c);
    return out;
}

// Binds the fixture's plugin `p` to the "scg-pic" plugin.
struct scg_picture : plugin_test {
    scg_picture() : plugin_test("scg-pic") {}
};

// Runs both 4- and 8-bit pictures at position (24, 7). It checks the depth, the position, the rows
// top-down, the widened palette and the zeroed row padding.
TEST_F(scg_picture, decodes_both_depths_exactly) {
    for (uint32_t depth : {4u, 8u}) {
        mag_picture pic = mag_test_picture(40, 26, depth, 3);
        palette24 pal = test_palette(1u << depth);
        decoded d = decode_bytes(*p, dir, "a.SCG", make_scg(pic, mag_encode(pic), pal, 24, 7));
        ASSERT_EQ(d.supported, ERR_OK);
        ASSERT_EQ(d.result, ERR_OK);
        const _pixelinfo& info = *d.pic.info();
        EXPECT_EQ(info.header.biBitCount, depth);
        // 24 is unchanged by the start rounding that start_rounds_down_and_end_up exercises with
        // 9.
        EXPECT_EQ(info.left, 24);
        EXPECT_EQ(info.top, 7);
        EXPECT_EQ(top_down_rows(d.pic), pic.lines);
        EXPECT_EQ(palette_of(d.pic, 1u << depth), widened(pal, depth));
        EXPECT_TRUE(row_padding_is_zero(d.pic));
    }
}

// Header words: 16 x start, 18 x end, 20 y start, 22 y end, 24 depth, 26 flag B, 30 pixels.
TEST_F(scg_picture, header_checks) {
    // Starts from a valid 16 x 4, 4-bit file, then patches single header fields one by one.
    mag_picture pic = mag_test_picture(16, 4, 4);
    mag_coded coded = mag_encode(pic);
    bytes good = make_scg(pic, coded, test_palette(16));
    // An offset lands at 34 + 48 + offset in the file. With rest = size - 34, an offset of rest -
    // 48 points exactly at the end of the file and rest - 49 points at its last byte.
    uint32_t rest = (uint32_t)good.size() - 34;
    // Writes `value` little-endian over `width` bytes at `at` in a copy of the valid file. For
    // example, 40 with width 2 writes 0x28 0x00.
    auto patched = [&](size_t at, uint32_t value, int width) {
        bytes b = good;
        for (int i = 0; i < width; i++) b[at + i] = (uint8_t)(value >> (8 * i));
        return b;
    };
    // Each row expects the same code from the support check and from the decode. The wrapping rows
    // work out as 48 + 0xFFFFFFF0 = 32 and 48 + 0xFFFFFFD8 = 8 modulo 2^32.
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
    // `what` names the failing row in the assertion message.
    for (const auto& r : rows) {
        decoded d = decode_bytes(*p, dir, "h.SCG", r.file);
        EXPECT_EQ(d.supported, r.result) << r.what;
        EXPECT_EQ(d.result, r.result) << r.what;
    }
}

// Only the low bytes of the x start and x end words are patched. The range 9..20 widens to 8..23,
// so left becomes 8 and the width stays 16.
TEST_F(scg_picture, start_rounds_down_and_end_up) {
    mag_picture pic = mag_test_picture(16, 2, 4);
    bytes file = make_scg(pic, mag_encode(pic), test_palette(16));
    file[16] = 9;   // x start 9
    file[18] = 20;  // x end 20
    decoded d = decode_bytes(*p, dir, "r.SCG", file);
    ASSERT_EQ(d.result, ERR_OK);
    EXPECT_EQ(d.pic.info()->left, 8);
    EXPECT_EQ(d.pic.info()->header.biWidth, 16);
}

// Every damaged variant the sweep derives from this valid file must end in ERR_NOT_SUPPORTED.
TEST_F(scg_picture, damaged_files_end_in_their_codes) {
    mag_picture pic = mag_test_picture(32, 10, 8);
    sweep_damaged_inputs(*p, dir.file("s.SCG"), make_scg(pic, mag_encode(pic), test_palette(256)),
                         mag_sweep({ERR_NOT_SUPPORTED}, 3));
}

// Binds the fixture to the "nzt-pic" plugin.
struct nzt_picture : plugin_test {
    nzt_picture() : plugin_test("nzt-pic") {}
};

// Uses the y-end-first header order with the picture placed at (8, 2). It checks the position, the
// rows and the widened palette for both depths.
TEST_F(nzt_picture, decodes_with_the_ends_swapped) {
    for (uint32_t depth : {4u, 8u}) {
        mag_picture pic = mag_test_picture(56, 30, depth, 5);
        palette24 pal = test_palette(1u << depth);
        maki02_options opt;
        opt.end_y_first = true;
        opt.x_start = 8;
        opt.y_start = 2;
        decoded d = decode_bytes(*p, dir, "a.NZT", make_maki02(pic, mag_encode(pic), pal, opt));
        ASSERT_EQ(d.supported, ERR_OK);
        ASSERT_EQ(d.result, ERR_OK);
        EXPECT_EQ(d.pic.info()->left, 8);
        EXPECT_EQ(d.pic.info()->top, 2);
        EXPECT_EQ(top_down_rows(d.pic), pic.lines);
        EXPECT_EQ(palette_of(d.pic, 1u << depth), widened(pal, depth));
    }
}

TEST_F(nzt_picture, screen_limit_and_size) {
    // A full 640 x 400, 4-bit picture: each line is 320 bytes, two pixels per byte.
    mag_picture full;
    full.width = 640;
    full.height = 400;
    full.depth = 4;
    full.lines.assign(400, bytes(320, 0x12));
    mag_coded coded = mag_encode(full);
    maki02_options swapped;
    swapped.end_y_first = true;
    maki02_options standard;
    // Places 400 lines starting at y 1, which puts the bottom edge at 401.
    maki02_options one_line_too_many = swapped;
    one_line_too_many.y_start = 1;
    one_line_too_many.y_end = 400;
    // A small picture whose comment makes the stream exactly 112 or 111 bytes long.
    mag_picture small = mag_test_picture(8, 1, 4);
    mag_coded small_coded = mag_encode(small);
    // Measures the file with an empty comment, then pads the comment with 'c' to reach `total`
    // bytes. `total` must be at least that bare size. The rows show that 112 bytes is the smallest
    // size accepted.
    auto sized = [&](size_t total) {
        maki02_options opt = swapped;
        opt.comment = "";
        // The palette is passed empty; only the length of the file matters here.
        size_t bare = make_maki02(small, small_coded, {}, opt).size();
        opt.comment = std::string(total - bare, 'c');
        return make_maki02(small, small_coded, {}, opt);
    };
    const struct {
        const char* what;
        bytes file;
        ERRCODE result;
    } rows[] = {
        {"640 x 400 with y end first", make_maki02(full, coded, {}, swapped), ERR_OK},
        {"640 x 400 in the standard order (640 lines)", make_maki02(full, coded, {}, standard), ERR_NOT_SUPPORTED},
        {"bottom edge at 401", make_maki02(full, coded, {}, one_line_too_many), ERR_NOT_SUPPORTED},
        {"112 bytes", sized(112), ERR_OK},
        {"111 bytes", sized(111), ERR_NOT_SUPPORTED},
    };
    // Both the support check and the decode must give the row's code.
    for (const auto& r : rows) {
        decoded d = decode_bytes(*p, dir, "l.NZT", r.file);
        EXPECT_EQ(d.supported, r.result) << r.what;
        EXPECT_EQ(d.result, r.result) << r.what;
    }
}

// Sweeps damaged forms of a y-end-first file; each must be refused.
TEST_F(nzt_picture, damaged_files_end_in_their_codes) {
    mag_picture pic = mag_test_picture(32, 10, 4);
    maki02_options opt;
    opt.end_y_first = true;
    sweep_damaged_inputs(*p, dir.file("s.NZT"), make_maki02(pic, mag_encode(pic), test_palette(16), opt),
                         mag_sweep({ERR_NOT_SUPPORTED}));
}

// Binds the fixture to the "speedgra-pic" plugin.
struct gra_picture : plugin_test {
    gra_picture() : plugin_test("speedgra-pic") {}
};

// Builds the file from mag_flip(pic), so the first stored line is the bottom row. The decoded rows
// must then match `pic` top-down.
TEST_F(gra_picture, first_stored_line_is_the_bottom_row) {
    for (uint32_t w : {8u, 44u}) {
        mag_picture pic = mag_test_picture(w, w == 8 ? 2 : 37, 8, w);
        mag_picture stored = mag_flip(pic);
        palette24 pal = test_palette(256);
        bytes file = make_gra(stored, mag_encode(stored), pal);
        if (w == 8) {
            // For 8 x 2 the flag B offset word at 8 reads 793, which the message ties to flag A
            // being one byte long.
            EXPECT_EQ(file[8] | file[9] << 8, 793) << "one byte of flag A";
        }
        decoded d = decode_bytes(*p, dir, "a.GRA", file);
        ASSERT_EQ(d.supported, ERR_OK);
        ASSERT_EQ(d.result, ERR_OK);
        const _pixelinfo& info = *d.pic.info();
        EXPECT_EQ(info.header.biBitCount, 8);
        // The header has no position fields, so the picture is placed at (0, 0).
        EXPECT_EQ(info.left, 0);
        EXPECT_EQ(info.top, 0);
        EXPECT_EQ(top_down_rows(d.pic), pic.lines);
        EXPECT_EQ(palette_of(d.pic, 256), pal);
    }
}

// Header words: 0 width, 2 height, 4 flag A, 8 flag B, 12 flag B size, 16 pixels, 20 pixel size.
TEST_F(gra_picture, sizes_must_add_up) {
    mag_picture stored = mag_test_picture(16, 6, 8);
    bytes good = make_gra(stored, mag_encode(stored), test_palette(256));
    // Reads a little-endian u32 from the valid file.
    auto word = [&](size_t at) { return (uint32_t)(good[at] | good[at + 1] << 8 | good[at + 2] << 16 | good[at + 3] << 24); };
    // Writes each (offset, value) pair little-endian over `width` bytes, 4 by default, into a copy
    // of the valid file.
    auto patched = [&](std::vector<std::pair<size_t, uint32_t>> fields, int width = 4) {
        bytes b = good;
        for (auto& f : fields)
            for (int i = 0; i < width; i++) b[f.first + i] = (uint8_t)(f.second >> (8 * i));
        return b;
    };
    // These are the flag B offset, the pixel offset and the file size that the wrapping rows build
    // on.
    uint32_t flag_b = word(8), pixels = word(16), size = (uint32_t)good.size();
    // In the first wrapping row, flag_b + (0xFFFFFF00 - flag_b) equals the pixel offset
    // 0xFFFFFF00, and 0xFFFFFF00 + size + 0x100 equals size only modulo 2^32. In the second,
    // flag_b + 0xFFFFFFFF wraps to flag_b - 1. The last row shifts the sizes by one while the sums
    // still match without wrapping, and it is accepted.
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
    // Each row must give its code from both the support check and the decode.
    for (const auto& r : rows) {
        decoded d = decode_bytes(*p, dir, "h.GRA", r.file);
        EXPECT_EQ(d.supported, r.result) << r.what;
        EXPECT_EQ(d.result, r.result) << r.what;
    }
}

// Cancels after 16 of 64 rows. The call must return ERR_CANCELLED and leave the picture empty, and
// the last progress report must still be (64, 64).
TEST_F(gra_picture, cancel_frees_and_reports_the_end) {
    mag_picture stored = mag_test_picture(16, 64, 8);
    std::string path = dir.write("c.GRA", make_gra(stored, mag_encode(stored), test_palette(256)));
    progress_recorder rec(test_host());
    rec.cancel_at = 16;
    vmx::picture pic;
    EXPECT_EQ(p->get_picture(path, 0, test_host().cb(), &pic), ERR_CANCELLED);
    EXPECT_EQ(pic.info(), nullptr);
    EXPECT_EQ(rec.calls.back(), std::make_pair(64, 64));
}

// Sweeps damaged forms of a 16 x 12 file; each must be refused.
TEST_F(gra_picture, damaged_files_end_in_their_codes) {
    mag_picture stored = mag_test_picture(16, 12, 8);
    bytes file = make_gra(stored, mag_encode(stored), test_palette(256));
    sweep_damaged_inputs(*p, dir.file("s.GRA"), file, mag_sweep({ERR_NOT_SUPPORTED}, 7));
}

}  // namespace
