// lovegung-pic through the host: predicted blocks with their move-to-front escapes, runs from the three block
// lines (a long run as two codes, a run stopped at the end of its line, sources outside the line), the stored
// palette order and the header rules.
#include "g_writer.h"
#include "picture_harness.h"

namespace {

g_fields make_fields(uint32_t width, uint32_t height) {
    g_fields f;
    f.width = width;
    f.height = height;
    for (int i = 0; i < 48; i++) f.stored[i] = (uint8_t)((i * 7 + 3) % 16);
    return f;
}

expected_picture g_expected(const g_fields& f, const bytes& pixels) {
    static const int stored_entry[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
    expected_picture e;
    e.left = (int32_t)f.x;
    e.top = (int32_t)f.y;
    e.width = (int32_t)f.width;
    e.height = (int32_t)f.height;
    e.bit_count = 4;
    for (int j = 0; j < 16; j++) {
        const uint8_t* s = f.stored + 3 * stored_entry[j];
        e.palette.push_back(RGBQUAD{(BYTE)(s[2] * 17), (BYTE)(s[1] * 17), (BYTE)(s[0] * 17), 0});
    }
    e.pixels = pixels;
    return e;
}

// Pixels of block lines given as blocks (TL bits 4-7, TR 0-3, BL 12-15, BR 8-11), top line first.
bytes pixels_of(const std::vector<std::vector<uint16_t>>& lines, uint32_t width, uint32_t height) {
    bytes out((size_t)width * height, 0);
    for (size_t i = 0; i < lines.size(); i++)
        for (size_t j = 0; j < lines[i].size(); j++) {
            const uint16_t b = lines[i][j];
            out[2 * i * width + 2 * j] = b >> 4 & 15;
            out[2 * i * width + 2 * j + 1] = b & 15;
            out[(2 * i + 1) * width + 2 * j] = b >> 12 & 15;
            out[(2 * i + 1) * width + 2 * j + 1] = b >> 8 & 15;
        }
    return out;
}

class g_pic : public ::testing::Test {
protected:
    plugin_runner p{"lovegung-pic"};

    void expect_decodes(const g_fields& f, const bytes& stream, const bytes& pixels) {
        const bytes file = g_file(f, stream);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, g_expected(f, pixels));
    }
};

TEST_F(g_pic, pictures_decode_exactly) {
    struct {
        uint32_t x, y, width, height;
    } cases[] = {{0, 0, 8, 2}, {3, 5, 13, 7}, {600, 390, 40, 10}, {0, 0, 96, 64}, {0, 0, 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        g_fields f = make_fields(c.width, c.height);
        f.x = c.x;
        f.y = c.y;
        bytes pixels = pattern_indices(c.width, c.height, 16, c.width + 1);
        // The encoder sees whole blocks only; a last odd row or column decodes as colour 0.
        const bytes stream = g_encode(pixels, c.width, c.height);
        for (uint32_t y = 0; y < c.height; y++)
            for (uint32_t x = 0; x < c.width; x++)
                if (y >= c.height / 2 * 2 || x >= c.width / 2 * 2) pixels[(size_t)y * c.width + x] = 0;
        expect_decodes(f, stream, pixels);
    }
}

TEST_F(g_pic, predictions_start_at_colour_zero_and_escapes_move_to_the_front) {
    // First line, three blocks, all neighbours 0 at j = 0.
    bit_writer w = writer_for_bitstream();
    put_code(w, "1" "1" "0000" "0" "0" "0");  // TL escaped, index 2 of table 0 (1, 2, 3, ...): 3; rest predicted 0
    // j = 1: C = (TL 3). TL: A.TL = A.BL = 0 predicts 0; escape index 0 of table 0, now 3 at its front.
    // TR: A.TR = A.BR predicts 0; BL: A.BL = new TL? no (0 vs 3); B.BL = C.BL = 0: predicts 0; BR: A.BR = new TR.
    put_code(w, "1" "1" "1" "0" "0" "0");
    // j = 2: C = (TL 3). Every pixel escaped with index 1: table 0 is 3, 1, 2, 4, ...: TL = 1, then TR predicts
    // 0 (A.TR = A.BR): table 0 is now 1, 3, 2, 4: index 1 gives 3; BL predicts A.BL = 0 (B.BL = C.BL = 0):
    // table 0 is 3, 1, 2, ...: 1; BR predicts A.BR = 0 (B.BR = C.BR = 0): 3.
    put_code(w, "1" "101" "101" "101" "101");
    expect_decodes(make_fields(6, 2), w.finish(), pixels_of({{0x0030, 0x0030, 0x1313}}, 6, 2));
}

TEST_F(g_pic, a_run_code_of_64_and_a_second_code_copy_65_blocks) {
    const uint32_t width = 140, blocks = 70;  // line 0 literal, line 1: 65 from above, then 5 blocks
    g_stream s(width);
    std::vector<std::vector<uint16_t>> lines(2);
    s.start_line();
    for (uint32_t j = 0; j < blocks; j++) {
        const uint16_t b = (uint16_t)(0x1111 * (j % 16) ^ (j * 37));
        s.block(b);
        lines[0].push_back(b);
    }
    s.start_line();
    s.bits().put_bit(0);
    put_code(s.bits(), "00110011100100");  // 64
    put_code(s.bits(), "1");               // + 1
    put_code(s.bits(), "11");              // the line above, dx 0
    lines[1].assign(lines[0].begin(), lines[0].begin() + 65);
    s.bits().put_bit(0);
    put_code(s.bits(), "00101");  // 5
    put_code(s.bits(), "011");    // the line above, dx 1
    // At j = 65..69 it reads blocks 66..70 of line 0; 70 is outside the line: 0.
    for (uint32_t k = 0; k < 5; k++) lines[1].push_back(66 + k < blocks ? lines[0][66 + k] : 0);
    expect_decodes(make_fields(width, 4), s.finish(), pixels_of(lines, width, 4));
}

TEST_F(g_pic, a_run_stops_at_the_end_of_its_line_and_sources_outside_read_zero) {
    const uint16_t a = 0x1234, b = 0x5678, c = 0x9ABC, d = 0xDEF1;
    g_stream s(8);
    s.start_line();
    for (uint16_t v : {a, b, c, d}) s.block(v);
    s.start_line();
    s.copy(2, 1);  // the line above, dx 1: b, c
    s.copy(40, 6); // the line above, dx 2, at j = 2, 3: blocks 4 and 5, outside: 0; the rest of the run is dropped
    s.start_line();
    s.copy(4, 9);  // two lines above, dx 0: a, b, c, d (a run that had not stopped would land here)
    s.start_line();
    s.copy(3, 2);  // this line, dx -1, at j = 0: outside, 0, then repeats it
    s.block(0x0F0F);
    expect_decodes(make_fields(8, 8), s.finish(),
                   pixels_of({{a, b, c, d}, {b, c, 0, 0}, {a, b, c, d}, {0, 0, 0, 0x0F0F}}, 8, 8));
}

TEST_F(g_pic, every_copy_source_reads_its_line_and_offset) {
    // Four lines of 64 blocks, each block distinct; line 4 copies one block from each source at a position
    // where every source lies inside the line.
    const uint32_t blocks = 64, width = 2 * blocks;
    g_stream s(width);
    std::vector<std::vector<uint16_t>> lines(4);
    for (uint32_t i = 0; i < 3; i++) {
        s.start_line();
        for (uint32_t j = 0; j < blocks; j++) {
            const uint16_t v = (uint16_t)((i * 97 + j * 13) * 0x0101 ^ (j << 12));
            s.block(v);
            lines[i].push_back(v);
        }
    }
    static const int line_of[27] = {1, 1, 0, 1, 0, 0, 1, 1, 1, 2, 2, 2, 0, 1, 1, 2, 2, 2, 2, 2, 1, 0, 2, 1, 2, 1, 2};
    static const int dx_of[27] = {0, 1, -1, -1, -4, -2, 2, -2, 4, 0, 1, -1, -8, -4, 8, -2, 2, -4, 4, 8, -8, -16,
                                  -8, 16, 16, -16, -16};
    s.start_line();
    for (uint32_t j = 0; j < 16; j++) {
        s.block((uint16_t)(0x4321 + j));
        lines[3].push_back((uint16_t)(0x4321 + j));
    }
    for (int src = 0; src < 27; src++) {
        s.copy(1, src);
        const uint32_t j = 16 + (uint32_t)src;
        const std::vector<uint16_t>& from = line_of[src] == 0 ? lines[3] : lines[3 - line_of[src]];
        lines[3].push_back(from[j + dx_of[src]]);
    }
    while (lines[3].size() < blocks) {
        s.block(0);
        lines[3].push_back(0);
    }
    expect_decodes(make_fields(width, 8), s.finish(), pixels_of(lines, width, 8));
}

TEST_F(g_pic, header_rules) {
    const bytes stream = g_encode(bytes(12 * 10, 0), 12, 10);
    struct {
        const char* name;
        void (*change)(g_fields& f);
        bool ok;
    } cases[] = {
        {"valid: first word (12 / 8) x 10 = 10", [](g_fields&) {}, true},
        {"first word 15", [](g_fields& f) { f.blocks = 15; }, false},
        {"magic 0x1A48", [](g_fields& f) { f.magic = 0x1A48; }, false},
        {"palette level 0x10", [](g_fields& f) { f.stored[47] = 0x10; }, false},
        {"palette level 15", [](g_fields& f) { f.stored[47] = 15; }, true},
        {"x 640", [](g_fields& f) { f.x = 640; }, false},
        {"x + width 641", [](g_fields& f) { f.x = 629; }, false},
        {"x + width 640", [](g_fields& f) { f.x = 628; }, true},
        {"y 400", [](g_fields& f) { f.y = 400; }, false},
        {"y + height 401", [](g_fields& f) { f.y = 391; }, false},
        {"width 0", [](g_fields& f) { f.width = 0; }, false},
        {"width 641", [](g_fields& f) { f.width = 641; }, false},
        {"height 0", [](g_fields& f) { f.height = 0; }, false},
        {"height 401", [](g_fields& f) { f.height = 401; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_fields f = make_fields(12, 10);
        c.change(f);
        const bytes file = g_file(f, stream);
        EXPECT_EQ(p.is_supported(file), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(file, &pic), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
    }
    // 64 bytes: a header without a stream.
    EXPECT_EQ(p.is_supported(g_file(make_fields(12, 10), {})), ERR_NOT_SUPPORTED);
    EXPECT_EQ(p.is_supported(g_file(make_fields(12, 10), {0})), ERR_OK);
}

TEST_F(g_pic, a_stream_that_ends_early_reads_zero_bits) {
    // Zero bits are runs of 2 from the line above (source 00000 is this line, dx -4: 0 at the start).
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(g_file(make_fields(16, 4), {0}), &pic), ERR_OK);
    expect_picture(pic, g_expected(make_fields(16, 4), bytes(64, 0)));
}

TEST_F(g_pic, damaged_files_give_a_code_or_a_picture) {
    const bytes pixels = pattern_indices(20, 8, 16, 5);
    sweep_damaged_inputs(p, g_file(make_fields(20, 8), g_encode(pixels, 20, 8)), {.allowed = {ERR_NOT_SUPPORTED}, .step = 2});
}

}  // namespace
