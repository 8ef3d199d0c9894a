// ggd-pic through the host: every depth in both row orders, the header refusals, and cut or damaged files.
#include "ggd_writer.h"
#include "packed_pictures.h"

namespace {

ggd_picture pattern_ggd(int32_t width, int32_t height, uint16_t bits, uint32_t colours_used = 0) {
    ggd_picture g;
    g.width = width;
    g.height = height;
    g.bit_count = bits;
    g.colours_used = colours_used;
    uint32_t rows = (uint32_t)(height < 0 ? -height : height);
    if (bits <= 8) g.palette = pattern_palette(colours_used ? colours_used : 1u << bits);
    size_t stride = ((size_t)width * bits + 31) / 32 * 4;
    bytes pixels = bits == 24 ? pattern_bgr((uint32_t)width, rows) : pattern_indices((uint32_t)width, rows, 1u << bits);
    // Stripes at 4 and 24 bits, without the noise, so that the rows still pack shorter than they are.
    for (uint32_t y = 0; y < rows; y++) {
        for (uint32_t x = 0; x < (uint32_t)width; x++) {
            uint8_t v = (uint8_t)((x / 5 + y / 3) % 16);
            if (bits == 4) pixels[y * width + x] = v;
            if (bits == 24)
                for (int k = 0; k < 3; k++) pixels[3 * (y * width + x) + k] = (uint8_t)(v * (k + 3) * 5);
        }
    }
    // Pack the pixels into padded rows in the order of the picture's rows (top first when the height is negative).
    for (uint32_t y = 0; y < rows; y++) {
        bytes row(stride, 0);
        for (uint32_t x = 0; x < (uint32_t)width; x++) {
            if (bits == 24)
                for (int k = 0; k < 3; k++) row[3 * x + k] = pixels[3 * (y * width + x) + k];
            else if (bits == 8)
                row[x] = pixels[y * width + x];
            else if (bits == 4)
                row[x / 2] |= (uint8_t)(pixels[y * width + x] << (x % 2 ? 0 : 4));
            else
                row[x / 8] |= (uint8_t)((pixels[y * width + x] & 1) << (7 - x % 8));
        }
        g.rows.insert(g.rows.end(), row.begin(), row.end());
    }
    return g;
}

TEST(ggd_pic, every_depth_in_both_row_orders) {
    plugin_runner p("ggd-pic");
    for (uint16_t bits : {1, 4, 8, 24}) {
        for (int32_t height : {21, -21}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, height " << height);
            ggd_picture g = pattern_ggd(37, height, bits);
            bytes file = make_ggd(g);
            EXPECT_EQ(p.is_supported(file), ERR_OK);
            vmx::picture got;
            ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
            const _pixelinfo* info = got.info();
            EXPECT_EQ(info->header.biWidth, 37);
            EXPECT_EQ(info->header.biHeight, 21);
            EXPECT_EQ(info->header.biBitCount, bits);
            EXPECT_EQ(info->header.biSizeImage, 0u);
            EXPECT_EQ(info->header.biClrUsed, 0u);
            EXPECT_EQ(info->header.biXPelsPerMeter, 1);
            EXPECT_EQ(info->transparent[3], 0xFF);
            if (bits <= 8)
                for (size_t i = 0; i < g.palette.size(); i++) {
                    RGBQUAD want = rgbquads(g.palette)[i];
                    EXPECT_EQ(memcmp(&info->palette[i], &want, 4), 0) << i;
                }
            // The rows come out bottom-up whatever order the file stores them in.
            bytes want = height < 0 ? flip_rows(g.rows, g.rows.size() / 21) : g.rows;
            EXPECT_EQ(bytes(got.bits(), got.bits() + want.size()), want);
        }
    }
}

TEST(ggd_pic, colour_counts_and_their_palette) {
    plugin_runner p("ggd-pic");
    // 8 bits with 16 colours: 16 entries read, and the count kept; 4 bits with 16, the full count, set to 0.
    struct row {
        uint16_t bits;
        uint32_t used;
        uint32_t handed_on;
    };
    for (const row& r : {row{8, 16, 16}, row{4, 16, 0}, row{8, 0, 0}, row{24, 3, 0}}) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits, " << r.used << " used");
        ggd_picture g = pattern_ggd(16, 8, r.bits, r.used);
        if (r.bits == 24) g.palette = pattern_palette(r.used);
        if (r.bits == 8 && r.used == 16)
            for (uint8_t& b : g.rows) b &= 15;
        bytes file = make_ggd(g);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        EXPECT_EQ(got.info()->header.biClrUsed, r.handed_on);
        EXPECT_EQ(got.info()->header.biClrImportant, r.handed_on);
        std::vector<RGBQUAD> want = rgbquads(g.palette);
        for (size_t i = 0; i < 256; i++) {
            RGBQUAD w = i < want.size() ? want[i] : RGBQUAD{0, 0, 0, 0};
            EXPECT_EQ(memcmp(&got.info()->palette[i], &w, 4), 0) << i;
        }
    }
}

TEST(ggd_pic, refusals) {
    plugin_runner p("ggd-pic");
    const bytes valid = make_ggd(pattern_ggd(16, 8, 8, 4));
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    const size_t size_word = 40 + 16;
    expect_refused(p, valid, {
        {"biSize 12", [](bytes& f) { set_u32(f, 0, 12); }},
        {"width 0", [](bytes& f) { set_u32(f, 4, 0); }},
        {"width -16", [](bytes& f) { set_u32(f, 4, (uint32_t)-16); }},
        {"height 0", [](bytes& f) { set_u32(f, 8, 0); }},
        {"height -2^31", [](bytes& f) { set_u32(f, 8, 0x80000000u); }},
        {"two planes", [](bytes& f) { set_u16(f, 12, 2); }},
        {"16 bits", [](bytes& f) { set_u16(f, 14, 16); }},
        {"compressed", [](bytes& f) { set_u32(f, 16, 1); }},
        {"image size below the rows", [&](bytes& f) {
             set_u32(f, 20, 127);
             set_u32(f, size_word, 127);
         }},
        {"257 colours", [](bytes& f) {
             set_u32(f, 32, 257);
             set_u32(f, 36, 257);
         }},
        {"colours important differ", [](bytes& f) { set_u32(f, 36, 3); }},
        {"size word differs", [&](bytes& f) { set_u32(f, size_word, 129); }},
        {"no byte after the size word", [&](bytes& f) { f.resize(size_word + 4); }},
        {"40 bytes", [](bytes& f) { f.resize(40); }},
        {"a width whose rows pass 2 GiB", [](bytes& f) { set_u32(f, 4, 0x7FFFFFFF); }},
    });
    // The file must be shorter than header, palette and rows: packed data and its size word shorter than the
    // rows. 8 x 2 at 8 bits, one colour: 16 bytes of rows.
    bytes head = make_ggd(pattern_ggd(8, 2, 8, 1));
    head.resize(40 + 4 + 4);
    bytes as_long = head;
    as_long.resize(head.size() + 12, 0xFF);
    EXPECT_EQ(p.is_supported(as_long), ERR_NOT_SUPPORTED);
    as_long.pop_back();
    EXPECT_EQ(p.is_supported(as_long), ERR_OK);
}

TEST(ggd_pic, data_that_ends_early_leaves_the_rows_after_it_zero) {
    plugin_runner p("ggd-pic");
    // A 4000 x 4000 picture announced by a few bytes: two rows' worth of data, the rest zero, at once.
    ggd_picture g;
    g.width = 4000;
    g.height = -4000;
    g.bit_count = 8;
    g.palette = pattern_palette(256);
    g.rows = bytes(8000, 0x42);
    bytes file = make_ggd(g);
    set_u32(file, 20, 16000000);
    set_u32(file, 40 + 1024, 16000000);
    vmx::picture got;
    ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
    const BYTE* bits = got.bits();
    EXPECT_EQ(bits[3999 * 4000], 0x42);
    EXPECT_EQ(bits[3998 * 4000 + 3999], 0x42);
    EXPECT_EQ(bits[3997 * 4000 + 3999], 0);
    EXPECT_EQ(bits[0], 0);

    sweep_damaged_inputs(p, make_ggd(pattern_ggd(13, -9, 4)), any_size());
    sweep_damaged_inputs(p, make_ggd(pattern_ggd(5, 7, 24)), any_size());
    progress_recorder stop(1);
    EXPECT_EQ(p.get_picture(make_ggd(pattern_ggd(8, 64, 8)), &got), ERR_CANCELLED);
}

}  // namespace
