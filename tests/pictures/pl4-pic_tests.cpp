// pl4-pic through the host: its three codings (whole pictures and hand-made codes: literal escapes, word
// copies across half-columns, move-to-front nibbles, every copy distance and the wrap to the byte column
// before), the header rules, and the mended ends (a copy past the last half-column, a count that runs into the
// end of the data, a source still outside the planes).
#include <array>
#include <cstring>

#include "picture_harness.h"
#include "pl4_writer.h"

namespace {

pl4_fields make_fields(uint32_t type, uint32_t units, uint32_t height) {
    pl4_fields f;
    f.type = type;
    f.width_units = units;
    f.height = height;
    f.k = height;  // K / height = 1
    for (int j = 0; j < 16; j++) {
        f.levels[j][0] = (uint8_t)j;
        f.levels[j][1] = (uint8_t)((j * 5) & 15);
        f.levels[j][2] = (uint8_t)(15 - j);
    }
    return f;
}

expected_picture pl4_expected(const pl4_fields& f, const bytes& pixels) {
    expected_picture e;
    e.left = (int32_t)(8 * f.x_units);
    e.top = (int32_t)f.y;
    e.width = (int32_t)(8 * f.width_units);
    e.height = (int32_t)f.height;
    e.bit_count = 4;
    for (const auto& l : f.levels)
        e.palette.push_back(RGBQUAD{(BYTE)(0x11 * l[2]), (BYTE)(0x11 * l[1]), (BYTE)(0x11 * l[0]), 0});
    e.pixels = pixels;
    return e;
}

// Plane bytes by position (byte column x, row r), as the tests expect them, and the pixels they make.
struct plane_model {
    uint32_t units, height;
    std::vector<std::array<uint8_t, 4>> at;  // r x units + x
    plane_model(uint32_t units_, uint32_t height_) : units(units_), height(height_), at((size_t)units_ * height_) {}
    std::array<uint8_t, 4>& operator()(uint32_t x, uint32_t r) { return at[(size_t)r * units + x]; }
    bytes pixels() const {
        bytes out((size_t)8 * units * height, 0);
        for (uint32_t r = 0; r < height; r++)
            for (uint32_t x = 0; x < units; x++)
                for (uint32_t i = 0; i < 8; i++) {
                    uint8_t v = 0;
                    for (uint32_t plane = 0; plane < 4; plane++)
                        if (at[(size_t)r * units + x][plane] & (0x80 >> i)) v |= (uint8_t)(1 << plane);
                    out[(size_t)r * 8 * units + 8 * x + i] = v;
                }
        return out;
    }
};

class pl4 : public ::testing::Test {
protected:
    plugin_runner p{"pl4-pic"};

    void expect_decodes(const pl4_fields& f, const bytes& data, const bytes& pixels) {
        const bytes file = pl4_file(f, data);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, pl4_expected(f, pixels));
    }
};

TEST_F(pl4, a_file_it_cannot_open_is_an_open_failure) {
    EXPECT_EQ(p.is_supported({}), ERR_OPEN);
}

TEST_F(pl4, each_coding_decodes_whole_pictures) {
    for (uint32_t type : {0u, 1u, 2u}) {
        for (uint32_t height : {1u, 7u, 50u}) {
            SCOPED_TRACE("type " + std::to_string(type) + ", height " + std::to_string(height));
            pl4_fields f = make_fields(type, 6, height);
            f.x_units = 74;
            f.y = 400 - height;
            bytes pixels = pattern_indices(48, height, 16, height + type);
            for (size_t i = 0; i < pixels.size() / 3; i++) pixels[i] = 11;  // repeats, for copies
            const bytes data = type == 0 ? pl4_encode_words(pixels, 6, height) : pl4_encode_bits(pixels, 6, height);
            expect_decodes(f, data, pixels);
        }
    }
}

TEST_F(pl4, words_escapes_and_copies) {
    // 0x98 0x00 then 0x34 0x12: the literal 0x1234 (plane 0 nibble 1, plane 1 nibble 2, plane 2 3, plane 3 4):
    // pixels 0, 8, 6, 5. Then the plain word 0x0F0F for the low half of the byte column: planes 1 and 3 set in
    // every pixel, 10.
    bytes data = {0x98, 0x00, 0x34, 0x12, 0x0F, 0x0F};
    expect_decodes(make_fields(0, 1, 1), data, {0, 8, 6, 5, 10, 10, 10, 10});

    // Height 2: two words in half-column 0, then a copy of 5 words from 2 back: half-column 1 gets both, and
    // the copy stops there, at the last half-column, instead of running on.
    bytes copy;
    pl4_put_word(copy, 0x8000);
    pl4_put_word(copy, 0x0001);
    pl4_put_word_copy(copy, 2, 5);
    expect_decodes(make_fields(0, 1, 2), copy, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 8});

    // A copy runs on past the end of a half-column, and one word back repeats.
    bytes repeat;
    pl4_put_word(repeat, 0x1000);
    pl4_put_word_copy(repeat, 1, 3);
    expect_decodes(make_fields(0, 1, 2), repeat, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST_F(pl4, bit_coding_distances) {
    const std::array<uint8_t, 4> A = {0x80, 0x01, 0xF0, 0x0F}, B = {0x11, 0x22, 0x44, 0x88}, C = {0xAA, 0x55, 0, 0xFF};
    // Type 1, height 1, 4 byte columns: A, B, C, then distance 3 (1 for type 1): C again.
    {
        pl4_bit_stream s;
        s.literal(A.data());
        s.literal(B.data());
        s.literal(C.data());
        s.copy(3, 1);
        plane_model m(4, 1);
        m(0, 0) = A, m(1, 0) = B, m(2, 0) = C, m(3, 0) = C;
        expect_decodes(make_fields(1, 4, 1), s.finish(), m.pixels());
    }
    // Type 2, height 1, K 3: distance 3 is three byte columns to the left.
    {
        pl4_fields f = make_fields(2, 4, 1);
        f.k = 3;
        pl4_bit_stream s;
        s.literal(A.data());
        s.literal(B.data());
        s.literal(C.data());
        s.copy(3, 1);
        plane_model m(4, 1);
        m(0, 0) = A, m(1, 0) = B, m(2, 0) = C, m(3, 0) = A;
        expect_decodes(f, s.finish(), m.pixels());
    }
    // Height 3, 3 byte columns. Column 0: A, B, C. Column 1, row 0, three positions from one row up: before
    // row 0, so the source wraps to the last row of column 0 (C) and runs on to row 0 of column 1, the rows just
    // written: C, C, C. Column 2: two literals, then two rows up: A.
    {
        pl4_bit_stream s;
        s.literal(A.data());
        s.literal(B.data());
        s.literal(C.data());
        s.copy(1, 3);
        s.literal(A.data());
        s.literal(B.data());
        s.copy(0, 1);
        plane_model m(3, 3);
        m(0, 0) = A, m(0, 1) = B, m(0, 2) = C;
        m(1, 0) = C, m(1, 1) = C, m(1, 2) = C;
        m(2, 0) = A, m(2, 1) = B, m(2, 2) = A;
        expect_decodes(make_fields(1, 3, 3), s.finish(), m.pixels());
    }
    // Distance 320 (type 1) and 1280 (type 2): four and sixteen rows up.
    for (uint32_t type : {1u, 2u}) {
        const uint32_t up = type == 1 ? 4 : 16;
        pl4_bit_stream s;
        s.literal(A.data());
        s.copy(1, up - 1);  // rows 1 .. up-1 repeat A
        s.literal(B.data());
        s.copy(2, 1);
        plane_model m(1, up + 2);
        for (uint32_t r = 0; r < up; r++) m(0, r) = A;
        m(0, up) = B;
        m(0, up + 1) = A;
        expect_decodes(make_fields(type, 1, up + 2), s.finish(), m.pixels());
    }
}

TEST_F(pl4, move_to_front_nibbles) {
    // One position; each nibble from the table of the nibble before it in its plane (contexts start at 0), the
    // tables shared by all planes. Codes: 1 b (0..1), 0 1 b (2..3), 0 0 1 vv (4..7), 0 0 0 vvv (8..15).
    //   plane 0: table 0 entry 5 (0 0 1 01) = 5; table 5 entry 10 (0 0 0 010) = 15: 0x5F
    //   plane 1: table 0 (5 0 1 2 ...) entry 1 (1 1) = 0; table 0 (0 5 1 2 ...) entry 3 (0 1 1) = 2: 0x02
    //   plane 2: table 0 (2 0 5 1 ...) entry 0 (1 0) = 2; table 2 entry 1 (1 1) = 3: 0x23
    //   plane 3: table 0 (2 0 5 1 ...) entry 2 (0 1 0) = 5; table 5 (15 5 6 ...) entry 0 (1 0) = 15: 0x5F
    bit_writer w = writer_for_bitstream();
    for (int b : {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0})
        w.put_bit((unsigned)b);
    plane_model m(1, 1);
    m(0, 0) = {0x5F, 0x02, 0x23, 0x5F};
    expect_decodes(make_fields(1, 1, 1), w.finish(), m.pixels());
}

TEST_F(pl4, a_count_running_into_the_end_of_the_data_ends_the_picture) {
    const std::array<uint8_t, 4> A = {0xFF, 0x00, 0xFF, 0x00};
    for (uint32_t type : {1u, 2u}) {
        SCOPED_TRACE(type);
        pl4_bit_stream s;
        s.literal(A.data());
        s.bits().put_bit(1);
        s.bits().put_bits(2, 1);  // a copy from one row up, and no count: zero bits to the end
        plane_model m(3, 4);
        m(0, 0) = A;
        expect_decodes(make_fields(type, 3, 4), s.finish(), m.pixels());
    }
}

TEST_F(pl4, a_source_still_before_the_planes_reads_zero) {
    const std::array<uint8_t, 4> A = {0x12, 0x34, 0x56, 0x78};
    // Height 1, K 1000: distance 1000 from column 1 wraps to 1 - 1000 + 79, still before the planes.
    pl4_fields f = make_fields(2, 2, 1);
    f.k = 1000;
    pl4_bit_stream s;
    s.literal(A.data());
    s.copy(3, 1);
    plane_model m(2, 1);
    m(0, 0) = A;
    expect_decodes(f, s.finish(), m.pixels());
    // Height 1, distance 160 from column 1: 1 - 160 + 79 = -80, before the planes too.
    pl4_bit_stream t;
    t.literal(A.data());
    t.copy(0, 1);
    expect_decodes(make_fields(1, 2, 1), t.finish(), m.pixels());
}

TEST_F(pl4, header_rules) {
    struct {
        const char* name;
        void (*change)(pl4_fields& f);
        bool ok;
    } cases[] = {
        {"valid", [](pl4_fields&) {}, true},
        {"type 3", [](pl4_fields& f) { f.type = 3; }, false},
        {"palette level 16", [](pl4_fields& f) { f.levels[7][1] = 0x10; }, false},
        {"x 80", [](pl4_fields& f) { f.x_units = 80; }, false},
        {"x + width 81", [](pl4_fields& f) { f.x_units = 79; f.width_units = 2; }, false},
        {"y + height 401", [](pl4_fields& f) { f.y = 300; f.height = 101; }, false},
        {"width 0", [](pl4_fields& f) { f.width_units = 0; }, false},
        {"height 0", [](pl4_fields& f) { f.height = 0; }, false},
        {"type 2, K 600 for height 200", [](pl4_fields& f) { f.type = 2; f.height = 200; f.k = 600; }, true},
        {"type 2, K 500 for height 200", [](pl4_fields& f) { f.type = 2; f.height = 200; f.k = 500; }, false},
        {"type 2, K 0", [](pl4_fields& f) { f.type = 2; f.k = 0; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pl4_fields f = make_fields(1, 2, 4);
        c.change(f);
        EXPECT_EQ(p.is_supported(pl4_file(f, bytes(4, 0))), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
    }
    bytes file = pl4_file(make_fields(0, 1, 1), {});
    EXPECT_EQ(p.is_supported(file), ERR_NOT_SUPPORTED);  // 64 bytes
    file.push_back(0);
    EXPECT_EQ(p.is_supported(file), ERR_OK);
    bytes magic = file;
    magic[4] = 2;
    EXPECT_EQ(p.is_supported(magic), ERR_NOT_SUPPORTED);
    pl4_fields two = make_fields(2, 1, 1);
    bytes short_two = pl4_file(two, {});  // 66 bytes: K but no data
    EXPECT_EQ(p.is_supported(short_two), ERR_NOT_SUPPORTED);
    short_two.push_back(0);
    EXPECT_EQ(p.is_supported(short_two), ERR_OK);
    // A level of 15 widens to 0xFF.
    pl4_fields full = make_fields(0, 1, 1);
    full.levels[0][0] = 15;
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(pl4_file(full, bytes(4, 0)), &pic), ERR_OK);
    EXPECT_EQ(pic.info()->palette[0].rgbRed, 0xFF);
}

TEST_F(pl4, cancelling_stops_the_decode) {
    for (uint32_t type : {0u, 1u}) {
        const bytes pixels = pattern_indices(160, 10, 16);
        const bytes data = type == 0 ? pl4_encode_words(pixels, 20, 10) : pl4_encode_bits(pixels, 20, 10);
        progress_recorder host(20);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(pl4_file(make_fields(type, 20, 10), data), &pic, test_host().cb()), ERR_CANCELLED);
    }
}

TEST_F(pl4, damaged_files_give_a_code_or_a_picture) {
    for (uint32_t type : {0u, 1u, 2u}) {
        SCOPED_TRACE(type);
        const bytes pixels = pattern_indices(24, 9, 16, 3);
        const bytes data = type == 0 ? pl4_encode_words(pixels, 3, 9) : pl4_encode_bits(pixels, 3, 9);
        sweep_damaged_inputs(p, pl4_file(make_fields(type, 3, 9), data), {.allowed = {ERR_NOT_SUPPORTED}, .step = 3});
    }
}

}  // namespace
