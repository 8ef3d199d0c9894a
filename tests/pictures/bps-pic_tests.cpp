// bps-pic through the host: BPS columns (literal bytes through the tables whose context runs on across columns,
// copies from the ring of eight slots running on into later slots and back before a slot, copies running on
// into later columns and past the last), GP4 pictures behind "gps", the header and stream rules.
#include "bps_writer.h"
#include "gp4_writer.h"
#include "picture_harness.h"

namespace {

bps_fields make_fields(uint32_t width, uint32_t height) {
    bps_fields f;
    f.x2 = width - 1;
    f.y2 = height - 1;
    for (unsigned j = 0; j < 16; j++) f.palette[j] = (uint16_t)(j << 8 | (15 - j) << 4 | (j * 5 & 15));
    return f;
}

expected_picture bps_expected(const bps_fields& f, const bytes& pixels) {
    expected_picture e;
    e.left = (int32_t)f.x1;
    e.top = (int32_t)f.y1;
    e.width = (int32_t)(f.x2 - f.x1 + 1);
    e.height = (int32_t)(f.y2 - f.y1 + 1);
    e.bit_count = 4;
    for (uint16_t w : f.palette)
        e.palette.push_back(RGBQUAD{(BYTE)((w & 15) * 17), (BYTE)((w >> 4 & 15) * 17), (BYTE)((w >> 8 & 15) * 17), 0});
    e.pixels = pixels;
    return e;
}

// Pixels (top row first) of columns given as bytes, column after column.
bytes pixels_of_columns(const std::vector<bytes>& columns, uint32_t height) {
    const uint32_t width = 2 * (uint32_t)columns.size();
    bytes out((size_t)width * height);
    for (size_t i = 0; i < columns.size(); i++)
        for (uint32_t y = 0; y < height; y++) {
            out[(size_t)y * width + 2 * i] = columns[i][y] >> 4;
            out[(size_t)y * width + 2 * i + 1] = columns[i][y] & 15;
        }
    return out;
}

class bps : public ::testing::Test {
protected:
    plugin_runner p{"bps-pic"};

    void expect_decodes(const bps_fields& f, const bytes& stream, const bytes& pixels) {
        const bytes file = bps_file(f, stream);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, bps_expected(f, pixels));
    }
};

TEST_F(bps, pictures_decode_exactly) {
    struct {
        uint32_t x1, y1, width, height;
    } cases[] = {{0, 0, 2, 1}, {5, 7, 16, 10}, {100, 100, 64, 100}, {0, 0, 640, 3}, {638, 0, 2, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        bps_fields f = make_fields(c.width, c.height);
        f.x1 = c.x1;
        f.y1 = c.y1;
        f.x2 = c.x1 + c.width - 1;
        f.y2 = c.y1 + c.height - 1;
        bytes pixels = pattern_indices(c.width, c.height, 16, c.height);
        for (uint32_t y = 0; y < c.height / 2; y++)  // rows that repeat the column to the left
            for (uint32_t x = 0; x < c.width; x++) pixels[(size_t)y * c.width + x] = (uint8_t)(y % 3 + (x & 1));
        expect_decodes(f, bps_encode(pixels, c.width, c.height), pixels);
    }
}

TEST_F(bps, the_table_context_runs_on_into_the_next_column) {
    bit_writer w = writer_for_bitstream();
    put_code(w, "1" "0001" "001");  // table 16 entry 3 = 3; then table 3 (3, 4, 5, ...) entry 2 = 5
    put_code(w, "1" "1" "1");       // column 1: table 5 entry 0 = 5, twice (table 16 would give 3 first)
    expect_decodes(make_fields(4, 1), w.finish(), {3, 5, 5, 5});
}

TEST_F(bps, copies_from_the_ring_of_slots) {
    // Height 4. Columns 0..7 literal: column c row y holds c * 16 + y.
    const uint32_t height = 4;
    bps_stream s(height);
    std::vector<bytes> columns;
    for (uint8_t c = 0; c < 8; c++) {
        columns.push_back({});
        for (uint8_t y = 0; y < height; y++) {
            s.literal((uint8_t)(c * 16 + y));
            columns.back().push_back((uint8_t)(c * 16 + y));
        }
    }
    // Column 8 (slot 0): a literal, then rows 1 and 2 from 5 rows up in its own slot: before slot 0, 0.
    s.literal(0x80);
    s.copy(0, -5, 2);
    s.literal(0x83);
    columns.push_back({0x80, 0, 0, 0x83});
    // Column 9 (slot 1): two back (slot 7) from row 3, running on into slot 0 (column 8); then from 3 rows up in
    // its own slot, which is the bottom row of slot 0, running on into the row this column just stored.
    s.copy(2, 3, 2);
    s.copy(0, -3, 2);
    columns.push_back({0x73, 0x80, 0x83, 0x73});
    // Column 10 (slot 2): one back from row 2, running on past slot 1's bottom into slot 2's old rows (column 2's),
    // gathered before this copy stores anything.
    s.copy(1, 2, 4);
    columns.push_back({0x83, 0x73, 0x20, 0x21});
    expect_decodes(make_fields(22, height), s.finish(), pixels_of_columns(columns, height));
}

TEST_F(bps, a_copy_runs_on_into_the_next_columns_and_stops_after_the_last) {
    const uint32_t height = 100;
    bps_stream s(height);
    std::vector<bytes> columns(4, bytes(height, 0));
    for (uint32_t y = 0; y < height; y++) {
        s.literal((uint8_t)(y * 3));
        columns[0][y] = (uint8_t)(y * 3);
    }
    // 206 from column 0's top: column 0 again into column 1, then slot 1 and 2 as they were before the copy
    // (zeros) into column 2 and the first 6 rows of column 3.
    s.copy(1, 0, 206);
    columns[1] = columns[0];
    for (uint32_t y = 6; y < height - 2; y++) {
        s.literal(0x5A);
        columns[3][y] = 0x5A;
    }
    // Two rows left in column 3, the last: a copy of 150 from column 1's row 90 completes it, the rest is dropped.
    s.copy(2, -8, 150);
    columns[3][98] = columns[0][90];
    columns[3][99] = columns[0][91];
    expect_decodes(make_fields(8, height), s.finish(), pixels_of_columns(columns, height));
}

TEST_F(bps, gps_files_hold_a_gp4_picture_at_their_start) {
    gp4_fields f;
    f.x = 10;
    f.y = 20;
    f.width = 12;
    f.height = 5;
    for (unsigned j = 0; j < 16; j++) f.palette[j] = gp4_palette_word(j, 15 - j, (j * 7) & 15);
    const bytes pixels = pattern_indices(12, 5, 16, 9);
    const bytes stream = gp4_encode(pixels, 12, 5);
    const bytes file = gps_file(gp4_file(f, stream));
    EXPECT_EQ(p.is_supported(file), ERR_OK);
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    expected_picture e;
    e.left = 10;
    e.top = 20;
    e.width = 12;
    e.height = 5;
    e.bit_count = 4;
    for (uint16_t w : f.palette)
        e.palette.push_back(RGBQUAD{(BYTE)((w >> 2 & 15) * 17), (BYTE)((w >> 12 & 15) * 17), (BYTE)((w >> 7 & 15) * 17), 0});
    e.pixels = pixels;
    expect_picture(pic, e);
    // Only the start placement counts.
    EXPECT_EQ(p.is_supported(gps_file(gp4_signature_file("MIG98-Ver", f, stream))), ERR_NOT_SUPPORTED);
    EXPECT_EQ(p.is_supported(gps_file(gp4_offset_file(8, f, stream))), ERR_NOT_SUPPORTED);
}

TEST_F(bps, header_and_stream_rules) {
    bps_stream one(1);
    one.literal(0x12);
    const bytes stream = one.finish();
    bit_writer sixteen = writer_for_bitstream();
    sixteen.put_bit(1);
    sixteen.put_bits(16, 0);
    sixteen.put_bits(8, 0x80);
    bit_writer fifteen = writer_for_bitstream();
    fifteen.put_bit(1);
    fifteen.put_bits(15, 0);  // entry 15 of table 16: 15, with its 1 bit
    fifteen.put_bit(1);
    fifteen.put_bit(1);
    struct {
        const char* name;
        void (*change)(bps_fields& f);
        bytes stream;
        bool ok;
    } cases[] = {
        {"valid, width 2", [](bps_fields&) {}, stream, true},
        {"signature BPs", [](bps_fields& f) { f.signature = "BPs"; }, stream, false},
        {"x1 640", [](bps_fields& f) { f.x1 = 640; f.x2 = 641; }, stream, false},
        {"x2 640", [](bps_fields& f) { f.x1 = 639; f.x2 = 640; }, stream, false},
        {"x2 639", [](bps_fields& f) { f.x1 = 638; f.x2 = 639; }, stream, true},
        {"width 1", [](bps_fields& f) { f.x2 = 0; }, stream, false},
        {"width 3", [](bps_fields& f) { f.x2 = 2; }, stream, false},
        {"y1 400", [](bps_fields& f) { f.y1 = 400; f.y2 = 400; }, stream, false},
        {"y2 below y1", [](bps_fields& f) { f.y1 = 5; f.y2 = 4; }, stream, false},
        {"y1 399", [](bps_fields& f) { f.y1 = 399; f.y2 = 399; }, stream, true},
        {"palette word 0x1000", [](bps_fields& f) { f.palette[9] = 0x1000; }, stream, false},
        {"a byte after the stream", [](bps_fields&) {}, [&] { bytes b = stream; b.push_back(0); return b; }(), false},
        {"a stream that ends early", [](bps_fields& f) { f.y2 = 1; }, stream, false},
        {"a nibble code of 16 0 bits", [](bps_fields&) {}, sixteen.finish(), false},
        {"a nibble code of 15 0 bits", [](bps_fields&) {}, fifteen.finish(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bps_fields f = make_fields(2, 1);
        c.change(f);
        const bytes file = bps_file(f, c.stream);
        EXPECT_EQ(p.is_supported(file), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(file, &pic), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
    }
    EXPECT_EQ(p.is_supported({'B', 'P', 'S', 0, 0}), ERR_NOT_SUPPORTED);
    EXPECT_EQ(p.is_supported({}), ERR_NOT_SUPPORTED);
}

TEST_F(bps, damaged_files_give_a_code_or_a_picture) {
    const bytes pixels = pattern_indices(12, 9, 16, 3);
    sweep_damaged_inputs(p, bps_file(make_fields(12, 9), bps_encode(pixels, 12, 9)), {.allowed = {ERR_NOT_SUPPORTED}});
    gp4_fields f;
    f.width = 8;
    f.height = 6;
    sweep_damaged_inputs(p, gps_file(gp4_file(f, gp4_encode(pattern_indices(8, 6, 16, 4), 8, 6))),
                         {.allowed = {ERR_NOT_SUPPORTED}});
}

}  // namespace
