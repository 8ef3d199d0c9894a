// gp4-pic through the host: the three header placements, the header and column rules, every copy source
// (outside the picture too), the move-to-front tables across columns, and the column that runs into the row
// padding.
#include <cstring>

#include "gp4_writer.h"
#include "picture_harness.h"

namespace {

gp4_fields make_fields(uint32_t width, uint32_t height) {
    gp4_fields f;
    f.width = width;
    f.height = height;
    for (unsigned j = 0; j < 16; j++) f.palette[j] = gp4_palette_word(j, 15 - j, (j * 7) & 15);
    return f;
}

std::vector<RGBQUAD> gp4_palette(const gp4_fields& f) {
    std::vector<RGBQUAD> out;
    for (uint16_t w : f.palette)
        out.push_back(RGBQUAD{(BYTE)((w >> 2 & 15) * 17), (BYTE)((w >> 12 & 15) * 17), (BYTE)((w >> 7 & 15) * 17), 0});
    return out;
}

// Pixels for a width that is a multiple of 4.
expected_picture gp4_expected(const gp4_fields& f, const bytes& pixels) {
    expected_picture e;
    e.left = (int32_t)f.x;
    e.top = (int32_t)f.y;
    e.width = (int32_t)f.width;
    e.height = (int32_t)f.height;
    e.bit_count = 4;
    e.palette = gp4_palette(f);
    e.pixels = pixels;
    return e;
}

bytes decoded_pixels(const vmx::picture& pic) {
    const BITMAPINFOHEADER& h = pic.info()->header;
    const uint32_t stride = (((uint32_t)h.biWidth + 1) / 2 + 3) & ~3u;
    bytes out;
    for (int32_t y = 0; y < h.biHeight; y++) {
        const BYTE* row = pic.bits() + (size_t)(h.biHeight - 1 - y) * stride;
        for (int32_t x = 0; x < h.biWidth; x++) out.push_back((uint8_t)(row[x / 2] >> ((x & 1) ? 0 : 4) & 15));
    }
    return out;
}

class gp4 : public ::testing::Test {
protected:
    plugin_runner p{"gp4-pic"};

    void expect_decodes(const bytes& file, const gp4_fields& f, const bytes& pixels) {
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, gp4_expected(f, pixels));
    }
    void expect_refused(const bytes& file) { ::expect_refused(p, file); }
};

TEST_F(gp4, answers_not_supported_for_a_file_it_cannot_open) {
    EXPECT_EQ(p.is_supported({}), ERR_NOT_SUPPORTED);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture({}, &pic), ERR_OPEN);
}

TEST_F(gp4, each_placement_of_the_header_decodes_the_same_picture) {
    gp4_fields f = make_fields(24, 30);
    f.x = 600;
    f.y = 12;
    const bytes pixels = pattern_indices(24, 30, 16, 5);
    const bytes stream = gp4_encode(pixels, 24, 30);
    struct placement {
        const char* name;
        bytes file;
    } placements[] = {
        {"at the start", gp4_file(f, stream)},
        {"behind MIG98-Ver", gp4_signature_file("MIG98-Ver1.00", f, stream)},
        {"behind Kivolaru", gp4_signature_file("Kivolaru", f, stream)},
        {"at a stored offset", gp4_offset_file(300, f, stream)},
        {"at a stored offset of 16", gp4_offset_file(16, f, stream)},
    };
    for (const placement& c : placements) {
        SCOPED_TRACE(c.name);
        expect_decodes(c.file, f, pixels);
    }
}

TEST_F(gp4, a_signature_whose_block_fails_is_still_tried_at_the_stored_offset) {
    gp4_fields f = make_fields(8, 3);
    const bytes pixels = pattern_indices(8, 3, 16);
    const bytes stream = gp4_encode(pixels, 8, 3);
    // The file starts "MIG98-Ver" and has junk at 16; read as a stored offset, its first two bytes "MI" put the
    // header at 0x494D.
    bytes file = gp4_offset_file(0x494D, f, stream);
    memcpy(file.data(), "MIG98-Ver", 9);
    for (size_t i = 9; i < 56; i++) file[i] = 0xEE;
    expect_decodes(file, f, pixels);
    // Without the stored offset's picture the file is refused: the signature alone does not make it GP4.
    file.resize(0x494D);
    expect_refused(file);
}

struct rule_case {
    const char* name;
    uint32_t x, y, width, height;
    size_t extra_bytes;  // appended to the data (the bit stream ignores them)
    bool ok;
};

const rule_case rule_cases[] = {
    {"smallest", 0, 0, 4, 1, 0, true},
    {"width 3", 0, 0, 3, 1, 1, false},
    {"width 640", 0, 0, 640, 1, 0, true},
    {"width 641", 0, 0, 641, 1, 0, false},
    {"x 600 width 40", 600, 0, 40, 1, 0, true},
    {"x 600 width 41", 600, 0, 41, 1, 0, false},
    {"x 640", 640, 0, 4, 1, 0, false},
    {"y 399 height 1", 0, 399, 4, 1, 0, true},
    {"y 399 height 2", 0, 399, 4, 2, 0, false},
    {"y 400", 0, 400, 4, 1, 0, false},
    {"height 400", 0, 0, 4, 400, 0, true},
    {"height 401", 0, 0, 4, 401, 0, false},
    {"data of 128000 bytes", 0, 0, 4, 1, 128000 - 41, true},
    {"data of 128001 bytes", 0, 0, 4, 1, 128001 - 41, false},
};

TEST_F(gp4, header_rules) {
    for (const rule_case& c : rule_cases) {
        SCOPED_TRACE(c.name);
        gp4_fields f = make_fields(c.width, c.height);
        f.x = c.x;
        f.y = c.y;
        const uint32_t padded = (c.width + 3) / 4 * 4;
        bytes stream = gp4_encode(bytes((size_t)padded * c.height, 3), c.width, c.height);
        stream.insert(stream.end(), c.extra_bytes, 0);
        EXPECT_EQ(p.is_supported(gp4_file(f, stream)), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
    }
}

TEST_F(gp4, forty_bytes_from_the_header_are_too_few) {
    // Height 1 of width 4 as one literal of four zero nibbles: 5 bits, one byte of data.
    gp4_fields f = make_fields(4, 1);
    const bytes stream = gp4_encode(bytes(4, 0), 4, 1);
    ASSERT_EQ(stream.size(), 1u);
    expect_decodes(gp4_file(f, stream), f, bytes(4, 0));
    expect_refused(gp4_file(f, {}));
}

TEST_F(gp4, columns_must_add_up_to_the_height_exactly) {
    gp4_fields f = make_fields(8, 4);
    auto two_columns = [](uint32_t second_copy) {
        gp4_stream s;
        for (int column = 0; column < 2; column++) {
            s.start_column();
            s.literal(1, 2, 3, 4);
            s.literal(5, 6, 7, 8);
            s.copy_up(2, column == 0 ? 2 : second_copy);
        }
        return s.finish();
    };
    const bytes row1 = {1, 2, 3, 4, 1, 2, 3, 4}, row2 = {5, 6, 7, 8, 5, 6, 7, 8};
    bytes pixels = row1;
    for (const bytes* r : {&row2, &row1, &row2}) pixels.insert(pixels.end(), r->begin(), r->end());
    expect_decodes(gp4_file(f, two_columns(2)), f, pixels);
    expect_refused(gp4_file(f, two_columns(3)));  // height + 1 rows

    // A stream that ends before its last column is done.
    gp4_stream s;
    s.start_column();
    s.literal(1, 1, 1, 1);
    bytes cut = s.finish();
    expect_refused(gp4_file(make_fields(4, 400), cut));
}

TEST_F(gp4, a_literal_nibble_code_of_sixteen_ones_is_refused) {
    gp4_fields f = make_fields(4, 1);
    for (int ones : {15, 16, 17}) {
        SCOPED_TRACE(ones);
        bit_writer w = writer_for_bitstream();
        w.put_bit(0);
        for (int i = 0; i < ones; i++) w.put_bit(1);
        w.put_bit(0);
        for (int i = 0; i < 3; i++) w.put_bit(0);
        bytes file = gp4_file(f, w.finish());
        if (ones == 15) {
            // Entry 15 of table 16 is colour 15, which leads table 15, whose entry 0 is 15.
            expect_decodes(file, f, {15, 15, 15, 15});
        } else {
            expect_refused(file);
        }
    }
}

TEST_F(gp4, the_tables_carry_over_from_column_to_column_but_the_context_does_not) {
    gp4_fields f = make_fields(8, 1);
    bit_writer w = writer_for_bitstream();
    // Column 0: table 16 entry 5 (colour 5), then table 5 entry 0 three times (5, 5, 5).
    w.put_bit(0);
    for (int i = 0; i < 5; i++) w.put_bit(1);
    w.put_bit(0);
    for (int i = 0; i < 3; i++) w.put_bit(0);
    // Column 1: table 16 entry 0 is now 5; then table 5 entry 1 is 6 (table 5 was never reordered: 5 led it),
    // then table 6 entry 0 (6), then table 6 entry 2 (8).
    w.put_bit(0);
    w.put_bit(0);
    w.put_bits(2, 2);
    w.put_bit(0);
    w.put_bits(3, 6);
    expect_decodes(gp4_file(f, w.finish()), f, {5, 5, 5, 5, 5, 6, 6, 8});
}

TEST_F(gp4, copy_sources_of_every_kind) {
    // Three columns of 24 rows. Column 0 is literal rows r, r+1, r+2, r+3 (mod 16); column 1 copies from it;
    // column 2 copies from both.
    const uint32_t height = 24;
    gp4_fields f = make_fields(12, height);
    bytes pixels((size_t)12 * height, 0);
    auto set = [&](uint32_t column, uint32_t row, const uint8_t* p4) { memcpy(&pixels[row * 12 + 4 * column], p4, 4); };
    auto get = [&](uint32_t column, uint32_t row) { return &pixels[row * 12 + 4 * column]; };
    const uint8_t zero[4] = {0, 0, 0, 0};

    gp4_stream s;
    s.start_column();
    for (uint32_t r = 0; r < height; r++) {
        const uint8_t p4[4] = {(uint8_t)(r & 15), (uint8_t)((r + 1) & 15), (uint8_t)((r + 2) & 15), (uint8_t)((r + 3) & 15)};
        s.literal(p4[0], p4[1], p4[2], p4[3]);
        set(0, r, p4);
    }
    // Column 1: one column left from 8 rows up (above the top: zeros), then from 7 rows down, then the rows
    // above in the same column for each of the eight distances, then from below the bottom row (zeros).
    s.start_column();
    uint32_t row = 0;
    s.copy_left(-8, 3);
    for (; row < 3; row++) set(1, row, zero);
    s.copy_left(7, 4);
    for (uint32_t end = row + 4; row < end; row++) set(1, row, get(0, row + 7));
    const uint32_t ups[] = {1, 2, 3, 4, 5, 6, 8};
    for (uint32_t up : ups) {
        s.copy_up(up, 2);
        for (uint32_t end = row + 2; row < end; row++) set(1, row, get(1, row - up));
    }
    s.copy_up(16, 2);  // rows 21, 22 from 5 and 6
    for (uint32_t end = row + 2; row < end; row++) set(1, row, get(1, row - 16));
    ASSERT_EQ(row, 23u);
    // The last row: a literal; then nothing below. (A copy from below the bottom is in column 2.)
    s.literal(9, 9, 9, 9);
    const uint8_t nines[4] = {9, 9, 9, 9};
    set(1, row++, nines);

    // Column 2: two columns left (column 0), three columns left (left of the first: zeros), one column left
    // from 7 rows down reaching below the bottom (zeros there), and a long copy of the column's own rows.
    s.start_column();
    row = 0;
    s.copy_far(2, 0, 5);
    for (; row < 5; row++) set(2, row, get(0, row));
    s.copy_far(3, 0, 2);
    for (uint32_t end = row + 2; row < end; row++) set(2, row, zero);
    s.copy_left(7, 2);  // rows 7, 8 from column 1's rows 14, 15
    for (uint32_t end = row + 2; row < end; row++) set(2, row, get(1, row + 7));
    s.copy_up(1, 9);  // rows 9..17 repeat row 8
    for (uint32_t end = row + 9; row < end; row++) set(2, row, get(2, 8));
    s.copy_left(7, 6);  // rows 18..23 from column 1's rows 25..30, all below the bottom: zeros
    for (uint32_t end = row + 6; row < end; row++) set(2, row, zero);
    expect_decodes(gp4_file(f, s.finish()), f, pixels);
}

TEST_F(gp4, long_copies_use_the_ten_bit_lengths) {
    gp4_fields f = make_fields(4, 400);
    for (uint32_t length : {78u, 79u, 399u}) {
        SCOPED_TRACE(length);
        gp4_stream s;
        s.start_column();
        for (uint32_t r = 0; r < 400 - length; r++) s.literal(1, 2, 3, (uint8_t)(r & 15));
        s.copy_up(1, length);
        bytes pixels;
        for (uint32_t r = 0; r < 400; r++) {
            const uint32_t from = r < 400 - length ? r : 400 - length - 1;
            pixels.insert(pixels.end(), {1, 2, 3, (uint8_t)(from & 15)});
        }
        expect_decodes(gp4_file(f, s.finish()), f, pixels);
    }
}

TEST_F(gp4, a_last_column_narrower_than_four_pixels_runs_into_the_row_padding) {
    gp4_fields f = make_fields(5, 2);
    gp4_stream s;
    s.start_column();
    s.literal(1, 2, 3, 4);
    s.literal(5, 6, 7, 8);
    s.start_column();
    s.literal(9, 10, 11, 12);
    s.literal(13, 14, 15, 1);
    vmx::picture pic;
    const bytes file = gp4_file(f, s.finish());
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    EXPECT_EQ(pic.info()->header.biWidth, 5);
    // Stride 4: the whole second column lands in bytes 2 and 3 of each row, bottom row first.
    const bytes want = {0x56, 0x78, 0xDE, 0xF1, 0x12, 0x34, 0x9A, 0xBC};
    EXPECT_EQ(bytes(pic.bits(), pic.bits() + 8), want);
    EXPECT_EQ(decoded_pixels(pic), (bytes{1, 2, 3, 4, 9, 5, 6, 7, 8, 13}));
}

TEST_F(gp4, cancelling_stops_the_decode) {
    gp4_fields f = make_fields(64, 8);
    const bytes pixels = pattern_indices(64, 8, 16);
    const bytes file = gp4_file(f, gp4_encode(pixels, 64, 8));
    progress_recorder host(4);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(file, &pic, test_host().cb()), ERR_CANCELLED);
}

TEST_F(gp4, damaged_files_give_a_code_or_a_picture) {
    gp4_fields f = make_fields(20, 9);
    const bytes pixels = pattern_indices(20, 9, 16, 3);
    sweep_damaged_inputs(p, gp4_file(f, gp4_encode(pixels, 20, 9)), {.allowed = {ERR_NOT_SUPPORTED}});
    sweep_damaged_inputs(p, gp4_offset_file(100, f, gp4_encode(pixels, 20, 9)), {.allowed = {ERR_NOT_SUPPORTED}, .step = 3});
}

}  // namespace
