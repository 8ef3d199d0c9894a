// The MDD plug-in through the host: frames of literal runs and copies from the same row and rows above, the
// palette's placement, refusals and cancelling.
#include "multi_sheets.h"
#include "mdd_writer.h"

namespace {

// 236 RGB triples whose bytes are each a function of `i`, truncated to 8 bits.
bytes palette_bytes() {
    bytes p;
    for (uint32_t i = 0; i < 236; i++) p.insert(p.end(), {(uint8_t)(i + 10), (uint8_t)(i * 3), (uint8_t)(200 - i)});
    return p;
}

// The plug-in's expected 246-entry palette. Entries 0 to 9 stay zero, and file triple `i` becomes
// entry 10 + i with its byte order reversed into `RGBQUAD` (blue from the third byte).
std::vector<RGBQUAD> palette_of() {
    std::vector<RGBQUAD> out(246);
    const bytes p = palette_bytes();
    for (uint32_t i = 0; i < 236; i++) out[10 + i] = RGBQUAD{p[3 * i + 2], p[3 * i + 1], p[3 * i], 0};
    return out;
}

expected_picture expected(uint32_t w, uint32_t h, const bytes& px) {
    expected_picture e = picture((int32_t)w, (int32_t)h, 8, px);
    e.palette = palette_of();
    return e;
}

// Columns below 5 + k hold the flat value 10 + k. The rest alternate between 40 and 60 + x·k + y
// in blocks of 3 rows by 7 columns, so each frame differs and contains both runs and repeats.
bytes frame_pixels(uint32_t w, uint32_t h, uint32_t k) {
    bytes px;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            px.push_back((uint8_t)(x < 5 + k ? 10 + k : (y / 3 + x / 7) % 2 ? 40 : 60 + x * k + y));
    return px;
}

TEST(mdd_multi, decodes_every_frame_with_the_palette_from_entry_10) {
    plugin_runner p("mdd-multi");
    const uint32_t w = 37, h = 21;
    std::vector<bytes> frames;
    std::vector<expected_picture> want;
    for (uint32_t k = 0; k < 3; k++) {
        // `mdd_codes` encodes each frame separately. The expected pixels come from the same
        // generator, unencoded.
        frames.push_back(mdd_codes(frame_pixels(w, h, k), w, h));
        want.push_back(expected(w, h, frame_pixels(w, h, k)));
    }
    expect_pictures(p, mdd_file(w, h, palette_bytes(), frames), want);
}

TEST(mdd_multi, copies_from_the_same_row_and_rows_above_within_the_rules) {
    plugin_runner p("mdd-multi");
    struct row {
        const char* what;
        uint32_t width, height;
        bytes codes;
        bytes want;  // empty: refused
    };
    // `seven_up` writes 7 rows of a 2-pixel literal (j, j + 20), then `0xF8` in row 7 copies row
    // 0's {0, 20}. `seven_up_early` keeps 6 rows, so its `0xF8` comes in row 6 with no row seven
    // above it.
    bytes seven_up, seven_up_early;
    for (int j = 0; j < 7; j++) seven_up.insert(seven_up.end(), {2, (uint8_t)j, (uint8_t)(j + 20)});
    seven_up_early = seven_up;
    seven_up.insert(seven_up.end(), {0xF8, 0});       // dy 7, dx 0 in row 7
    seven_up_early.resize(6 * 3);
    seven_up_early.insert(seven_up_early.end(), {0xF8, 0, 2, 1, 1});  // in row 6
    bytes seven_want;
    for (int j = 0; j < 7; j++) seven_want.insert(seven_want.end(), {(uint8_t)j, (uint8_t)(j + 20)});
    seven_want.insert(seven_want.end(), {0, 20});
    // Copies give L + 2 pixels and may overlap their own output. `0x81` with L = 3 at p = 10
    // copies 5 pixels starting two back: 9, 10, 9, 10, 9. The code stream starts with a literal
    // count, so `{0, 2, 7, 8}` opens with an empty literal and decodes to 7, 8.
    const row rows[] = {
        {"0x81 with L = 3 at p = 10 repeats the two pixels before", 15, 1,
         {10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x81, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 10, 9, 10, 9}},
        {"0x98 with L = 0 copies two pixels from the row above", 4, 2,
         {4, 1, 2, 3, 4, 1, 7, 0x98, 0, 1, 8}, {1, 2, 3, 4, 7, 2, 3, 8}},
        {"0x9F reaches 16 to the right in the row above", 20, 2,
         {20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0x9F, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 17, 18, 19, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"0xF8 seven rows up in row 7", 2, 8, seven_up, seven_want},
        {"0xF8 seven rows up in row 6", 2, 8, seven_up_early, {}},
        {"dx -20 at p = 20", 22, 1, [] { bytes b{20}; b.resize(21, 5); b.insert(b.end(), {0x87, 0}); return b; }(),
         [] { bytes b(20, 5); b.insert(b.end(), {5, 5}); return b; }()},
        {"dx -20 at p = 19", 22, 1, [] { bytes b{19}; b.resize(20, 5); b.insert(b.end(), {0x87, 1}); return b; }(), {}},
        {"0x00 codes after the last row", 2, 1, {0, 2, 7, 8, 0, 0}, {}},
        {"the literal 0x00 within the row", 2, 1, {0, 2, 7, 8}, {7, 8}},
        {"a spare byte after the last row", 2, 1, {2, 7, 8, 0}, {}},
        {"a literal past the row", 2, 1, {3, 7, 8, 9}, {}},
        {"a copy ending past the row", 4, 1, {3, 1, 2, 3, 0x80, 0}, {}},
        {"a copy from a row above row 0", 2, 1, {0x98, 0}, {}},
        {"an operand past the frame", 4, 1, {2, 1, 2, 0x80}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each case is a one-frame file. An empty `want` means both exports must refuse it.
        const bytes file = mdd_file(r.width, r.height, palette_bytes(), {r.codes});
        if (r.want.empty())
            expect_refused(p, file);
        else
            expect_pictures(p, file, {expected(r.width, r.height, r.want)});
    }
}

TEST(mdd_multi, refuses_headers_and_offsets_outside_the_rules) {
    plugin_runner p("mdd-multi");
    const bytes f = {2, 1, 2};
    // Three identical 2 x 1 frames make the file that every case below patches.
    const bytes good = mdd_file(2, 1, palette_bytes(), {f, f, f});
    expect_pictures(p, good, {expected(2, 1, {1, 2}), expected(2, 1, {1, 2}), expected(2, 1, {1, 2})});
    const uint32_t size = (uint32_t)good.size();
    struct row {
        const char* what;
        size_t at;
        uint32_t value;
        int width;
    };
    const row rows[] = {
        {"no frames", 0, 0, 4},
        {"a data start at the end", 0, (size - 716 + 3) / 4, 4},
        {"a frame count whose table wraps in 32 bits", 0, 0x40000000 - 1, 4},
        {"width 0", 4, 0, 2},
        {"height 0x8000", 6, 0x8000, 2},
        {"offsets that do not grow", 12, 0, 4},
        {"an offset at the data length", 16, 9, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        bytes b = good;
        // `width` selects a 16-bit or a 32-bit write at byte offset `at`.
        if (r.width == 2)
            set_u16(b, r.at, r.value);
        else
            set_u32(b, r.at, r.value);
        expect_refused(p, b);
    }
    // A file cut to its first 8 bytes is refused too.
    expect_refused(p, bytes(good.begin(), good.begin() + 8));
}

TEST(mdd_multi, cancels_anywhere_and_survives_cut_and_flipped_files) {
    plugin_runner p("mdd-multi");
    const uint32_t w = 16, h = 40;
    const bytes file = mdd_file(w, h, palette_bytes(), {mdd_codes(frame_pixels(w, h, 1), w, h), mdd_codes(frame_pixels(w, h, 2), w, h)});
    expect_cancels(p, file);
    sweep_damaged_inputs(p, file, {{ERR_NOT_SUPPORTED}, 3});
}

}  // namespace
