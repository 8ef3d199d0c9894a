// agg-pic and agf-pic through the host: whole pictures in each format and version, every command of the cell
// language, the history as a ring and as a move-to-front list, the header rules, and the mended edges (an
// empty argument area, arguments past it, a repeat count too large for the picture).
#include "cells_writer.h"
#include "picture_harness.h"

namespace {

// The four codings under test: AGG, and AGF with an 8-bit list, a 7-bit list or a ring as its
// history.
const cell_format all_formats[] = {cell_format::agg, cell_format::agf_list8, cell_format::agf_list7,
                                   cell_format::agf_ring};

// These labels are used only in traces. Every format other than the first three, here agf_ring,
// falls to the default.
const char* format_name(cell_format f) {
    switch (f) {
    case cell_format::agg: return "AGG";
    case cell_format::agf_list8: return "AGF 0x100";
    case cell_format::agf_list7: return "AGF 0x101";
    default: return "AGF 0x110";
    }
}

// Each palette entry j holds 4-bit levels: blue j, red 15 - j and green 3j & 15, so all 16 entries
// differ.
planar_fields make_fields(uint32_t units, uint32_t height) {
    planar_fields f;
    f.width_units = units;
    f.height = height;
    for (int j = 0; j < 16; j++) {
        f.levels[j][0] = (uint8_t)j;             // blue
        f.levels[j][1] = (uint8_t)(15 - j);      // red
        f.levels[j][2] = (uint8_t)((j * 3) & 15);  // green
    }
    return f;
}

// Positions and widths are in units of 8 pixels; x_units 75 and width_units 5, for example, give
// left 600 and width 40. Levels scale by 0x11 into RGBQUAD order blue, green, red: entry 5 {5, 10,
// 15} becomes {0x55, 0xFF, 0xAA}.
expected_picture cells_expected(const planar_fields& f, const bytes& pixels) {
    expected_picture e;
    e.left = (int32_t)(8 * f.x_units);
    e.top = (int32_t)f.y;
    e.width = (int32_t)(8 * f.width_units);
    e.height = (int32_t)f.height;
    e.bit_count = 4;
    for (const auto& l : f.levels)
        e.palette.push_back(RGBQUAD{(BYTE)(0x11 * l[0]), (BYTE)(0x11 * l[2]), (BYTE)(0x11 * l[1]), 0});
    e.pixels = pixels;
    return e;
}

class cells : public ::testing::Test {
protected:
    plugin_runner agg{"agg-pic"};
    plugin_runner agf{"agf-pic"};

    // Every AGF coding shares one runner; only AGG uses its own.
    plugin_runner& runner(cell_format f) { return f == cell_format::agg ? agg : agf; }

    // The file must both be recognised and decode. The expected pixels come from the cell list,
    // which pixels_of_cells lays out for the picture's units and rows.
    void expect_cells(cell_format format, const planar_fields& f, const bytes& file, const std::vector<cell>& cells) {
        plugin_runner& p = runner(format);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, cells_expected(f, pixels_of_cells(cells, f.width_units, f.height)));
    }
};

TEST_F(cells, whole_pictures_decode_exactly) {
    for (cell_format format : all_formats) {
        SCOPED_TRACE(format_name(format));
        for (uint32_t height : {1u, 3u, 40u}) {
            SCOPED_TRACE(height);
            planar_fields f = make_fields(5, height);
            f.x_units = 75;
            // Units 75 + 5 reach 80, and y + height reaches 400, so every picture touches the
            // right and bottom limits that the geometry table below accepts and does not pass.
            f.y = 400 - height;
            // Forty columns, the 8 pixels of each of the 5 units.
            bytes pixels = pattern_indices(40, height, 16, height);
            // Flat stretches, so that some cells repeat.
            for (size_t i = 0; i < pixels.size() / 3; i++) pixels[i] = 4;
            cell_code code(format);
            encode_cells(code, cells_of_pixels(pixels, 5, height));
            expect_cells(format, f, code.file(f), cells_of_pixels(pixels, 5, height));
        }
    }
}

const cell A = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
const cell B = {0xF0, 0x0F, 0xAA, 0x55, 0x81, 0x18, 0xC3, 0x3C};

struct command_case {
    const char* name;
    void (*write)(cell_code& code);
    cell result;
};

// After the cells A and B (B current, history: B last, A before it), each command makes `result`.
const command_case command_cases[] = {
    {"3: a whole history cell", [](cell_code& c) { c.command(3); c.ref(1); }, A},
    {"4: bytes of the mask replaced", [](cell_code& c) { c.command(4); c.arg(0x05); c.arg(0xE1); c.arg(0xE2); },
     {0xE1, 0x0F, 0xE2, 0x55, 0x81, 0x18, 0xC3, 0x3C}},
    {"5: bytes of the mask xored", [](cell_code& c) { c.command(5); c.arg(0x81); c.arg(0xFF); },
     {0x0F, 0x0F, 0xAA, 0x55, 0x81, 0x18, 0xC3, 0xC3}},
    {"6: upper row from one cell, lower from another", [](cell_code& c) { c.command(6); c.ref(1); c.ref(0); },
     {0x11, 0x0F, 0x33, 0x55, 0x55, 0x18, 0x77, 0x3C}},
    {"7: high nibbles from one cell, low from another", [](cell_code& c) { c.command(7); c.ref(1); c.ref(0); },
     {0x10, 0x2F, 0x3A, 0x45, 0x51, 0x68, 0x73, 0x8C}},
    {"8: masked bits from a history cell", [](cell_code& c) { c.command(8); c.arg(0x0F); c.ref(1); },
     {0xF1, 0x02, 0xA3, 0x54, 0x85, 0x16, 0xC7, 0x38}},
    {"9: a whole cell by a 5-bit reference", [](cell_code& c) { c.command(9); c.number(5, 1); }, A},
    {"10: rows by 5-bit references", [](cell_code& c) { c.command(10); c.number(5, 0); c.number(5, 1); },
     {0xF0, 0x22, 0xAA, 0x44, 0x81, 0x66, 0xC3, 0x88}},
    {"11: bytes chosen by the mask", [](cell_code& c) { c.command(11); c.arg(0xAA); c.number(6, 1); c.number(6, 0); },
     {0xF0, 0x22, 0xAA, 0x44, 0x81, 0x66, 0xC3, 0x88}},
    {"12: new bytes by the mask, the rest from history",
     [](cell_code& c) { c.command(12); c.ref(1); c.arg(0x03); c.arg(0x99); c.arg(0x98); },
     {0x99, 0x98, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
    {"13: one arithmetic shift right", [](cell_code& c) { c.command(13); c.number(3, 0); },
     {0xF8, 0x07, 0xD5, 0x2A, 0xC0, 0x0C, 0xE1, 0x1E}},
    {"14: two shifts left keeping bit 0", [](cell_code& c) { c.command(14); c.number(3, 1); },
     {0xC0, 0x3F, 0xA8, 0x57, 0x07, 0x60, 0x0F, 0xF0}},
    {"15: masked bytes from history", [](cell_code& c) { c.command(15); c.arg(0xF0); c.ref(1); },
     {0xF0, 0x0F, 0xAA, 0x55, 0x55, 0x66, 0x77, 0x88}},
};

// A unit of 8 rows holds four cells. After A and B comes the command's cell, then command 3 with
// reference 0. Expecting the result twice shows that the command pushed its cell into the history.
TEST_F(cells, every_command_in_every_format) {
    for (cell_format format : all_formats) {
        for (const command_case& c : command_cases) {
            SCOPED_TRACE(std::string(format_name(format)) + ", command " + c.name);
            cell_code code(format);
            code.literal(A);
            code.literal(B);
            c.write(code);
            // The new cell went into the history: the latest cell again.
            code.command(3);
            code.ref(0);
            planar_fields f = make_fields(1, 8);
            expect_cells(format, f, code.file(f), {A, B, c.result, c.result});
        }
    }
}

// 0x81 has both end bits set. One arithmetic right shift (13) copies the top bit: 0xC0. Command 3
// with reference 1 then brings 0x81 back, and one left shift keeping bit 0 (14) gives 0x03. A
// 3-bit count of 0 means one shift, as command 14's case with 1 (two shifts) shows.
TEST_F(cells, shifts_keep_their_end_bit) {
    for (cell_format format : all_formats) {
        SCOPED_TRACE(format_name(format));
        cell_code code(format);
        code.literal(cell{0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81});
        code.command(13);
        code.number(3, 0);
        code.command(3);
        code.ref(1);
        code.command(14);
        code.number(3, 0);
        planar_fields f = make_fields(1, 8);
        const cell x81 = {0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81};
        expect_cells(format, f, code.file(f),
                     {x81, {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0}, x81, {0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03}});
    }
}

TEST_F(cells, repeats_emit_the_cell_without_touching_the_history) {
    for (cell_format format : all_formats) {
        SCOPED_TRACE(format_name(format));
        cell_code code(format);
        code.literal(A);
        code.literal(B);
        code.repeat(2);  // B three more times
        code.command(3);
        code.ref(1);  // still A: the repeats pushed nothing
        // Six rows hold exactly the six cells expected.
        planar_fields f = make_fields(1, 12);
        expect_cells(format, f, code.file(f), {A, B, B, B, B, A});
    }
}

TEST_F(cells, a_repeat_count_beyond_the_picture_stops_at_the_last_cell) {
    for (cell_format format : all_formats) {
        SCOPED_TRACE(format_name(format));
        // After A, repeat(n) adds n + 1 cells. Count 6 fills the eight cells exactly, 7 is one too
        // many, and the last two counts go far past the picture, the last one near 2^32.
        for (uint64_t count : {6ull, 7ull, 1000000ull, (1ull << 32) - 3}) {
            SCOPED_TRACE(count);
            cell_code code(format);
            code.literal(A);
            code.repeat(count);
            planar_fields f = make_fields(2, 8);  // 8 cells
            expect_cells(format, f, code.file(f), std::vector<cell>(8, A));
        }
        // A run of one bits longer than any count: read as the largest count, and still only the picture's cells.
        cell_code code(format);
        code.literal(B);
        code.command(1);
        for (int i = 0; i < 64; i++) code.number(1, 1);
        // Four rows of one unit hold two cells, so B and one repeat already fill the picture.
        planar_fields f = make_fields(1, 4);
        expect_cells(format, f, code.file(f), std::vector<cell>(2, B));
    }
}

TEST_F(cells, command_zero_or_the_end_of_the_bits_ends_the_picture) {
    for (cell_format format : all_formats) {
        SCOPED_TRACE(format_name(format));
        cell_code code(format);
        code.literal(A);
        code.command(0);
        code.literal(B);
        planar_fields f = make_fields(1, 8);
        // The B written after command 0 never shows. The cut stream that ends right after its
        // literal decodes just as well.
        expect_cells(format, f, code.file(f), {A});
        cell_code cut(format);
        cut.literal(B);
        expect_cells(format, f, cut.file(f), {B});
    }
}

TEST_F(cells, the_history_is_a_ring_or_a_move_to_front_list) {
    // X, then a copy of the latest cell (d = 0), then a copy of d = 1. In a ring d = 1 is X again; in a list the
    // first copy only moved X to the front, so d = 1 names cell 0, never written: zeros.
    const cell X = {1, 2, 3, 4, 5, 6, 7, 8};
    for (cell_format format : all_formats) {
        SCOPED_TRACE(format_name(format));
        cell_code code(format);
        code.literal(X);
        code.command(3);
        code.ref(0);
        code.command(3);
        code.ref(1);
        // Then d = 1 once more: the list's second entry is now X again.
        code.command(3);
        code.ref(1);
        // Only the two list codings move to front; AGG and agf_ring keep a ring.
        const bool list = format == cell_format::agf_list8 || format == cell_format::agf_list7;
        planar_fields f = make_fields(1, 8);
        expect_cells(format, f, code.file(f), {X, X, list ? cell{} : X, X});
    }
}

TEST_F(cells, references_reach_as_far_as_their_width) {
    // 200 different cells in a column of 400 rows, then a copy of the cell the largest reference names: 129
    // back with 8 bits (any history), 127 back with the 7 bits of version 0x101.
    for (cell_format format : all_formats) {
        SCOPED_TRACE(format_name(format));
        const uint32_t back = format == cell_format::agf_list7 ? 127 : 129;
        cell_code code(format);
        std::vector<cell> want;
        for (int n = 0; n < 200; n++) {
            // Bytes 0, 1 and 7 follow n, so all 200 cells differ and a copy names exactly one of
            // them.
            const cell c = {(uint8_t)n, (uint8_t)(n >> 1), 1, 2, 3, 4, 5, (uint8_t)~n};
            code.literal(c);
            want.push_back(c);
        }
        code.command(3);
        code.ref(back);
        // Reference 0 is the latest cell, index 199, so reference back names index 199 - back: 70
        // for 129 and 72 for 127.
        want.push_back(want[199 - back]);
        // Two units of 400 rows hold 400 cells, room for the 201 written.
        planar_fields f = make_fields(2, 400);
        expect_cells(format, f, code.file(f), want);
    }
}

TEST_F(cells, agg_arguments_past_their_area_read_zero) {
    cell_code code(cell_format::agg);
    // Only three argument bytes are in the area, and the cell's other five come out as zero.
    code.command(2);
    for (uint8_t b : {1, 2, 3}) code.arg(b);
    planar_fields f = make_fields(1, 2);
    expect_cells(cell_format::agg, f, code.file(f), {cell{1, 2, 3, 0, 0, 0, 0, 0}});
}

TEST_F(cells, agg_bit_stream_at_157_has_no_arguments) {
    // B = 157: the bit stream starts inside the header's unexamined bytes, whose byte 157 is 0x44: command 4
    // (low nibble first), then mask 0 from the empty area, and a zero command.
    cell_code code(cell_format::agg);
    planar_fields f = make_fields(1, 2);
    bytes file = code.file(f, 157);
    // A byte after the header lets offset 157 lie below the end of the file.
    file.push_back(0);
    ASSERT_EQ(file[157], 0x44);
    expect_cells(cell_format::agg, f, file, {cell{}});
    bytes at156 = file;
    // The offset byte at 138 set to 156 is refused, while 157 above is accepted.
    at156[138] = 156;
    EXPECT_EQ(agg.is_supported(at156), ERR_NOT_SUPPORTED);
}

struct rule_case {
    const char* name;
    void (*change)(bytes& file, cell_format format);
    bool agg_ok, agf_ok;
};

// Bytes 40 and 79 are palette bytes: 0x0F, the largest 4-bit level, passes, while 0x10 and 0x80
// are refused. The version changes at byte 80 touch only AGF files, so AGG stays valid in those
// rows.
const rule_case rule_cases[] = {
    {"valid", [](bytes&, cell_format) {}, true, true},
    {"signature", [](bytes& b, cell_format) { b[3] ^= 0x20; }, false, false},
    {"no 0x1A", [](bytes& b, cell_format) { b[31] = 0; }, false, false},
    {"palette byte 0x10", [](bytes& b, cell_format) { b[40] = 0x10; }, false, false},
    {"palette byte 0x80", [](bytes& b, cell_format) { b[79] = 0x80; }, false, false},
    {"palette byte 0x0F", [](bytes& b, cell_format) { b[79] = 0x0F; }, true, true},
    {"AGF version 0x111", [](bytes& b, cell_format f) { if (f != cell_format::agg) b[80] = 0x11; }, true, false},
    {"AGF version 0x100 is fine", [](bytes& b, cell_format f) { if (f != cell_format::agg) b[80] = 0x00; }, true, true},
};

TEST_F(cells, header_rules) {
    // Header rules are checked for AGG and for one AGF coding, the ring.
    for (cell_format format : {cell_format::agg, cell_format::agf_ring}) {
        for (const rule_case& c : rule_cases) {
            SCOPED_TRACE(std::string(format_name(format)) + ": " + c.name);
            cell_code code(format);
            code.literal(A);
            planar_fields f = make_fields(1, 2);
            bytes file = code.file(f);
            c.change(file, format);
            const bool ok = format == cell_format::agg ? c.agg_ok : c.agf_ok;
            EXPECT_EQ(runner(format).is_supported(file), ok ? ERR_OK : ERR_NOT_SUPPORTED);
        }
        struct {
            uint32_t x, y, units, height;
            bool ok;
        } geometry[] = {{79, 0, 1, 1, true},  {80, 0, 1, 1, false}, {0, 399, 1, 1, true}, {0, 400, 1, 1, false},
                        {0, 0, 80, 400, true}, {0, 0, 81, 1, false}, {0, 0, 0, 1, false}, {0, 0, 1, 0, false},
                        {0, 0, 1, 401, false}, {70, 0, 11, 1, false}, {0, 300, 1, 101, false}};
        for (const auto& g : geometry) {
            SCOPED_TRACE(std::to_string(g.x) + "," + std::to_string(g.y) + " " + std::to_string(g.units) + "x" +
                         std::to_string(g.height));
            planar_fields f = make_fields(g.units, g.height);
            f.x_units = g.x;
            f.y = g.y;
            cell_code code(format);
            code.literal(A);
            EXPECT_EQ(runner(format).is_supported(code.file(f)), g.ok ? ERR_OK : ERR_NOT_SUPPORTED);
        }
    }
    // AGG: the bit stream offset must lie below the end of the file.
    cell_code code(cell_format::agg);
    code.literal(A);
    planar_fields f = make_fields(1, 2);
    bytes file = code.file(f);
    // The offset, stored little-endian at 138, is set equal to the file size and refused. One more
    // byte makes it size - 1, which is accepted.
    file[138] = (uint8_t)file.size();
    file[139] = (uint8_t)(file.size() >> 8);
    EXPECT_EQ(agg.is_supported(file), ERR_NOT_SUPPORTED);
    file.push_back(0);
    EXPECT_EQ(agg.is_supported(file), ERR_OK);
    // A 156-byte AGG prefix and 154 zero bytes for AGF are both refused as too short.
    EXPECT_EQ(agg.is_supported(bytes(file.begin(), file.begin() + 156)), ERR_NOT_SUPPORTED);
    EXPECT_EQ(agf.is_supported(bytes(154, 0)), ERR_NOT_SUPPORTED);
}

TEST_F(cells, cancelling_stops_the_decode) {
    // Both a ring history (AGG) and a list (agf_list8) must return ERR_CANCELLED once the recorder
    // made with 10 stops the decode of the 10-unit, 40-row picture.
    for (cell_format format : {cell_format::agg, cell_format::agf_list8}) {
        const bytes pixels = pattern_indices(80, 40, 16);
        cell_code code(format);
        encode_cells(code, cells_of_pixels(pixels, 10, 40));
        progress_recorder host(10);
        vmx::picture pic;
        EXPECT_EQ(runner(format).get_picture(code.file(make_fields(10, 40)), &pic, test_host().cb()), ERR_CANCELLED);
    }
}

TEST_F(cells, damaged_files_give_a_code_or_a_picture) {
    for (cell_format format : all_formats) {
        SCOPED_TRACE(format_name(format));
        const bytes pixels = pattern_indices(24, 9, 16, 7);
        cell_code code(format);
        // The stream opens with every command case and only then the picture's cells, so damage
        // lands in each command's arguments and references; only ERR_NOT_SUPPORTED or a picture is
        // accepted.
        for (const command_case& c : command_cases) c.write(code);
        encode_cells(code, cells_of_pixels(pixels, 3, 9));
        sweep_damaged_inputs(runner(format), code.file(make_fields(3, 9)), {.allowed = {ERR_NOT_SUPPORTED}, .step = 3});
    }
}

}  // namespace
