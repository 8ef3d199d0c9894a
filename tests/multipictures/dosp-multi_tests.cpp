// The SP plug-in through the host: rectangles of an RGB565 canvas lowered to its edges, the zero-row picture of a
// rectangle at the bottom edge, the LZSS dry run, refusals and cancelling.
#include "lzss.h"
#include "multi_sheets.h"
#include "sp_writer.h"
#include "vmx_tool.h"

namespace {

std::vector<uint16_t> canvas(uint32_t w, uint32_t h) {
    std::vector<uint16_t> px;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            static const uint16_t primaries[3] = {0xF800, 0x07E0, 0x001F};
            px.push_back(x == y ? primaries[x % 3] : (uint16_t)(x * 0x0841 + y * 0x1003));
        }
    return px;
}

bytes bgr_of(uint16_t v) {
    return {(uint8_t)((v & 31) * 255 / 31), (uint8_t)((v >> 5 & 63) * 255 / 63), (uint8_t)((v >> 11) * 255 / 31)};
}

expected_picture cut(const std::vector<uint16_t>& px, uint32_t w, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
    bytes out;
    for (uint32_t y = y1; y < y2; y++)
        for (uint32_t x = x1; x < x2; x++) {
            const bytes c = bgr_of(px[y * w + x]);
            out.insert(out.end(), c.begin(), c.end());
        }
    expected_picture e = picture((int32_t)(x2 - x1), (int32_t)(y2 - y1), 24, out);
    e.source_depth = 16;
    return e;
}

TEST(dosp_multi, converts_the_canvas_and_lowers_rectangles_to_its_edges) {
    plugin_runner p("dosp-multi");
    const uint32_t w = 20, h = 12;
    const auto px = canvas(w, h);
    EXPECT_EQ(bgr_of(0xF800), (bytes{0, 0, 255}));
    EXPECT_EQ(bgr_of(0x07E0), (bytes{0, 255, 0}));
    EXPECT_EQ(bgr_of(0x001F), (bytes{255, 0, 0}));
    const bytes file = sp_file({{2, 1, 7, 5}, {0, 0, 1, 1}, {0, 0, 700, 500}, {15, 3, 30, 4}, {4, 8, 6, 90}}, w, h,
                               sp_pack(px));
    expect_pictures(p, file,
                    {cut(px, w, 2, 1, 7, 5), cut(px, w, 0, 0, w, h), cut(px, w, 15, 3, w, 4), cut(px, w, 4, 8, 6, h)});
}

TEST(dosp_multi, hands_out_a_rectangle_from_the_bottom_edge_as_a_picture_of_no_rows) {
    plugin_runner p("dosp-multi");
    const uint32_t w = 8, h = 6;
    const auto px = canvas(w, h);
    const bytes file = sp_file({{1, 1, 4, 3}, {2, 6, 5, 9}, {0, 4, 8, 6}}, w, h, sp_pack(px));
    const std::vector<vmx::picture> pics = pictures_of(p, file);
    ASSERT_EQ(pics.size(), 3u);
    expect_picture(pics[0], cut(px, w, 1, 1, 4, 3));
    expect_picture(pics[2], cut(px, w, 0, 4, 8, 6));
    // The host converts no picture of no rows: its header and a block of its own are all there is.
    const _pixelinfo& empty = *pics[1].info();
    EXPECT_EQ(empty.header.biWidth, 3);
    EXPECT_EQ(empty.header.biHeight, 0);
    EXPECT_EQ(empty.header.biBitCount, 24);
    EXPECT_EQ(empty.source_depth, 16);
    EXPECT_EQ(empty.transparent[3], 0xFF);
    EXPECT_NE(pics[1].bits(), nullptr);

    // The host's decode command reports the empty picture and writes the others.
    temp_dir dir;
    write_file(dir.path() + "/edge.SP", file);
    const tool_run r = run_with_plugins({"decode", "edge.SP", "-o", "out.png"}, dir.path());
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("out-1.png: 3x2"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("no positive width and height"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("out-3.png: 8x2"), std::string::npos) << r.out;
}

TEST(dosp_multi, refuses_lzss_that_does_not_make_exactly_the_canvas_from_written_ring_bytes) {
    plugin_runner p("dosp-multi");
    // A canvas of 2 x 2 pixels: 8 bytes. Flag bits from bit 0, 1 a literal; a reference is two bytes.
    auto reference = [](uint32_t pos, uint32_t length) {
        return bytes{(uint8_t)pos, (uint8_t)((pos >> 8) << 4 | (length - 3))};
    };
    auto cat = [](std::initializer_list<bytes> parts) {
        bytes out;
        for (const bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
        return out;
    };
    const bytes literals = {0xFF, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
    const std::vector<uint16_t> px = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    struct row {
        const char* what;
        bytes lzss;
        std::vector<uint16_t> pixels;  // empty: refused
    };
    const row rows[] = {
        {"eight literals", literals, px},
        {"one byte early", bytes(literals.begin(), literals.end() - 1), {}},
        {"one spare byte", cat({literals, {0}}), {}},
        {"a first reference to the ring's zeros at 4060", cat({{0x0E}, reference(4060, 5), {0x34, 0x12, 0xFF}}),
         {0, 0, 0x3400, 0xFF12}},
        {"a first reference to position 100", cat({{0x0E}, reference(100, 5), {0x34, 0x12, 0xFF}}), {}},
        {"a reference to what was written", cat({{0x03}, {0x1F, 0x00}, reference(LZSS_RING_START, 6)}),
         {0x001F, 0x001F, 0x001F, 0x001F}},
        {"a reference past the canvas", cat({{0x03}, {0x1F, 0x00}, reference(LZSS_RING_START, 7)}), {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const bytes file = sp_file({{0, 0, 2, 2}}, 2, 2, r.lzss);
        if (r.pixels.empty())
            expect_refused(p, file);
        else
            expect_pictures(p, file, {cut(r.pixels, 2, 0, 0, 2, 2)});
    }
}

TEST(dosp_multi, refuses_headers_and_rectangles_outside_the_rules) {
    plugin_runner p("dosp-multi");
    const auto px = canvas(6, 4);
    const bytes lzss = sp_pack(px);
    struct row {
        const char* what;
        bytes file;
    };
    const row rows[] = {
        {"no rectangles", sp_file({}, 6, 4, lzss)},
        {"only placeholders", sp_file({{0, 0, 1, 1}}, 6, 4, lzss)},
        {"x1 at the width", sp_file({{6, 0, 7, 2}}, 6, 4, lzss)},
        {"y1 past the height", sp_file({{0, 5, 2, 6}}, 6, 4, lzss)},
        {"x1 equal to x2", sp_file({{2, 0, 2, 2}}, 6, 4, lzss)},
        {"width 0", sp_file({{0, 0, 2, 2}}, 0, 4, lzss)},
        {"height 0x8000", sp_file({{0, 0, 2, 2}}, 6, 0x8000, lzss)},
        {"another unpacked size", sp_file({{0, 0, 2, 2}}, 6, 4, lzss, 6 * 4 * 2 + 1)},
        {"a negative first word", sp_file({{0, 0, 2, 2}}, 6, 4, lzss, -1, -1, 0)},
        {"a negative second word", sp_file({{0, 0, 2, 2}}, 6, 4, lzss, -1, 0, -2)},
        {"1048 bytes", [&] { bytes b = sp_file({{0, 0, 2, 2}}, 6, 4, lzss); b.resize(1048); return b; }()},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        expect_refused(p, r.file);
    }
}

// A file's pictures together stay within 2 GiB - 1 bytes. On a 256 x 256 canvas a whole-canvas rectangle takes
// 196,608 bytes and a column of one pixel 4 bytes a row: 10,922 of the first and 32,767 rows of the second make
// 2 GiB - 4, one row more 2 GiB. The table says so before anything is made: the file over the total is refused
// ahead of every report, while the one under it goes on to the canvas and is cancelled at its first report.
TEST(dosp_multi, holds_the_pictures_of_a_file_to_2_gib_less_one_byte) {
    plugin_runner p("dosp-multi");
    const uint16_t side = 256;
    std::vector<sp_rect> rects(10922, sp_rect{0, 0, side, side});
    rects.insert(rects.end(), 127, sp_rect{0, 0, 1, side});
    rects.push_back({0, 0, 1, side - 1});
    const bytes lzss = sp_pack(std::vector<uint16_t>(side * side, 0x1234));
    const bytes under = sp_file(rects, side, side, lzss);
    rects.back() = {0, 0, 1, side};
    const bytes over = sp_file(rects, side, side, lzss);

    progress_recorder stop(0);
    std::vector<vmx::picture> pics;
    EXPECT_EQ(p.is_supported(over), ERR_OK);
    EXPECT_EQ(p.get_multi(over, &pics), ERR_NO_MEMORY);
    EXPECT_EQ(p.get_multi(under, &pics), ERR_CANCELLED);
    EXPECT_TRUE(pics.empty());
}

TEST(dosp_multi, cancels_anywhere_and_survives_cut_and_flipped_files) {
    plugin_runner p("dosp-multi");
    const uint32_t w = 24, h = 40;
    const auto px = canvas(w, h);
    const bytes file = sp_file({{0, 0, 24, 20}, {0, 0, 1, 1}, {4, 20, 30, 50}}, w, h, sp_pack(px));
    expect_cancels(p, file);
    damage_sweep how;
    how.allowed = {ERR_NOT_SUPPORTED};
    how.step = 5;
    how.empty_pictures = true;
    sweep_damaged_inputs(p, file, how);
}

}  // namespace
