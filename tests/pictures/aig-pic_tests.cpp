// aig-pic through the host: every run code with the move-to-front list, runs across row ends and to the
// picture's end, the header rules, damaged files and cancel.
#include "aig_writer.h"
#include "packed_pictures.h"

namespace {

// Each 0xRRGGBB colour is stored as blue, green, red bytes, with rows in top-first order.
bytes bgr_rows(const std::vector<std::vector<uint32_t>>& rows_top_first) {
    bytes b;
    for (const auto& row : rows_top_first)
        for (uint32_t c : row) b.insert(b.end(), {(uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16)});
    return b;
}

expected_picture colour(uint32_t w, uint32_t h, const bytes& pixels) {
    expected_picture e;
    e.width = (int32_t)w;
    e.height = (int32_t)h;
    e.bit_count = 24;
    e.pixels = pixels;
    return e;
}

TEST(aig_pic, run_codes_and_the_colour_list) {
    plugin_runner p("aig-pic");
    const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, K = 0;
    struct code_case {
        const char* name;
        uint16_t w, h;
        aig_codes codes;
        std::vector<std::vector<uint32_t>> top_first;
    };
    const code_case cases[] = {
        // The list after each run: R; B G R; R B G (entry 2 to the front); B R G; R B G; then R to the end.
        {"every code", 5, 3,
         aig_codes().run(3, R).singles({G, B}).short_list_run(2, 2).list_run(1, 3).short_list_run(1, 1).list_run(0, 0),
         {{R, R, R, R, R}, {R, R, B, B, B}, {R, R, R, G, B}}},
        {"a long run from the list", 4, 2, aig_codes().run(1, G).run(1, B).list_run(1, 6), {{G, G, G, G}, {G, B, G, G}}},
        {"a run of 0 new colours lasts to the end", 3, 2, aig_codes().run(0, B), {{B, B, B}, {B, B, B}}},
        {"singles of 0 are every pixel left", 3, 1, aig_codes().singles({}).raw({1, 2, 3, 4, 5, 6, 7, 8, 9}),
         {{0x030201, 0x060504, 0x090807}}},
        {"the data ends: black", 3, 1, aig_codes().run(2, G), {{G, G, K}}},
        {"the list's last entry", 2, 1,
         aig_codes().run(1, R).list_run(127, 1), {{R, K}}},
    };
    for (const code_case& c : cases) {
        SCOPED_TRACE(c.name);
        const bytes file = make_aig(c.w, c.h, c.codes.data);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        expect_picture(got, colour(c.w, c.h, bgr_rows(c.top_first)));
    }
}

TEST(aig_pic, header_rules) {
    plugin_runner p("aig-pic");
    // Width 0x7FFF is the widest the check allows, since 0x8000 is refused. The header keeps
    // width, height and bit count as u16 values at 8, 10 and 12, after an 8-byte magic.
    const bytes valid = make_aig(0x7FFF, 1, aig_codes().run(0, 0x123456).data);
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    expect_refused(p, valid, {
        {"16 bytes", [](bytes& f) { f.resize(16); }},
        {"magic's eighth byte", [](bytes& f) { f[7] = ' '; }},
        {"width 0x8000", [](bytes& f) { set_u16(f, 8, 0x8000); }},
        {"height 0", [](bytes& f) { set_u16(f, 10, 0); }},
        {"32 bits", [](bytes& f) { set_u16(f, 12, 32); }},
    });
}

TEST(aig_pic, damaged_files_and_cancel) {
    plugin_runner p("aig-pic");
    // The codes mix every kind, so both the cuts and the inverted bytes land inside each kind's
    // data.
    const aig_codes codes = aig_codes().run(3, 0x102030).singles({1, 2, 3}).short_list_run(1, 3).list_run(5, 9).run(40, 7);
    sweep_damaged_inputs(p, make_aig(7, 5, codes.data), refusals_only());
    progress_recorder stop(1);
    vmx::picture got;
    // A 64-row picture gives the recorder a report at or past 1, so decoding stops with
    // ERR_CANCELLED.
    EXPECT_EQ(p.get_picture(make_aig(8, 64, aig_codes().run(0, 0x0F0F0F).data), &got), ERR_CANCELLED);
}

}  // namespace
