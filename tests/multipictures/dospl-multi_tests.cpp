// The SPL plug-in through the host: rectangles cut from 24-bit and 8-bit sheets, every code of both layouts,
// the dry run's refusals, cancelling.
#include "multi_sheets.h"
#include "spl_writer.h"

namespace {

// Tests the dospl-multi plug-in through the host harness. sheet24 and hand-made 8-bit sheets give
// the pixel data, spl_codes24 or spl_codes8 codes it, and spl_file wraps the codes with a
// rectangle table, the sheet size and a palette when the sheet is 8-bit. Each accepted file is
// compared with crop of the source for every rectangle except the {0, 0, 1, 1} placeholder, which
// yields no picture. Other files must be refused. Each plug-in runs behind its own plugin_runner,
// and the last test cancels it and feeds it damaged files.
bytes sheet24(uint32_t w, uint32_t h) {
    bytes b;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) b.insert(b.end(), {(uint8_t)(x * 9), (uint8_t)(y * 13), (uint8_t)((x + y) % 3 * 40)});
    return b;
}

// Copies rows r[1] up to r[3], excluding r[3], taking columns r[0] to r[2] of each at size bytes a
// pixel, in sheet order. For example, w 7, size 3 and {2, 3, 5, 7} take bytes 69 to 78 of row 3: 9
// bytes a row, 36 in all.
bytes crop(const bytes& px, uint32_t w, uint32_t size, const spl_rect& r) {
    bytes out;
    for (uint32_t y = r[1]; y < r[3]; y++)
        out.insert(out.end(), px.begin() + (long)((y * w + r[0]) * size), px.begin() + (long)((y * w + r[2]) * size));
    return out;
}

bytes grey_palette() {
    bytes p;
    for (uint32_t i = 0; i < 256; i++) p.insert(p.end(), {(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i / 2), 0});
    return p;
}

// Reads the palette in steps of 4 and forces rgbReserved to 0, as the expected pictures carry it.
std::vector<RGBQUAD> palette_of(const bytes& p) {
    std::vector<RGBQUAD> out;
    for (size_t i = 0; i < p.size(); i += 4) out.push_back(RGBQUAD{p[i], p[i + 1], p[i + 2], 0});
    return out;
}

// Four rectangles go in and three pictures come out: rects[1] is the placeholder. {6, 8, 7, 9} is
// the single bottom-right pixel.
TEST(dospl_multi, cuts_each_rectangle_from_a_24_bit_sheet_and_skips_placeholders) {
    plugin_runner p("dospl-multi");
    const uint32_t w = 7, h = 9;
    const bytes px = sheet24(w, h);
    const std::vector<spl_rect> rects = {{2, 3, 5, 7}, {0, 0, 1, 1}, {0, 0, 7, 9}, {6, 8, 7, 9}};
    std::vector<expected_picture> want;
    for (const spl_rect& r : {rects[0], rects[2], rects[3]})
        want.push_back(picture(r[2] - r[0], r[3] - r[1], 24, crop(px, w, 3, r)));
    expect_pictures(p, spl_file(rects, w, h, {}, spl_codes24(px, w)), want);
    // The 3 x 4 picture's bottom DIB row is sheet row 6 from column 2.
    EXPECT_EQ(pictures_of(p, spl_file(rects, w, h, {}, spl_codes24(px, w)))[0].bits()[0], px[(6 * w + 2) * 3]);
}

// Columns 0 to 9 all hold index 7, and the rest vary with x / 4 and y / 5. The rectangle {5, 5,
// 37, 29} therefore spans both kinds and gives a 32 x 24 picture.
TEST(dospl_multi, reads_8_bit_sheets_with_their_palette) {
    plugin_runner p("dospl-multi");
    const uint32_t w = 40, h = 30;
    bytes px;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) px.push_back((uint8_t)(x < 10 ? 7 : (x / 4 + y / 5) * 11));
    const bytes pal = grey_palette();
    const std::vector<spl_rect> rects = {{0, 0, 1, 1}, {5, 5, 37, 29}, {0, 0, 40, 1}};
    std::vector<expected_picture> want;
    for (const spl_rect& r : {rects[1], rects[2]}) {
        want.push_back(picture(r[2] - r[0], r[3] - r[1], 8, crop(px, w, 1, r)));
        want.back().palette = palette_of(pal);
    }
    expect_pictures(p, spl_file(rects, w, h, pal, spl_codes8(px, w)), want);
}

// Every case is a one-row sheet. The 24-bit cases start with two literal pixels, A and B, and the
// later codes reach back in whole pixels. For example, code 1 with n 4 and d 2 copies A B A B, and
// code 3 with d 2 reaches pixel 0, while d 3 would land before it and is refused.
TEST(dospl_multi, runs_every_code_and_refuses_codes_the_dry_run_does_not_pass) {
    plugin_runner p("dospl-multi");
    const bytes pal = grey_palette();
    struct row {
        const char* what;
        bool eight;
        uint32_t pixels;  // of a one-row sheet
        bytes codes;
        bytes want;       // empty: refused
    };
    const bytes A = {1, 2, 3}, B = {4, 5, 6};
    auto cat = [](std::initializer_list<bytes> parts) {
        bytes out;
        for (const bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
        return out;
    };
    const row rows[] = {
        {"24: literals, a repeat", false, 5, {6, 1, 2, 3, 4, 5, 6, 0, 3}, cat({A, B, B, B, B})},
        {"24: copy n from d", false, 6, {6, 1, 2, 3, 4, 5, 6, 1, 4, 2}, cat({A, B, A, B, A, B})},
        {"24: copy n from a u16 d", false, 5, {6, 1, 2, 3, 4, 5, 6, 2, 3, 2, 0}, cat({A, B, A, B, A})},
        {"24: one pixel from d and from a u16 d", false, 4, {6, 1, 2, 3, 4, 5, 6, 3, 2, 4, 2, 0}, cat({A, B, A, B})},
        {"24: a copy from the first pixel", false, 3, {6, 1, 2, 3, 4, 5, 6, 3, 2}, cat({A, B, A})},
        {"24: a copy from before the first pixel", false, 3, {6, 1, 2, 3, 4, 5, 6, 3, 3}, {}},
        {"24: a repeat first", false, 2, {0, 2}, {}},
        {"24: a repeat of 0", false, 3, {6, 1, 2, 3, 4, 5, 6, 0, 0, 3, 1}, {}},
        {"24: a distance of 0", false, 3, {6, 1, 2, 3, 4, 5, 6, 3, 0}, {}},
        {"24: one byte after the last pixel", false, 2, {6, 1, 2, 3, 4, 5, 6, 0}, {}},
        {"24: one byte short", false, 2, {6, 1, 2, 3, 4, 5}, {}},
        {"24: an operand past the file", false, 3, {6, 1, 2, 3, 4, 5, 6, 2, 1, 2}, {}},
        {"24: pixels past the sheet", false, 3, {6, 1, 2, 3, 4, 5, 6, 0, 2}, {}},
        {"8: a fill first, copies, literals", true, 9, {0, 3, 9, 1, 2, 1, 2, 2, 3, 0, 4, 7, 8}, {9, 9, 9, 9, 9, 9, 9, 7, 8}},
        {"8: a copy from before the first byte", true, 3, {0, 2, 9, 1, 1, 3}, {}},
        {"8: a fill of 0", true, 3, {0, 0, 9, 5, 1, 2, 3}, {}},
        {"8: one byte after the last pixel", true, 2, {4, 1, 2, 0}, {}},
    };
    // Each case gets one rectangle spanning the whole sheet; only 8-bit cases get the palette. An
    // empty want means the file must be refused.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const bytes file = spl_file({{0, 0, (uint16_t)r.pixels, 1}}, r.pixels, 1, r.eight ? pal : bytes{}, r.codes);
        if (r.want.empty()) {
            expect_refused(p, file);
            continue;
        }
        expected_picture e = picture((int32_t)r.pixels, 1, r.eight ? 8 : 24, r.want);
        if (r.eight) e.palette = palette_of(pal);
        expect_pictures(p, file, {e});
    }
}

// eight is a 6 x 4 sheet of index 5. The last check runs it with the good palette, so the palette
// case is refused for its fourth byte alone.
TEST(dospl_multi, refuses_tables_sizes_rectangles_and_palettes_outside_the_rules) {
    plugin_runner p("dospl-multi");
    const bytes px = sheet24(6, 4);
    const bytes codes = spl_codes24(px, 6);
    const bytes pal = grey_palette();
    bytes bad_pal = pal;
    bad_pal[4 * 200 + 3] = 1;
    bytes eight(24, 5);
    struct row {
        const char* what;
        bytes file;
    };
    const row rows[] = {
        {"no rectangles", spl_file({}, 6, 4, {}, codes)},
        {"only placeholders", spl_file({{0, 0, 1, 1}, {0, 0, 1, 1}}, 6, 4, {}, codes)},
        {"width 0", spl_file({{0, 0, 1, 2}}, 0, 4, {}, codes)},
        {"width 0x8000", spl_file({{0, 0, 1, 2}}, 0x8000, 4, {}, codes)},
        {"x2 past the width", spl_file({{0, 0, 7, 2}}, 6, 4, {}, codes)},
        {"y2 past the height", spl_file({{0, 0, 1, 5}}, 6, 4, {}, codes)},
        {"x1 equal to x2", spl_file({{3, 0, 3, 2}}, 6, 4, {}, codes)},
        {"a rectangle table reaching the codes", bytes{0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"an 8-bit palette entry with a fourth byte", spl_file({{0, 0, 2, 2}}, 6, 4, bad_pal, spl_codes8(eight, 6))},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        expect_refused(p, r.file);
    }
    std::vector<expected_picture> ok = {picture(2, 2, 8, {5, 5, 5, 5})};
    ok[0].palette = palette_of(pal);
    expect_pictures(p, spl_file({{0, 0, 2, 2}}, 6, 4, pal, spl_codes8(eight, 6)), ok);
}

// The brace pair sets the allowed error and the step, as damage_sweep's allowed and step do. px8
// gives the first 8 columns of each 24-wide row index 3 and the rest i / 7.
TEST(dospl_multi, cancels_anywhere_and_survives_cut_and_flipped_files) {
    plugin_runner p("dospl-multi");
    const bytes px = sheet24(20, 60);
    const bytes file = spl_file({{0, 0, 20, 30}, {0, 0, 1, 1}, {5, 30, 20, 60}}, 20, 60, {}, spl_codes24(px, 20));
    expect_cancels(p, file);
    sweep_damaged_inputs(p, file, {{ERR_NOT_SUPPORTED}, 5});
    bytes px8(24 * 10);
    for (size_t i = 0; i < px8.size(); i++) px8[i] = (uint8_t)(i % 24 < 8 ? 3 : i / 7);
    sweep_damaged_inputs(p, spl_file({{1, 1, 20, 9}}, 24, 10, grey_palette(), spl_codes8(px8, 24)),
                         {{ERR_NOT_SUPPORTED}, 3});
}

}  // namespace
