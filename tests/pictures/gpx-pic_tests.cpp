// gpx-pic through the host: row and column order, every copy source, the header rules and the dry run's
// refusals (a copy from outside its line or before the first line, a line not filled, bytes after the end).
#include "gpx_writer.h"
#include "picture_harness.h"

namespace {

// Builds a header for the given size and scan mode with a 236-colour pattern palette; the tests
// set x and y afterwards where they matter.
gpx_fields make_fields(uint32_t width, uint32_t height, uint32_t mode) {
    gpx_fields f;
    f.width = width;
    f.height = height;
    f.scan_mode = mode;
    f.palette = pattern_palette(236);
    return f;
}

expected_picture gpx_expected(const gpx_fields& f, const bytes& pixels) {
    expected_picture e;
    e.left = (int32_t)f.x;
    e.top = (int32_t)f.y;
    e.width = (int32_t)f.width;
    e.height = (int32_t)f.height;
    e.bit_count = 8;
    // The decoded palette starts with ten black entries, and the file's 236 colours follow as
    // entries 10 to 245.
    e.palette.assign(10, RGBQUAD{0, 0, 0, 0});
    for (uint32_t c : f.palette) e.palette.push_back(RGBQUAD{(BYTE)c, (BYTE)(c >> 8), (BYTE)(c >> 16), 0});
    e.pixels = pixels;
    return e;
}

class gpx : public ::testing::Test {
protected:
    plugin_runner p{"gpx-pic"};

    // is_supported is only an EXPECT, so a wrongly refused file is still decoded and compared, but
    // get_picture must succeed before expect_picture reads the picture.
    void expect_decodes(const gpx_fields& f, const bytes& stream, const bytes& pixels) {
        const bytes file = gpx_file(f, stream);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, gpx_expected(f, pixels));
    }
    // The leading :: reaches the shared helper, which this member's name would otherwise hide.
    void expect_refused(const gpx_fields& f, const bytes& stream) { ::expect_refused(p, gpx_file(f, stream)); }
};

TEST_F(gpx, a_file_it_cannot_open_is_an_open_failure) {
    EXPECT_EQ(p.is_supported({}), ERR_OPEN);
}

TEST_F(gpx, row_and_column_order_decode_exactly) {
    struct {
        const char* name;
        uint32_t width, height, mode, x, y;
    } cases[] = {
        {"rows", 37, 23, 0, 5, 7},
        {"columns, mode 1", 23, 37, 1, 0, 0},
        {"columns, mode 0xFFFF", 19, 40, 0xFFFF, 32766 - 19, 100},
        {"one pixel", 1, 1, 0, 0, 32766},
        {"a wide row", 1500, 2, 0, 0, 0},
        {"a tall column", 2, 1500, 1, 0, 0},
    };
    // A nonzero mode, 1 or 0xFFFF alike, makes the encoder write columns. The 0xFFFF case puts x +
    // width at 32766 and the one-pixel case puts y at 32766, both within the header rules checked
    // below.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gpx_fields f = make_fields(c.width, c.height, c.mode);
        f.x = c.x;
        f.y = c.y;
        const bytes pixels = pattern_indices(c.width, c.height, 240, c.width + c.height);
        expect_decodes(f, gpx_encode(pixels, c.width, c.height, c.mode != 0), pixels);
    }
}

TEST_F(gpx, a_copy_one_back_repeats_a_pixel_along_the_line) {
    // Rows: pixel 7, then copies from one back, five long: the row 7 x 6.
    bit_writer w = writer_for_bitstream();
    gpx_put_literal(w, 7);
    gpx_put_copy_same_line(w, 0, 5);
    // The stream is a literal 7 and one copy of 5 from one back, so 1 + 5 fills exactly six
    // pixels; read as a 1 x 6 column picture below, "one back" is the pixel above.
    expect_decodes(make_fields(6, 1, 0), w.finish(), bytes(6, 7));
    // Columns: the same command repeats the pixel above down the column.
    expect_decodes(make_fields(1, 6, 1), w.finish(), bytes(6, 7));
}

TEST_F(gpx, every_source_kind) {
    // Rows of 24: row 0 literals 0..23; row 1 from the row before at +2 (22 pixels) then literals; rows 2..7
    // from 2..7 rows back at -1; row 8 from the same row 12 back after 12 literals.
    const uint32_t width = 24, height = 9;
    bytes pixels((size_t)width * height, 0);
    auto at = [&](uint32_t x, uint32_t y) -> uint8_t& { return pixels[(size_t)y * width + x]; };
    bit_writer w = writer_for_bitstream();
    for (uint32_t x = 0; x < width; x++) {
        gpx_put_literal(w, (uint8_t)x);
        at(x, 0) = (uint8_t)x;
    }
    // Row 1, x 0..21, reads x + 2 of row 0, so x 0 gets 2 and x 21 gets 23; the two literals then
    // fill x 22 and 23.
    gpx_put_copy_line_before(w, 10, 22);  // B[10] = +2
    for (uint32_t x = 0; x < 22; x++) at(x, 1) = at(x + 2, 0);
    gpx_put_literal(w, 200);
    gpx_put_literal(w, 201);
    at(22, 1) = 200;
    at(23, 1) = 201;
    // y equals back, so each of rows 2..7 reaches back to row 0. The literal at x 0 has to come
    // first, since offset -1 from x 0 would name index -1, which the dry run refuses.
    for (uint32_t back = 2; back <= 7; back++) {
        const uint32_t y = back;
        gpx_put_literal(w, (uint8_t)(100 + y));
        at(0, y) = (uint8_t)(100 + y);
        gpx_put_copy_lines_back(w, back, 7, 23);  // B[7] = -1: from x - 1 of the row `back` rows up
        for (uint32_t x = 1; x < width; x++) at(x, y) = at(x - 1, y - back);
    }
    for (uint32_t x = 0; x < 12; x++) {
        gpx_put_literal(w, (uint8_t)(50 + x));
        at(x, 8) = (uint8_t)(50 + x);
    }
    // After 12 literals the copy starts at x 12 and reads x 0 (value 50). Its 12 pixels end at x
    // 23, so source and destination never overlap.
    gpx_put_copy_same_line(w, 5, 12);  // A[5] = -12
    for (uint32_t x = 12; x < width; x++) at(x, 8) = at(x - 12, 8);
    expect_decodes(make_fields(width, height, 0), w.finish(), pixels);
}

TEST_F(gpx, header_rules) {
    struct {
        const char* name;
        uint32_t x, y, width, height;
        bool ok;
    } cases[] = {
        {"x 32766", 32766, 0, 1, 1, true},     {"x 32767", 32767, 0, 1, 1, false},
        {"y 32766", 0, 32766, 1, 1, true},     {"y 32767", 0, 32767, 1, 1, false},
        {"x + width 0x7FFF", 32765, 0, 2, 1, true}, {"x + width 0x8000", 32765, 0, 3, 1, false},
        {"y + height 0x8000", 0, 32765, 1, 3, false}, {"width 0", 0, 0, 0, 1, false},
        {"height 0", 0, 0, 1, 0, false},       {"width 0x8000", 0, 0, 0x8000, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gpx_fields f = make_fields(c.width, c.height, 0);
        f.x = c.x;
        f.y = c.y;
        bytes pixels((size_t)c.width * c.height, 9);
        // Accepted cases get a full stream for their pixels, all value 9; refused ones get a
        // single byte.
        bytes stream = c.ok ? gpx_encode(pixels, c.width, c.height, false) : bytes{0xFF};
        EXPECT_EQ(p.is_supported(gpx_file(f, stream)), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
    }
    // 718 bytes: no bit stream at all.
    EXPECT_EQ(p.is_supported(gpx_file(make_fields(1, 1, 0), {})), ERR_NOT_SUPPORTED);
}

TEST_F(gpx, the_dry_run_refuses_what_the_decoder_could_not_do) {
    // Each refused stream below is built for this 4 x 2 row picture, 8 pixels in two lines of 4.
    const gpx_fields rows = make_fields(4, 2, 0);
    auto stream = [](void (*build)(bit_writer&)) {
        bit_writer w = writer_for_bitstream();
        build(w);
        return w.finish();
    };
    struct {
        const char* name;
        bytes stream;
    } refused[] = {
        {"a copy past the end of the line", stream([](bit_writer& w) {
             // 1 literal plus a copy of 4 makes 5 pixels in a line of 4.
             gpx_put_literal(w, 1);
             gpx_put_copy_same_line(w, 0, 4);
             for (int i = 0; i < 4; i++) gpx_put_literal(w, 2);
         })},
        {"a source left of index 0", stream([](bit_writer& w) {
             gpx_put_literal(w, 1);
             gpx_put_copy_same_line(w, 1, 2);  // two back from index 1
             gpx_put_literal(w, 3);
             for (int i = 0; i < 4; i++) gpx_put_literal(w, 2);
         })},
        {"a source line before the first", stream([](bit_writer& w) {
             // On the first line there is no line before to copy from.
             gpx_put_copy_line_before(w, 8, 4);
             for (int i = 0; i < 4; i++) gpx_put_literal(w, 2);
         })},
        {"a source two lines back on the second line", stream([](bit_writer& w) {
             for (int i = 0; i < 4; i++) gpx_put_literal(w, 2);
             gpx_put_copy_lines_back(w, 2, 8, 4);
         })},
        {"a source run past the end of its line", stream([](bit_writer& w) {
             for (int i = 0; i < 4; i++) gpx_put_literal(w, 2);
             gpx_put_literal(w, 5);
             gpx_put_copy_line_before(w, 9, 3);  // from index 2 of the row before, 3 long: to index 5
         })},
        {"data that ends before the picture", stream([](bit_writer& w) {
             // Seven pixels for eight: the second line is never filled.
             for (int i = 0; i < 7; i++) gpx_put_literal(w, 2);
         })},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        expect_refused(rows, c.stream);
    }

    bit_writer w = writer_for_bitstream();
    // Exactly eight literals fill both lines and decode; the same stream plus one zero byte must
    // be refused, so trailing data counts against a file.
    for (int i = 0; i < 8; i++) gpx_put_literal(w, (uint8_t)i);
    bytes exact = w.finish();
    expect_decodes(rows, exact, {0, 1, 2, 3, 4, 5, 6, 7});
    exact.push_back(0);
    expect_refused(rows, exact);  // a byte after the last command
}

TEST_F(gpx, cancelling_stops_the_decode) {
    const bytes pixels = pattern_indices(20, 64, 200);
    const bytes file = gpx_file(make_fields(20, 64, 0), gpx_encode(pixels, 20, 64, false));
    progress_recorder host(20);
    vmx::picture pic;
    // A 20 x 64 picture decoded with the host callback must end in ERR_CANCELLED and not finish.
    EXPECT_EQ(p.get_picture(file, &pic, test_host().cb()), ERR_CANCELLED);
}

TEST_F(gpx, damaged_files_give_a_code_or_a_picture) {
    // Both scan orders are swept, each over a 13 x 11 picture, with ERR_NOT_SUPPORTED as the only
    // error code allowed.
    for (uint32_t mode : {0u, 1u}) {
        const bytes pixels = pattern_indices(13, 11, 230, 4);
        const bytes file = gpx_file(make_fields(13, 11, mode), gpx_encode(pixels, 13, 11, mode != 0));
        sweep_damaged_inputs(p, file, {.allowed = {ERR_NOT_SUPPORTED}, .step = 5});
    }
}

}  // namespace
