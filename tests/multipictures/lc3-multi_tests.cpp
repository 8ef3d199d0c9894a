// lc3-multi through the host: the colour picture and its mask, the offset rules and a cancel between them.
#include "picture_harness.h"
#include "le_loads.h"
#include "leaf_writer.h"

namespace {

// Holds the file together with the pictures it must give: the colour picture as BGR bytes a pixel,
// and the mask as one index a pixel.
struct lc3_input {
    bytes file;
    bytes colour_bgr;
    bytes mask;
};

// Each colour word holds blue in bits 0 to 4, green in 5 to 9 and red in 10 to 14. The expected
// bytes scale 0..31 by v * 255 / 31, so 31 gives 255 and 1 gives 8. lc3_file gets the packed mask
// first and the packed colour rows second.
lc3_input make_lc3(uint16_t width, uint16_t height, uint16_t x = 0, uint16_t y = 0) {
    lc3_input in;
    std::vector<uint16_t> words;
    for (uint32_t r = 0; r < height; r++) {
        for (uint32_t c = 0; c < width; c++) {
            uint32_t b = (c * 3) & 31, g = (r * 2) & 31, red = ((c + r) / 3) & 31;
            words.push_back((uint16_t)(b | g << 5 | red << 10));
            in.colour_bgr.push_back((uint8_t)(b * 255 / 31));
            in.colour_bgr.push_back((uint8_t)(g * 255 / 31));
            in.colour_bgr.push_back((uint8_t)(red * 255 / 31));
        }
    }
    in.mask = pattern_indices(width, height, 64, 3);
    in.file = lc3_file(x, y, width, height, leaf_lzss_pack(leaf_rows8(in.mask, width, height), leaf_rows_format()),
                       leaf_lzss_pack(leaf_rows555(words, width, height), leaf_rows_format()));
    return in;
}

// Entry i is grey at level i & 31 scaled to 0..255, so the palette repeats every 32 entries, as
// the next test checks.
std::vector<RGBQUAD> mask_palette() {
    std::vector<RGBQUAD> out;
    for (int i = 0; i < 256; i++) {
        BYTE grey = (BYTE)((i & 31) * 255 / 31);
        out.push_back(RGBQUAD{grey, grey, grey, 0});
    }
    return out;
}

// The two pictures of in, width x height: both stand at 0, 0 (the stored position is tested but not handed on).
void expect_lc3_pictures(const std::vector<vmx::picture>& pics, const lc3_input& in, uint16_t width,
                         uint16_t height) {
    ASSERT_EQ(pics.size(), 2u);
    expected_picture colour;
    colour.source_depth = 15;
    colour.width = width;
    colour.height = height;
    colour.bit_count = 24;
    colour.pixels = in.colour_bgr;
    expect_picture(pics[0], colour);
    expected_picture mask;
    mask.width = width;
    mask.height = height;
    mask.bit_count = 8;
    mask.palette = mask_palette();
    mask.pixels = in.mask;
    expect_picture(pics[1], mask);
}

TEST(lc3, colour_picture_and_mask) {
    plugin_runner p("lc3-multi");
    // Rows are width, height, x and y. A 2500-pixel row exercises long rows, and the stored x and
    // y still do not move the pictures.
    const uint16_t sizes[][4] = {{21, 9, 100, 200}, {1, 1, 0, 0}, {2500, 2, 0, 0}};
    for (auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
        lc3_input in = make_lc3(s[0], s[1], s[2], s[3]);
        EXPECT_EQ(p.is_supported(in.file), ERR_OK);
        std::vector<vmx::picture> pics;
        ASSERT_EQ(p.get_multi(in.file, &pics), ERR_OK);
        expect_lc3_pictures(pics, in, s[0], s[1]);
    }
}

// A file of more than 2 GiB, made sparse, whose colour rows lie past the mark: they are read from their place.
TEST(lc3, colour_rows_past_2_gib_are_read_from_their_place) {
    plugin_runner p("lc3-multi");
    const lc3_input in = make_lc3(21, 9);
    // The word at 20 is the colour data's offset, the second offset of the 28-byte header. far
    // lies past 2^31 and head rewrites that offset to far.
    const uint32_t colour_at = load_u32le(in.file.data() + 20), far = 0x80000010u;
    bytes head(in.file.begin(), in.file.begin() + colour_at);
    set_u32(head, 20, far);
    const bytes colour(in.file.begin() + colour_at, in.file.end());
    temp_dir dir;
    const std::string file = sparse_file(dir, "FAR.LC3", (uint64_t)far + colour.size(), {{0, head}, {far, colour}});
    // Without a sparse file the test would write over 2 GiB of data, so it is skipped instead.
    if (file.empty() || !mostly_holes(file)) GTEST_SKIP() << "this file system cannot make sparse files";
    // Opens by path through the plug-in's own calls, so the colour rows are read at their offset
    // in the file.
    EXPECT_EQ(p.get()->is_supported(file, 0, test_host().cb()), ERR_OK);
    std::vector<vmx::picture> pics;
    ASSERT_EQ(p.get()->get_multi_picture(file, 0, test_host().cb(), &pics), ERR_OK);
    expect_lc3_pictures(pics, in, 21, 9);
}

TEST(lc3, mask_palette_repeats_every32_entries) {
    auto pal = mask_palette();
    EXPECT_EQ(pal[33].rgbRed, pal[1].rgbRed);
    EXPECT_EQ(pal[31].rgbRed, 255);
    EXPECT_EQ(pal[1].rgbRed, 8);
}

// Writes the 28-byte header: "LEAFC64" and a 0 byte, x, a 0 word, width, height 1, then offsets a
// and b and the key.
bytes header(uint32_t a, uint32_t b, uint32_t key = 0xFFFFFFFF, uint16_t x = 0, uint16_t width = 1) {
    bytes f;
    put_str(f, "LEAFC64");
    put_u8(f, 0);
    put_u16le(f, x);
    put_u16le(f, 0);
    put_u16le(f, width);
    put_u16le(f, 1);
    put_u32le(f, a);
    put_u32le(f, b);
    put_u32le(f, key);
    return f;
}

TEST(lc3, header_rules) {
    plugin_runner p("lc3-multi");
    struct rule {
        const char* name;
        bytes file;
        ERRCODE want;
    };
    auto sized = [](bytes f, size_t n) {
        f.resize(n, 0);
        return f;
    };
    // The rules the cases hold: a is at least 28, a is below b, b lies inside the file, and the
    // key is exactly 0xFFFFFFFF. x + width must stay at most 0x7FFF and width must not be 0, so x
    // 0x7FFF with width 1 is refused. A 28-byte file also puts b past its end.
    const rule rules[] = {
        {"A 28, B 29 in 30 bytes", sized(header(28, 29), 30), ERR_OK},
        {"A equals B", sized(header(28, 28), 30), ERR_NOT_SUPPORTED},
        {"B before A", sized(header(29, 28), 30), ERR_NOT_SUPPORTED},
        {"A inside the header", sized(header(27, 29), 30), ERR_NOT_SUPPORTED},
        {"B at the end", sized(header(28, 30), 30), ERR_NOT_SUPPORTED},
        {"key", sized(header(28, 29, 0xFFFFFFFE), 30), ERR_NOT_SUPPORTED},
        {"x 0x7FFF", sized(header(28, 29, 0xFFFFFFFF, 0x7FFF), 30), ERR_NOT_SUPPORTED},
        {"x + width past 0x7FFF", sized(header(28, 29, 0xFFFFFFFF, 0x7FFE, 2), 30), ERR_NOT_SUPPORTED},
        {"width 0", sized(header(28, 29, 0xFFFFFFFF, 0, 0), 30), ERR_NOT_SUPPORTED},
        {"28 bytes", sized(header(28, 29), 28), ERR_NOT_SUPPORTED},
    };
    for (const rule& r : rules) {
        EXPECT_EQ(p.is_supported(r.file), r.want) << r.name;
        std::vector<vmx::picture> pics;
        EXPECT_EQ(p.get_multi(r.file, &pics), r.want) << r.name;
    }
}

TEST(lc3, cancel_in_the_mask_frees_the_colour_picture) {
    plugin_runner p("lc3-multi");
    lc3_input in = make_lc3(8, 100);
    // Report 32 falls in the colour rows and report 132 in the mask rows of this 8 x 100 file.
    // Either way the vector must come back empty, so the colour picture already made is not handed
    // out.
    for (int at : {32, 132}) {  // in the colour rows, and in the mask rows after the colour picture is made
        progress_recorder host(at);
        std::vector<vmx::picture> pics;
        EXPECT_EQ(p.get_multi(in.file, &pics, test_host().cb()), ERR_CANCELLED) << at;
        EXPECT_TRUE(pics.empty());
    }
}

}  // namespace
