// kgb-pic through the host: its two kinds and four codes, the header refusals, and cut or damaged files.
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

}  // namespace
