// kgb-pic and ggd-pic through the host: KGB's two kinds and four codes, GGD at every depth in both row orders,
// their header refusals, and cut or damaged files.
#include "ggd_writer.h"
#include "kgb_writer.h"
#include "packed_pictures.h"

namespace {

kgb_picture pattern_kgb(uint8_t kind, uint32_t width, uint32_t height, size_t colours) {
    kgb_picture k;
    k.kind = kind;
    k.width = width;
    k.height = height;
    k.pixels =
        kind == 0 ? pattern_indices(width, height, colours ? (uint32_t)colours : 256) : pattern_bgr(width, height);
    k.palette = pattern_palette(colours);
    return k;
}

expected_picture kgb_expected(const kgb_picture& k) {
    expected_picture e;
    e.width = (int32_t)k.width;
    e.height = (int32_t)k.height;
    e.bit_count = k.kind == 0 ? 8 : 24;
    e.palette = rgbquads(k.palette);
    e.pixels = flip_rows(k.pixels, k.kind == 0 ? k.width : 3 * (size_t)k.width);
    return e;
}

TEST(kgb_pic, both_kinds_exactly) {
    plugin_runner p("kgb-pic");
    struct row {
        uint8_t kind;
        uint32_t width, height;
        size_t colours;
    };
    // Kind 0 with a colour count of 0 reads 256 entries; kind 1 with 0 reads none, with 2 it reads and hands on 2.
    for (const row& r : {row{0, 13, 9, 256}, row{0, 8, 4, 16}, row{1, 7, 5, 0}, row{1, 4, 3, 2}}) {
        SCOPED_TRACE(testing::Message() << "kind " << (int)r.kind << " colours " << r.colours);
        kgb_picture k = pattern_kgb(r.kind, r.width, r.height, r.colours);
        bytes file = make_kgb(k);
        ASSERT_EQ(file[3], (uint8_t)r.colours);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        expect_picture(got, kgb_expected(k));
    }
}

// A KGB file of hand-made codes.
bytes kgb_file(uint8_t kind, uint32_t width, uint32_t height, const bytes& codes, uint32_t image) {
    bytes f;
    put_u16le(f, 0x0100);
    f.push_back(kind);
    f.push_back(kind == 0 ? 1 : 0);
    put_u32le(f, image);
    put_u32le(f, (uint32_t)codes.size());
    put_u32le(f, width);
    put_u32le(f, height);
    if (kind == 0) f.insert(f.end(), {0x10, 0x20, 0x30, 0x40});
    f.insert(f.end(), codes.begin(), codes.end());
    return f;
}

bytes block_of(plugin_runner& p, const bytes& file) {
    vmx::picture got;
    EXPECT_EQ(p.get_picture(file, &got), ERR_OK);
    if (!got.bits()) return {};
    const BITMAPINFOHEADER& h = got.info()->header;
    size_t stride = ((size_t)h.biWidth * h.biBitCount / 8 + 3) & ~(size_t)3;
    return bytes(got.bits(), got.bits() + stride * (size_t)h.biHeight);
}

TEST(kgb_pic, four_codes) {
    plugin_runner p("kgb-pic");
    // 4 x 2, 8 bits. Control 0xE4: codes 0, 1, 2, 3. Row 0: a literal, the byte before it, and two sources before
    // the picture (0). Row 1: a literal, the byte before, the byte up-left (row 0's second), the byte below.
    bytes codes = {0xE4, 0x77, 0xE4, 0x99};
    EXPECT_EQ(block_of(p, kgb_file(0, 4, 2, codes, 8)), (bytes{0x77, 0x77, 0, 0, 0x99, 0x99, 0x77, 0}));
    // Code 1 at a row's first byte takes the last byte of the row before (width 3: the padding byte is coded too).
    // Row 0: four literals; row 1, control 0xF9: codes 1, 2, 3, 3.
    EXPECT_EQ(block_of(p, kgb_file(0, 3, 2, {0x00, 0x11, 0x22, 0x33, 0x44, 0xF9}, 8)),
              (bytes{0x11, 0x22, 0x33, 0x44, 0x44, 0x11, 0x33, 0x44}));
    // Control 0xFE: code 2 at the first byte of the second row reaches one byte before the picture: 0.
    EXPECT_EQ(block_of(p, kgb_file(0, 3, 2, {0x00, 0x11, 0x22, 0x33, 0x44, 0xFE}, 8)),
              (bytes{0x11, 0x22, 0x33, 0x44, 0x00, 0x22, 0x33, 0x44}));
    // 24 bits: code 1 repeats the byte before, a colour component, not the pixel before.
    // Control 0x44: codes 0, 1, 0, 1.
    EXPECT_EQ(block_of(p, kgb_file(1, 1, 1, {0x44, 0x01, 0x02}, 4)), (bytes{0x01, 0x01, 0x02, 0x02}));
}

TEST(kgb_pic, refusals) {
    plugin_runner p("kgb-pic");
    const bytes valid = kgb_file(0, 3, 2, {0x00, 0x11, 0x22, 0x33, 0x44, 0xF9}, 8);
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    expect_refused(p, valid, {
        {"magic 0x0101", [](bytes& f) { f[0] = 1; }},
        {"kind 2", [](bytes& f) { f[2] = 2; }},
        {"bitmap size below the image", [](bytes& f) { set_u32(f, 4, 7); }},
        {"bitmap size past image + 1064", [](bytes& f) { set_u32(f, 4, 8 + 1065); }},
        {"code length one more", [](bytes& f) { set_u32(f, 8, 7); }},
        {"code length one less", [](bytes& f) { set_u32(f, 8, 5); }},
        {"width 0", [](bytes& f) { set_u32(f, 12, 0); }},
        {"width 0x8000", [](bytes& f) { set_u32(f, 12, 0x8000); }},
        {"height 0", [](bytes& f) { set_u32(f, 16, 0); }},
        {"height 0x8000", [](bytes& f) { set_u32(f, 16, 0x8000); }},
        {"a spare byte after the codes", [](bytes& f) {
             f.push_back(0);
             set_u32(f, 8, 7);
         }},
        {"codes that need a literal more", [](bytes& f) {
             f.back() = 0xF8;
             set_u32(f, 8, 6);
         }},
        {"20 bytes", [](bytes& f) { f.resize(20); }},
    });
    // The bitmap size may pass the image by up to 1064 bytes (kind 0) or 40 (kind 1).
    bytes most = valid;
    set_u32(most, 4, 8 + 1064);
    EXPECT_EQ(p.is_supported(most), ERR_OK);
    bytes bgr = kgb_file(1, 1, 1, {0x44, 0x01, 0x02}, 4 + 40);
    EXPECT_EQ(p.is_supported(bgr), ERR_OK);
    set_u32(bgr, 4, 4 + 41);
    EXPECT_EQ(p.is_supported(bgr), ERR_NOT_SUPPORTED);
}

TEST(kgb_pic, damaged_files_and_cancel) {
    plugin_runner p("kgb-pic");
    sweep_damaged_inputs(p, make_kgb(pattern_kgb(0, 9, 6, 8)), refusals_only());
    sweep_damaged_inputs(p, make_kgb(pattern_kgb(1, 5, 6, 0)), refusals_only());
    progress_recorder stop(1);
    vmx::picture got;
    EXPECT_EQ(p.get_picture(make_kgb(pattern_kgb(0, 8, 64, 4)), &got), ERR_CANCELLED);
}

// GGD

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
