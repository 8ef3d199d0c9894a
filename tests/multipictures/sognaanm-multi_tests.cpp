// The ANM plug-in through the host: frames of four-pixel columns with repeats, positions, the offset rules,
// refusals and cancelling.
#include "anm_writer.h"
#include "multi_sheets.h"

namespace {

// Builds a 768-byte palette of 256 triples (i, i ^ 0x55, 255 - i), so each entry differs from its
// neighbours in every byte; the refusal test's offsets of 768 and up start right after these
// bytes.
bytes palette_bytes() {
    bytes p;
    for (uint32_t i = 0; i < 256; i++) p.insert(p.end(), {(uint8_t)i, (uint8_t)(i ^ 0x55), (uint8_t)(255 - i)});
    return p;
}

// Turns each stored triple into an RGBQUAD in stored order, so the triple's first byte lands in
// rgbBlue, and its reserved byte is 0; a 768-byte palette gives 256 entries.
std::vector<RGBQUAD> palette_of(const bytes& p) {
    std::vector<RGBQUAD> out;
    for (size_t i = 0; i < p.size(); i += 3) out.push_back(RGBQUAD{p[i], p[i + 1], p[i + 2], 0});
    return out;
}

// Pixels are made only for the width rounded down to a multiple of four, and the top h / 2 rows
// hold one value per four-pixel column. With seed 10, row 0 reads 10, 10, 10, 10, 11, 11, 11, 11,
// while row r of the lower half holds seed + r * 3 + c, wrapping in a byte.
anm_frame frame(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t seed) {
    anm_frame f{x, y, w, h, {}};
    // Width 7 gives 4 and width 16 stays 16, which matches the picture width that expected()
    // reports.
    const uint32_t width = w & ~3u;
    for (uint32_t r = 0; r < h; r++)
        for (uint32_t c = 0; c < width; c++)
            f.pixels.push_back((uint8_t)(r < h / 2 ? seed + c / 4 : seed + r * 3 + c));  // repeats in the top half
    return f;
}

// The expected picture is 8-bit at the frame's x and y, with the same rounded-down width as the
// generated pixels and the palette converted from palette_bytes().
expected_picture expected(const anm_frame& f) {
    expected_picture e = picture(f.w & ~3, f.h, 8, f.pixels);
    e.left = f.x;
    e.top = f.y;
    e.palette = palette_of(palette_bytes());
    return e;
}

TEST(sognaanm_multi, decodes_frames_of_columns_with_repeats_at_their_positions) {
    plugin_runner p("sognaanm-multi");
    // Width 7 is a 4-pixel picture of one column.
    const anm_frame a = frame(3, 9, 16, 12, 10), b = frame(0, 1, 7, 5, 90), c = frame(100, 0, 40, 600, 7);
    // Frame c at x 100 is 600 rows tall, so several frames of different sizes and positions come
    // out of one file in order.
    expect_pictures(p, anm_file(palette_bytes(), {anm_frame_bytes(a), anm_frame_bytes(b), anm_frame_bytes(c)}),
                    {expected(a), expected(b), expected(c)});
}

TEST(sognaanm_multi, repeats_the_value_before_and_starts_afresh_after_a_repeat) {
    plugin_runner p("sognaanm-multi");
    const uint32_t A = 0x04030201, B = 0x14131211, C = 0x24232221;
    struct row {
        const char* what;
        uint16_t height;
        bytes column;
        // Each case writes one frame 4 pixels wide, so each row is one little-endian word of four
        // indices, and a word equal to the one before is followed by a count. A, B, B, 2, C gives
        // A and then B on three rows before C, and the repeated B counts among the rows its count
        // adds.
        std::vector<uint32_t> rows;  // empty: refused
    };
    auto words = [](std::initializer_list<uint32_t> v) {
        bytes b;
        for (uint32_t w : v) put_u32le(b, w);
        return b;
    };
    auto cat = [](std::initializer_list<bytes> parts) {
        bytes out;
        for (const bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
        return out;
    };
    // The 0, 4 case expects 261 rows of A and then B on row 261.
    std::vector<uint32_t> many(262, A);
    many[261] = B;
    const row rows[] = {
        {"A, A, 3 in four rows", 4, cat({words({A, A}), {3}}), {A, A, A, A}},
        {"A, B, B, 2, C in five rows", 5, cat({words({A, B, B}), {2}, words({C})}), {A, B, B, B, C}},
        {"a value equal to the run after a repeat", 5, cat({words({A, A}), {2}, words({A, B})}), {A, A, A, A, B}},
        {"a repeat of 0 and 4: 260 more rows", 262, cat({words({A, A}), {0, 4}, words({B})}), many},
        {"a repeat past the height", 4, cat({words({A, A}), {4}}), {}},
        {"a column short of the height", 4, words({A, B, C}), {}},
        {"a spare byte after the column", 2, cat({words({A, B}), {0}}), {}},
        {"a repeat without its count", 2, words({A, A}), {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        bytes f;
        // The frame header is four u16 values: x 0, y 0, width 4 and the case's height. The
        // column's bytes follow straight after it.
        put_u16le(f, 0);
        put_u16le(f, 0);
        put_u16le(f, 4);
        put_u16le(f, r.height);
        f.insert(f.end(), r.column.begin(), r.column.end());
        const bytes file = anm_file(palette_bytes(), {f});
        if (r.rows.empty()) {
            expect_refused(p, file);
            continue;
        }
        bytes px;
        for (uint32_t v : r.rows) put_u32le(px, v);
        // The expected pixels are the row words written little-endian, so A's row reads indices
        // 01, 02, 03, 04.
        expected_picture e = picture(4, r.height, 8, px);
        e.palette = palette_of(palette_bytes());
        expect_pictures(p, file, {e});
    }
}

TEST(sognaanm_multi, refuses_tables_offsets_and_frames_outside_the_rules) {
    plugin_runner p("sognaanm-multi");
    const bytes a = anm_frame_bytes(frame(0, 0, 8, 4, 1)), b = anm_frame_bytes(frame(2, 2, 4, 3, 50));
    const bytes good = anm_file(palette_bytes(), {a, b});
    expect_pictures(p, good, {expected(frame(0, 0, 8, 4, 1)), expected(frame(2, 2, 4, 3, 50))});
    const uint32_t size = (uint32_t)good.size();
    struct row {
        const char* what;
        size_t at;
        uint32_t value;
        int width;
    };
    // The count sits at 768 and the two offsets at 772 and 776, and offsets count from 772. The
    // first frame's header therefore starts at 772 + 8, and in it x, y, width and height are u16
    // values at +0, +2, +4 and +6.
    const size_t fa = 772 + 8, fb = fa + a.size();
    const row rows[] = {
        {"no frames", 768, 0, 4},
        {"a table reaching the end", 768, (size - 772) / 4, 4},
        {"a table whose size wraps in 32 bits", 768, 0x40000000, 4},
        {"a first offset inside the table", 772, 4, 4},
        {"offsets 8 apart", 776, 8 + 8, 4},
        {"offsets that do not grow", 776, 8, 4},
        {"an offset 8 bytes before the end", 776, size - 772 - 8, 4},
        {"width 3", fa + 4, 3, 2},
        {"height 0", fa + 6, 0, 2},
        {"x of 0x7FFF", fa, 0x7FFF, 2},
        {"x + width past 0x7FFF", fa, 0x7FFF - 7, 2},
        {"y + height past 0x7FFF", fb + 2, 0x7FFF - 2, 2},
        {"a frame one column wider than its codes", fa + 4, 12, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        bytes f = good;
        // The row's width picks whether a u16 or a u32 is overwritten at that position.
        if (r.width == 2)
            set_u16(f, r.at, r.value);
        else
            set_u32(f, r.at, r.value);
        expect_refused(p, f);
    }
    bytes spare = good;
    spare.push_back(0);
    expect_refused(p, spare);
    // Cutting the file at 784 leaves only 4 bytes of the first frame's 8-byte header.
    expect_refused(p, bytes(good.begin(), good.begin() + 784));
}

TEST(sognaanm_multi, cancels_anywhere_and_survives_cut_and_flipped_files) {
    plugin_runner p("sognaanm-multi");
    const bytes file = anm_file(palette_bytes(), {anm_frame_bytes(frame(0, 0, 40, 10, 1)),
                                                  anm_frame_bytes(frame(5, 5, 36, 9, 60))});
    expect_cancels(p, file);
    sweep_damaged_inputs(p, file, {{ERR_NOT_SUPPORTED}, 3});
}

}  // namespace
