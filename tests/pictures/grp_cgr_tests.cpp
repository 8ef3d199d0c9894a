// gigagrp-pic and cgr-pic through the host: GRP at 8 and 24 bits and CGR, plain and in their containers, the
// transparent colour they declare, the size rules, and cut or damaged files.
#include "grp_writer.h"
#include "packed_pictures.h"
#include "szdd_writer.h"

namespace {

expected_picture raw_expected(uint16_t bits, uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
                              const bytes& rows) {
    expected_picture e;
    e.width = (int32_t)width;
    e.height = (int32_t)height;
    e.bit_count = bits;
    if (bits == 8) e.palette = rgbquads(palette);
    e.pixels = rows;
    // Index 0 or black is the transparent colour: bytes 16 to 19 all 0.
    for (uint8_t& b : e.transparent) b = 0;
    return e;
}

TEST(gigagrp_pic, both_depths_plain_and_packed) {
    plugin_runner p("gigagrp-pic");
    const std::vector<uint32_t> palette = pattern_palette(256);
    for (uint16_t depth : {8, 24}) {
        SCOPED_TRACE(depth);
        const uint32_t w = 19, h = 11;
        bytes rows = depth == 8 ? pattern_indices(w, h, 256) : pattern_bgr(w, h);
        bytes file = make_grp(depth, w, h, palette, rows);
        for (const bytes& f : {file, szdd_pack(file), szdd_pack(szdd_pack(file))}) {
            EXPECT_EQ(p.is_supported(f), ERR_OK);
            vmx::picture got;
            ASSERT_EQ(p.get_picture(f, &got), ERR_OK);
            expect_picture(got, raw_expected(depth, w, h, palette, rows));
        }
    }
    // A 24-bit GRP of 2 x 2 is 25 bytes, its pixels from offset 13.
    bytes tiny = make_grp(24, 2, 2, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    ASSERT_EQ(tiny.size(), 25u);
    vmx::picture got;
    ASSERT_EQ(p.get_picture(tiny, &got), ERR_OK);
    EXPECT_EQ(bytes(got.bits(), got.bits() + 16), (bytes{7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST(gigagrp_pic, refusals) {
    plugin_runner p("gigagrp-pic");
    const bytes valid = make_grp(8, 3, 2, pattern_palette(256), bytes(6, 1));
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    const size_t size_at = 5 + 768;
    expect_refused(p, valid, {
        {"GRQ", [](bytes& f) { f[2] = 'Q'; }},
        {"depth 16", [](bytes& f) { f[3] = 16; }},
        {"depth 24 with a palette", [](bytes& f) { f[3] = 24; }},
        {"width 0", [&](bytes& f) { set_u32(f, size_at, 0); }},
        {"width 0x8000", [&](bytes& f) { set_u32(f, size_at, 0x8000); }},
        {"height 0x8000", [&](bytes& f) { set_u32(f, size_at + 4, 0x8000); }},
        {"a byte more", [](bytes& f) { f.push_back(0); }},
        {"a byte less", [](bytes& f) { f.pop_back(); }},
        {"the palette and 5 bytes only", [](bytes& f) { f.resize(5 + 768); }},
        {"13 bytes", [](bytes& f) { f.resize(13); }},
    });
    // Sizes whose product would wrap 32 bits are compared whole.
    bytes wide = make_grp(24, 0x7FFF, 0x7FFF, {}, {});
    EXPECT_EQ(p.is_supported(wide), ERR_NOT_SUPPORTED);
}

TEST(cgr_pic, plain_and_in_its_container) {
    plugin_runner p("cgr-pic");
    const std::vector<uint32_t> palette = pattern_palette(256);
    const uint32_t w = 21, h = 13;
    bytes rows = pattern_indices(w, h, 256);
    bytes file = make_cgr(w, h, palette, rows);
    for (const bytes& f : {file, iel_pack(file)}) {
        EXPECT_EQ(p.is_supported(f), ERR_OK);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(f, &got), ERR_OK);
        expect_picture(got, raw_expected(8, w, h, palette, rows));
    }
    // A container that does not unpack to exactly its size, or announces more than its data can give, is read as
    // it is stored, and that is no CGR picture.
    for (int64_t announced : {(int64_t)file.size() + 1, (int64_t)file.size() - 1, (int64_t)0x7FFFFFFF}) {
        EXPECT_EQ(p.is_supported(iel_pack(file, announced)), ERR_NOT_SUPPORTED) << announced;
    }
    // A stored file that happens to start "IEL1" and is a CGR picture all the same.
    bytes iel_named = make_cgr(w, h, palette, rows);
    iel_named[0] = 'I', iel_named[1] = 'E', iel_named[2] = 'L', iel_named[3] = '1';
    EXPECT_EQ(p.is_supported(iel_named), ERR_OK);
}

TEST(cgr_pic, refusals) {
    plugin_runner p("cgr-pic");
    const bytes valid = make_cgr(4, 3, {}, bytes(12, 7));
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    for (auto change : std::vector<std::function<void(bytes&)>>{
             [](bytes& f) { set_u32(f, 1536, 0); }, [](bytes& f) { set_u32(f, 1536, 0x8000); },
             [](bytes& f) { set_u32(f, 1540, 0); }, [](bytes& f) { f.push_back(0); },
             [](bytes& f) { f.pop_back(); }, [](bytes& f) { f.resize(1548); }}) {
        bytes f = valid;
        change(f);
        EXPECT_EQ(p.is_supported(f), ERR_NOT_SUPPORTED);
        vmx::picture got;
        EXPECT_EQ(p.get_picture(f, &got), ERR_NOT_SUPPORTED);
    }
}

TEST(grp_and_cgr, damaged_files_and_cancel) {
    plugin_runner grp("gigagrp-pic"), cgr("cgr-pic");
    sweep_damaged_inputs(grp, make_grp(24, 5, 3, {}, pattern_bgr(5, 3)), refusals_only());
    damage_sweep every_third = refusals_only();
    every_third.step = 3;
    sweep_damaged_inputs(grp, szdd_pack(make_grp(8, 5, 3, pattern_palette(256), pattern_indices(5, 3, 256))),
                         every_third);
    sweep_damaged_inputs(cgr, iel_pack(make_cgr(6, 4, pattern_palette(256), pattern_indices(6, 4, 256))),
                         every_third);
    progress_recorder stop(1);
    vmx::picture got;
    EXPECT_EQ(grp.get_picture(make_grp(24, 4, 64, {}, pattern_bgr(4, 64)), &got), ERR_CANCELLED);
    EXPECT_EQ(cgr.get_picture(make_cgr(4, 64, {}, bytes(256, 1)), &got), ERR_CANCELLED);
}

}  // namespace
