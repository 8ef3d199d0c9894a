// moe-pic through the host: MMD pictures (MAG-coded, palette at the end) and 24-bit run-length pictures.
#include "mag_writer.h"
#include "plugin_fixture.h"

namespace {

// A 24-bit run-length file: literal runs of up to `literal_max` pixels, repeats of equal pixels; runs cross
// row ends. Pixels are blue, green, red, top row first.
bytes make_rle24(uint16_t width, uint16_t height, const bytes& pixels, uint32_t literal_max = 127) {
    // The header is two u16 words, width then height. Runs then cover all width * height pixels as
    // one sequence. `literal_max` must stay at most 127 so that the count fits below the 0x80
    // flag.
    bytes b;
    put_u16le(b, width);
    put_u16le(b, height);
    size_t n = pixels.size() / 3;
    auto same = [&](size_t a, size_t c) { return std::equal(&pixels[3 * a], &pixels[3 * a + 3], &pixels[3 * c]); };
    size_t i = 0;
    while (i < n) {
        // Counts up to 127 pixels equal to pixel i.
        size_t run = 1;
        while (i + run < n && run < 127 && same(i, i + run)) run++;
        // Three or more equal pixels become a count byte with the top bit clear, followed by one
        // pixel. For example, A A A B gives 03 A, then 81 B.
        if (run >= 3) {
            put_u8(b, (uint32_t)run);
            b.insert(b.end(), &pixels[3 * i], &pixels[3 * i + 3]);
            i += run;
            continue;
        }
        // Grows the literal until `literal_max` is reached or three equal pixels begin, so that
        // those pixels become a repeat.
        size_t lit = 0;
        while (i + lit < n && lit < literal_max && !(i + lit + 2 < n && same(i + lit, i + lit + 1) &&
                                                     same(i + lit, i + lit + 2)))
            lit++;
        // Keeps the loop moving when `literal_max` is 0.
        if (lit == 0) lit = 1;
        // A literal is written as 0x80 | count, followed by `count` raw pixels.
        put_u8(b, 0x80 | (uint32_t)lit);
        b.insert(b.end(), &pixels[3 * i], &pixels[3 * (i + lit)]);
        i += lit;
    }
    return b;
}

bytes rle_test_pixels(uint32_t width, uint32_t height) {
    bytes p;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            // Blocks 5 pixels wide and 3 rows tall where (x/5 + y/3) % 3 == 0 take one fixed
            // colour and yield repeats; other pixels vary and yield literals. For example, x 0..4
            // with y 0..2 is flat.
            bool flat = (x / 5 + y / 3) % 3 == 0;
            p.push_back(flat ? 0x20 : (uint8_t)(x * 9 + y));
            p.push_back(flat ? 0x40 : (uint8_t)(y * 7));
            p.push_back(flat ? 0x80 : (uint8_t)(255 - x * 3));
        }
    return p;
}

// Cuts the packed pixels into rows of width * 3 bytes for comparison with top_down_rows.
std::vector<bytes> split_rows(const bytes& pixels, uint32_t width, uint32_t height) {
    std::vector<bytes> rows;
    for (uint32_t y = 0; y < height; y++)
        rows.emplace_back(pixels.begin() + y * width * 3, pixels.begin() + (y + 1) * width * 3);
    return rows;
}

// Builds n entries, with red i*29, green i*3 and blue i*101, each taken modulo 256.
palette24 test_palette(uint32_t n) {
    palette24 p;
    for (uint32_t i = 0; i < n; i++) p.push_back((i * 29 % 256) << 16 | (i * 3 % 256) << 8 | (i * 101 % 256));
    return p;
}

struct moe_picture : plugin_test {
    moe_picture() : plugin_test("moe-pic") {}
};

TEST_F(moe_picture, mmd_decodes_with_its_palette_from_the_end) {
    mag_picture pic = mag_test_picture(48, 30, 8, 7);
    // Indices are reduced to 0..15 so that each one has a palette entry.
    for (uint32_t c = 0; c < pic.lines.size(); c++)
        for (uint8_t& v : pic.lines[c]) v %= 16;  // the palette holds 16 entries
    palette24 pal = test_palette(16);
    decoded d = decode_bytes(*p, dir, "a.MOE", make_mmd(pic, mag_encode(pic), pal));
    ASSERT_EQ(d.supported, ERR_OK);
    ASSERT_EQ(d.result, ERR_OK);
    const _pixelinfo& info = *d.pic.info();
    EXPECT_EQ(info.header.biBitCount, 8);
    EXPECT_EQ(info.header.biWidth, 48);
    EXPECT_EQ(info.header.biHeight, 30);
    EXPECT_EQ(top_down_rows(d.pic), pic.lines);
    // All 256 entries are read back: the first 16 must match the file and the rest must be zero.
    palette24 got = palette_of(d.pic, 256);
    EXPECT_EQ(palette24(got.begin(), got.begin() + 16), pal);
    for (uint32_t j = 16; j < 256; j++) EXPECT_EQ(got[j], 0u) << j;
}

TEST_F(moe_picture, mmd_stored_width_rounds_up) {
    mag_picture pic = mag_test_picture(32, 9, 8);
    // The last argument to make_mmd is 30, yet the decoded width is 32, the width of the coded
    // rows.
    decoded d = decode_bytes(*p, dir, "w.MOE", make_mmd(pic, mag_encode(pic), test_palette(256), 30));
    ASSERT_EQ(d.result, ERR_OK);
    EXPECT_EQ(d.pic.info()->header.biWidth, 32);
    EXPECT_EQ(top_down_rows(d.pic), pic.lines);
}

// Header words: 4 width, 6 height, 8 A, 12 E, 16 D, 20 N.
TEST_F(moe_picture, mmd_header_checks) {
    mag_picture pic = mag_test_picture(16, 8, 8);
    mag_coded coded = mag_encode(pic);
    bytes good = make_mmd(pic, coded, test_palette(4));
    // Sets each listed u32 field in a copy of the valid file.
    auto patched = [&](std::vector<std::pair<size_t, uint32_t>> fields) {
        bytes b = good;
        for (auto& f : fields) set_u32(b, f.first, f.second);
        return b;
    };
    uint32_t a = (uint32_t)coded.flag_a.size();
    bytes longer = good;
    longer.push_back(0);
    // A 40-byte file claiming 256 palette entries: its palette would start 728 bytes before the file, a
    // position that only wraps round to fit in 32 bits.
    bytes wrapping = bytes(good.begin(), good.begin() + 40);
    // Wraps to 0xFFFFFD28. D below is chosen so that 24 + 2 + D equals this value, and a 256 x 3 =
    // 768-byte palette from there ends at byte 40 only in wrapped arithmetic.
    uint32_t p_wrapped = 40u - 768u;
    for (auto [at, v] : std::vector<std::pair<size_t, uint32_t>>{
             {8, 1}, {12, 2}, {16, p_wrapped - 24 - 2}, {20, 256}})
        set_u32(wrapping, at, v);
    // Width 4 and height 1 go into the low bytes of the width and height words.
    wrapping[4] = 4;
    wrapping[6] = 1;
    const struct {
        const char* what;
        bytes file;
    } rejected[] = {
        {"one byte longer", longer},
        {"flag A size 0", patched({{8, 0}})},
        {"flag A smaller than the picture needs", patched({{8, 16 * 8 / 32 - 1}})},
        {"pixel offset not beyond flag A", patched({{12, a}})},
        {"pixel size 0", patched({{16, 0}})},
        {"no palette entries", patched({{20, 0}})},
        {"257 palette entries", patched({{20, 257}})},
        {"palette before the start of the file", wrapping},
    };
    // Every row must be refused by both the support check and the decode.
    for (const auto& r : rejected) {
        decoded d = decode_bytes(*p, dir, "h.MOE", r.file);
        EXPECT_EQ(d.supported, ERR_NOT_SUPPORTED) << r.what;
        EXPECT_EQ(d.result, ERR_NOT_SUPPORTED) << r.what;
    }
}

TEST_F(moe_picture, rle24_decodes_exactly) {
    // Covers a mixed picture, a tall narrow one with literals capped at 5 so that long literals
    // split, and wide rows where runs cross row ends.
    for (auto [w, h, literal_max] : {std::tuple{37u, 23u, 127u}, std::tuple{4u, 100u, 5u}, std::tuple{200u, 3u, 127u}}) {
        bytes pixels = rle_test_pixels(w, h);
        decoded d = decode_bytes(*p, dir, "r.MOE", make_rle24((uint16_t)w, (uint16_t)h, pixels, literal_max));
        ASSERT_EQ(d.supported, ERR_OK) << w;
        ASSERT_EQ(d.result, ERR_OK) << w;
        EXPECT_EQ(d.pic.info()->header.biBitCount, 24);
        EXPECT_EQ(d.pic.info()->transparent[3], 0xFF);
        EXPECT_EQ(top_down_rows(d.pic), split_rows(pixels, w, h)) << w;
        EXPECT_TRUE(row_padding_is_zero(d.pic));
    }
}

// One repeat of 6 fills both 3-pixel rows.
TEST_F(moe_picture, rle24_repeat_run_fills_rows_across) {
    bytes file;
    put_u16le(file, 3);
    put_u16le(file, 2);
    put_u8(file, 6);
    put_str(file, "\x11\x22\x33");
    decoded d = decode_bytes(*p, dir, "3x2.MOE", file);
    ASSERT_EQ(d.result, ERR_OK);
    const BYTE* bits = d.pic.bits();
    // 9 pixel bytes plus 3 zero bytes pad each row to 12. Rows are stored bottom-up, as the
    // messages state.
    bytes want = {0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0, 0, 0};
    EXPECT_EQ(bytes(bits, bits + 12), want) << "row 1 at offset 0";
    EXPECT_EQ(bytes(bits + 12, bits + 24), want) << "row 0 at offset 12";
}

TEST_F(moe_picture, rle24_run_checks) {
    // Builds a file from a width, a height and the raw run bytes.
    auto file = [](uint16_t w, uint16_t h, bytes runs) {
        bytes b;
        put_u16le(b, w);
        put_u16le(b, h);
        b.insert(b.end(), runs.begin(), runs.end());
        return b;
    };
    // A repeat must cover exactly the remaining pixels: 4 fits 2 x 2, while 3 and 5 are refused.
    // 0x84 needs 12 pixel bytes and only 11 follow.
    const struct {
        const char* what;
        bytes file;
        ERRCODE result;
    } rows[] = {
        {"repeat of 4 for 2 x 2", file(2, 2, {0x04, 1, 2, 3}), ERR_OK},
        {"repeat of 3 for 2 x 2", file(2, 2, {0x03, 1, 2, 3}), ERR_NOT_SUPPORTED},
        {"count 0", file(2, 2, {0x80, 0x04, 1, 2, 3}), ERR_NOT_SUPPORTED},
        {"literal longer than the data", file(2, 2, {0x84, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), ERR_NOT_SUPPORTED},
        {"repeat pixel cut", file(2, 2, {0x04, 1, 2}), ERR_NOT_SUPPORTED},
        {"more pixels than the picture", file(2, 2, {0x05, 1, 2, 3}), ERR_NOT_SUPPORTED},
        {"width 0", file(0, 2, {0x04, 1, 2, 3}), ERR_NOT_SUPPORTED},
        {"height 0x8000", file(1, 0x8000, {0x04, 1, 2, 3}), ERR_NOT_SUPPORTED},
        {"header only", file(2, 2, {}), ERR_NOT_SUPPORTED},
    };
    for (const auto& r : rows) {
        decoded d = decode_bytes(*p, dir, "c.MOE", r.file);
        EXPECT_EQ(d.supported, r.result) << r.what;
        EXPECT_EQ(d.result, r.result) << r.what;
    }
}

// Each kind is cancelled after 16 of 64 rows. The call must return ERR_CANCELLED with no picture,
// and the last report must be (64, 64).
TEST_F(moe_picture, cancel_stops_both_kinds) {
    mag_picture pic = mag_test_picture(16, 64, 8);
    bytes mmd = make_mmd(pic, mag_encode(pic), test_palette(256));
    bytes rle = make_rle24(16, 64, rle_test_pixels(16, 64));
    for (const bytes& f : {mmd, rle}) {
        std::string path = dir.write("x.MOE", f);
        progress_recorder rec;
        rec.cancel_at = 16;
        vmx::picture out;
        EXPECT_EQ(p->get_picture(path, 0, test_host().cb(), &out), ERR_CANCELLED);
        EXPECT_EQ(out.info(), nullptr);
        EXPECT_EQ(rec.reports.back(), std::make_pair(64, 64));
    }
}

// Sweeps damaged forms of an MMD file and of a run-length file; each must be refused.
TEST_F(moe_picture, damaged_files_end_in_their_codes) {
    mag_picture pic = mag_test_picture(24, 10, 8);
    sweep_damaged_inputs(*p, dir.file("m.MOE"), make_mmd(pic, mag_encode(pic), test_palette(64)),
                         mag_sweep({ERR_NOT_SUPPORTED}, 2));
    sweep_damaged_inputs(*p, dir.file("r.MOE"), make_rle24(13, 9, rle_test_pixels(13, 9)),
                         mag_sweep({ERR_NOT_SUPPORTED}));
}

}  // namespace
