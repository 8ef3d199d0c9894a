// zonebmp-pic through the host: raw rows bottom row first, run-length codes top row first with every run form,
// the header rules, damaged files and cancel.
#include "packed_pictures.h"
#include "zonebmp_writer.h"

namespace {

// Builds the expectation for an 8-bit palette picture; the same expectation serves raw and
// run-coded files, so both codings must give identical indices.
expected_picture indexed(uint32_t w, uint32_t h, const std::vector<uint32_t>& palette, const bytes& pixels) {
    expected_picture e;
    e.width = (int32_t)w;
    e.height = (int32_t)h;
    e.bit_count = 8;
    e.palette = rgbquads(palette);
    e.pixels = pixels;
    return e;
}

TEST(zonebmp_pic, raw_and_run_coded_pictures_exactly) {
    plugin_runner p("zonebmp-pic");
    const auto palette = pattern_palette(256);
    for (auto size : {std::make_pair(13u, 7u), std::make_pair(1u, 1u), std::make_pair(300u, 4u)}) {
        const uint32_t w = size.first, h = size.second;
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const bytes indices = pattern_indices(w, h, 256, 2);
        const bytes raw = make_zonebmp(0, w, h, palette, 0, zonebmp_raw_rows(w, h, indices));
        // The fifth argument is the marker byte, and the encoder is given the same one; using
        // indices[0] makes the first pixel itself the marker, so the encoder has to write it
        // through the "E 0" form.
        const bytes coded = make_zonebmp(1, w, h, palette, indices[0], zonebmp_codes(indices[0]).encode(indices).data);
        for (const bytes* file : {&raw, &coded}) {
            EXPECT_EQ(p.is_supported(*file), ERR_OK);
            vmx::picture got;
            ASSERT_EQ(p.get_picture(*file, &got), ERR_OK);
            expect_picture(got, indexed(w, h, palette, indices));
        }
    }
}

TEST(zonebmp_pic, every_run_form) {
    plugin_runner p("zonebmp-pic");
    const auto palette = pattern_palette(16);
    // Marker byte for every case below; each case's output fills exactly w x h pixels, for example
    // 259 + 1 = 260 = 26 x 10, and 512 = 32 x 16.
    const uint8_t E = 0xE5;
    struct run_case {
        const char* name;
        bytes codes;
        uint32_t w, h;
        bytes top_first;
    };
    auto repeat = [](size_t n, uint8_t v) { return bytes(n, v); };
    auto cat = [](std::initializer_list<bytes> parts) {
        bytes b;
        for (const bytes& x : parts) b.insert(b.end(), x.begin(), x.end());
        return b;
    };
    // In "E 5 x v" the byte 0x99 takes the x place and does not appear in the output: five 3s,
    // then the literal 4, fill 3 x 2. In the run past the end, pixel 2 is followed by a run of 9
    // of 5, of which only three fit in 2 x 2.
    const run_case cases[] = {
        {"E 0 is the pixel E", {E, 0, 7, E, 0}, 3, 1, {E, 7, E}},
        {"E 5 x v: five of v", {E, 5, 0x99, 3, 4}, 3, 2, {3, 3, 3, 3, 3, 4}},
        {"E 1 1 0 v: 512 of v", {E, 1, 1, 0, 6}, 32, 16, repeat(512, 6)},
        {"E 1 3 x v: 259 of v", {E, 1, 3, 0x42, 8, 9}, 26, 10, cat({repeat(259, 8), {9}})},
        {"a run past the picture's end", {2, E, 9, 0, 5}, 2, 2, {2, 5, 5, 5}},
        {"the data ends: zeros", {E, 3, 0, 4}, 5, 1, {4, 4, 4, 0, 0}},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(make_zonebmp(1, c.w, c.h, palette, E, c.codes), &got), ERR_OK);
        expect_picture(got, indexed(c.w, c.h, palette, c.top_first));
    }
}

TEST(zonebmp_pic, header_rules) {
    plugin_runner p("zonebmp-pic");
    // The mutations rely on these offsets: coding at 0, width 4, height 8, data size 16, pixel
    // count 20, and 4-byte palette entries from 24. Each mutation keeps the other fields
    // consistent, for example width 0 also sets pixel count 0, so that only the named rule is
    // broken.
    const bytes valid = make_zonebmp(0, 1, 1, pattern_palette(4), 0, {3});  // 1061 bytes
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    expect_refused(p, valid, {
        {"1060 bytes", [](bytes& f) { f.resize(1060); set_u32(f, 16, 0); }},
        {"coding 2", [](bytes& f) { set_u32(f, 0, 2); }},
        {"width 0", [](bytes& f) { set_u32(f, 4, 0); set_u32(f, 20, 0); }},
        {"height 0x8000", [](bytes& f) { set_u32(f, 8, 0x8000); set_u32(f, 20, 0x8000); }},
        {"data size one more", [](bytes& f) { set_u32(f, 16, 2); }},
        {"pixel count one more", [](bytes& f) { set_u32(f, 20, 2); }},
        {"a palette entry's fourth byte", [](bytes& f) { f[24 + 4 * 255 + 3] = 1; }},
    });
}

TEST(zonebmp_pic, damaged_files_and_cancel) {
    plugin_runner p("zonebmp-pic");
    const auto palette = pattern_palette(8);
    const bytes indices = pattern_indices(9, 5, 8, 3);
    damage_sweep how = refusals_only();
    how.step = 7;  // the palette's thousand bytes need no byte-by-byte sweep
    sweep_damaged_inputs(p, make_zonebmp(0, 9, 5, palette, 0, zonebmp_raw_rows(9, 5, indices)), how);
    sweep_damaged_inputs(p, make_zonebmp(1, 9, 5, palette, 2, zonebmp_codes(2).encode(indices).data), how);
    // Both 8 x 64 pictures must come back cancelled. The coded one is a single "E 1 1 0 v" run
    // with marker 0 that gives 512 pixels of 3, the whole picture in one code.
    progress_recorder stop(1);
    vmx::picture got;
    EXPECT_EQ(p.get_picture(make_zonebmp(0, 8, 64, palette, 0, bytes(512, 1)), &got), ERR_CANCELLED);
    EXPECT_EQ(p.get_picture(make_zonebmp(1, 8, 64, palette, 0, {0, 1, 1, 0, 3}), &got), ERR_CANCELLED);
}

}  // namespace
