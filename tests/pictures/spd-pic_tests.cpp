// spd-pic through the host: plain rows and run-coded pictures (runs across rows, either first kind), the size
// and header rules, damaged files and cancel.
#include "packed_pictures.h"
#include "spd_writer.h"

namespace {

// The word is read as 5-6-5 bits: blue in the low 5, green in the middle 6, red in the top 5. Each
// is scaled to 0..255 and written blue first, so 0xF800 gives {0, 0, 255} and 0xFFFF gives {255,
// 255, 255}.
bytes bgr_of(uint16_t v) {
    return {(uint8_t)((v & 0x1F) * 255 / 31), (uint8_t)(((v >> 5) & 0x3F) * 255 / 63), (uint8_t)((v >> 11) * 255 / 31)};
}

// The words repeat in groups of three (i / 3), and every seventh word has its top five bits
// flipped. The seed shifts the whole sequence, so the test pictures differ.
std::vector<uint16_t> words(size_t n, uint32_t seed) {
    std::vector<uint16_t> w;
    for (size_t i = 0; i < n; i++) w.push_back((uint16_t)((i / 3 * 0x0841u + seed * 0x1234u) ^ (i % 7 == 0 ? 0xF800 : 0)));
    return w;
}

expected_picture colour_picture(uint32_t w, uint32_t h, const bytes& top_first, bool keyed) {
    expected_picture e;
    e.width = (int32_t)w;
    e.height = (int32_t)h;
    e.bit_count = 24;
    e.source_depth = 16;
    if (keyed) e.transparent[0] = e.transparent[1] = e.transparent[2] = 1, e.transparent[3] = 0;
    e.pixels = top_first;
    return e;
}

TEST(spd_pic, plain_rows_exactly_bottom_row_first) {
    plugin_runner p("spd-pic");
    for (auto size : {std::make_pair(7, 5), std::make_pair(1, 1), std::make_pair(40, 30)}) {
        const uint16_t w = (uint16_t)size.first, h = (uint16_t)size.second;
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        // The width doubles as the seed, so each size gets its own words.
        const auto stored = words((size_t)w * h, w);
        bytes top_first;
        // The stored rows are bottom first, so y counts down from h - 1 to 0 to build the expected
        // rows top first. For h = 5 the order is 4, 3, 2, 1, 0.
        for (uint32_t y = h; y-- > 0;)
            for (uint32_t x = 0; x < w; x++) {
                const bytes px = bgr_of(stored[y * w + x]);
                top_first.insert(top_first.end(), px.begin(), px.end());
            }
        const bytes file = make_spd_rows(w, h, stored);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        expect_picture(got, colour_picture(w, h, top_first, false));
    }
}

TEST(spd_pic, run_coded_pictures_with_runs_across_rows) {
    plugin_runner p("spd-pic");
    const bytes key = {1, 1, 1};
    const bytes a = bgr_of(0xF800), b = bgr_of(0x07E0), c = bgr_of(0x001F), d = bgr_of(0xFFFF);
    struct run_case {
        const char* name;
        // 0 starts with a transparent run and 1 with an opaque one. After that the runs alternate,
        // and each opaque pixel takes the next word.
        uint32_t first_kind;
        std::vector<uint32_t> runs;
        std::vector<uint16_t> words;
        std::vector<bytes> bottom_first;  // 4 x 3 pixels
    };
    // In the first case, 6 transparent pixels, then 2 opaque (a, b), then 0 transparent, then 4
    // opaque (c, d, a, b) make 12 = 4 * 3. In the third case, the 100-pixel transparent run is cut
    // to the 10 pixels left after c and d.
    const run_case cases[] = {
        // A transparent run of 6 crosses from the bottom row into the next; an empty run only flips the kind.
        {"transparent first", 0, {6, 2, 0, 4}, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0xF800, 0x07E0},
         {key, key, key, key, key, key, a, b, c, d, a, b}},
        {"opaque first", 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0xF800, 0x07E0},
         {a, key, b, key, c, key, d, key, a, key, b, key}},
        // A run longer than the picture stops at its last pixel; runs that end early leave zeros.
        {"a run past the end", 1, {2, 100}, {0x001F, 0xFFFF}, {c, d, key, key, key, key, key, key, key, key, key, key}},
        {"runs that end early", 0, {1, 1}, {0xFFFF}, {key, d, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                                                   {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const run_case& rc : cases) {
        SCOPED_TRACE(rc.name);
        const bytes file = make_spd(0x1FF, 4, 3, spd_runs_data(rc.first_kind, rc.runs, rc.words));
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        bytes top_first;
        for (uint32_t y = 3; y-- > 0;)
            for (uint32_t x = 0; x < 4; x++) top_first.insert(top_first.end(), rc.bottom_first[y * 4 + x].begin(),
                                                              rc.bottom_first[y * 4 + x].end());
        expect_picture(got, colour_picture(4, 3, top_first, true));
    }
}

TEST(spd_pic, header_and_size_rules) {
    plugin_runner p("spd-pic");
    const auto rows = words(7 * 5, 3);
    const bytes plain = make_spd_rows(7, 5, rows);
    ASSERT_EQ(p.is_supported(plain), ERR_OK);
    // Each lambda breaks one header field of a good 7 x 5 file: the 32-bit word at 0, the width at
    // 4 or the height at 6. It can also cut the file. Each variant must be refused.
    expect_refused(p, plain, {
        {"12 bytes", [](bytes& f) { f.resize(12); }},
        {"another type", [](bytes& f) { set_u32(f, 0, 0x020001FF); }},
        {"width 0", [](bytes& f) { set_u16(f, 4, 0); }},
        {"width 0x8000", [](bytes& f) { set_u16(f, 4, 0x8000); }},
        {"height 0", [](bytes& f) { set_u16(f, 6, 0); }},
        {"rows of another size", [](bytes& f) { set_u16(f, 6, 4); }},
        {"a byte short", [](bytes& f) { f.pop_back(); }},
    });
    // A height of 0x7FFF is accepted, while a width of 0x8000 is refused above.
    bytes tall = make_spd_rows(1, 0x7FFF, std::vector<uint16_t>(0x7FFF, 0x1234));
    EXPECT_EQ(p.is_supported(tall), ERR_OK);

    // Run-coded data has no size rule of its own; the data may make one byte more than it says, not two or one
    // fewer.
    const bytes data = spd_runs_data(0, {3, 9}, words(9, 1));
    struct size_case {
        const char* name;
        bytes file;
        ERRCODE want;
    };
    // The fifth argument to make_spd is the data size the header gives. Passing data.size() - 1
    // means the data makes one byte more than it says, which is accepted; two more, or one fewer,
    // is refused.
    const size_case sizes[] = {
        {"exact", make_spd(0x1FF, 4, 3, data), ERR_OK},
        {"one byte more made", make_spd(0x1FF, 4, 3, data, (uint32_t)data.size() - 1), ERR_OK},
        {"two bytes more made", make_spd(0x1FF, 4, 3, data, (uint32_t)data.size() - 2), ERR_NOT_SUPPORTED},
        {"one byte fewer made", make_spd(0x1FF, 4, 3, data, (uint32_t)data.size() + 1), ERR_NOT_SUPPORTED},
        {"first word 2", make_spd(0x1FF, 4, 3, spd_runs_data(2, {3, 9}, words(9, 1))), ERR_NOT_SUPPORTED},
        {"pixels at 6", make_spd(0x1FF, 4, 3, spd_runs_data(0, {3, 9}, words(9, 1), 6)), ERR_NOT_SUPPORTED},
        {"pixels at 0x100", make_spd(0x1FF, 4, 3, spd_runs_data(0, {3, 9}, words(9, 1), 0x100)), ERR_NOT_SUPPORTED},
        {"pixels at the size", make_spd(0x1FF, 4, 3, spd_runs_data(0, {3, 9}, words(9, 1), 8 + 8 + 18)),
         ERR_NOT_SUPPORTED},
        {"pixels at 4", make_spd(0x1FF, 4, 3, spd_runs_data(0, {3, 9}, words(9, 1), 4)), ERR_OK},
    };
    // is_supported and get_picture must agree on every case.
    for (const size_case& c : sizes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.is_supported(c.file), c.want);
        vmx::picture got;
        EXPECT_EQ(p.get_picture(c.file, &got), c.want);
    }
}

TEST(spd_pic, damaged_files_and_cancel) {
    plugin_runner p("spd-pic");
    // Both the plain and the run-coded forms are swept, and any damaged form may end only in a
    // refusal.
    sweep_damaged_inputs(p, make_spd_rows(6, 4, words(24, 2)), refusals_only());
    sweep_damaged_inputs(p, make_spd(0x1FF, 5, 4, spd_runs_data(1, {3, 4, 20}, words(23, 5))), refusals_only());
    // With stop in scope, both pictures must end in ERR_CANCELLED. The run-coded one is a single
    // run of 512 = 8 * 64 pixels.
    progress_recorder stop(1);
    vmx::picture got;
    EXPECT_EQ(p.get_picture(make_spd_rows(8, 64, words(8 * 64, 1)), &got), ERR_CANCELLED);
    EXPECT_EQ(p.get_picture(make_spd(0x1FF, 8, 64, spd_runs_data(0, {512}, {0x1234})), &got), ERR_CANCELLED);
}

}  // namespace
