// The shared MAG decoder on its own: the header reader, line expansion, its bounds, palette and row order.
#include <gtest/gtest.h>

#include <set>

#include "bytestream.h"
#include "checked.h"
#include "mag.h"
#include "mag_writer.h"

namespace {

struct memory_stream {
    bytes data;
    bytestream s{nullptr};
    explicit memory_stream(bytes d) : data(std::move(d)) {
        s.open_memory("memory", data.data(), (uint32_t)data.size(), false, 0);
    }
    ~memory_stream() { s.close(); }
};

struct loaded_picture {
    ERRCODE result = ERR_INTERNAL;
    _pixelinfo info{};
    std::vector<bytes> rows;  // top row first
};

// Reads a MAKI02 stream with loading, fills the header and decodes, as the MAG plug-ins do.
loaded_picture load_and_decode(const bytes& file, bool first_line_at_bottom = false) {
    loaded_picture out;
    memory_stream m(file);
    mag_record rec;
    if (!read_mag_header(m.s, rec, true)) {
        out.result = ERR_NOT_SUPPORTED;
        return out;
    }
    mag_fill_pixelinfo(rec, &out.info);
    BYTE* bits = nullptr;
    out.result = mag_decode_picture(rec, &out.info, nullptr, &bits, first_line_at_bottom);
    if (out.result != ERR_OK) return out;
    uint32_t row = (uint32_t)(out.info.header.biWidth * out.info.header.biBitCount + 7) / 8;
    uint32_t stride = (row + 3) & ~3u;
    for (int32_t y = out.info.header.biHeight - 1; y >= 0; y--)
        out.rows.emplace_back(bits + (size_t)y * stride, bits + (size_t)y * stride + row);
    heap_free(bits);
    return out;
}

palette24 grey_palette(uint32_t n) {
    palette24 p;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t v = i * 255 / (n - 1);
        p.push_back(v << 16 | v << 8 | v);
    }
    return p;
}

TEST(mag_decoder, init_sets_the_sixteen_vectors_and_clears_the_rest) {
    magdata m;
    memset(&m, 0xAB, sizeof(m));
    magdata_init(&m);
    const int32_t dx[16] = {0, 1, 2, 4, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    const int32_t dy[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};
    for (int c = 0; c < 16; c++) {
        EXPECT_EQ(m.vector_dx[c], dx[c]) << c;
        EXPECT_EQ(m.vector_dy[c], dy[c]) << c;
    }
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.line_block, nullptr);
    EXPECT_EQ(m.flag_a_bits, 0);
    EXPECT_EQ(m.width, 0);
}

// Every code, at both depths: the encoder takes turns among matching copies, so all 16 codes occur, and the
// decoder must give back the picture exactly.
TEST(mag_decoder, every_code_reproduces_the_picture) {
    for (uint32_t depth : {4u, 8u}) {
        mag_picture pic = mag_test_picture(64, 40, depth);
        mag_coded coded = mag_encode(pic);
        std::set<int> used;
        for (auto& line : coded.codes) used.insert(line.begin(), line.end());
        EXPECT_EQ(used.size(), 16u) << "depth " << depth;
        loaded_picture out = load_and_decode(make_maki02(pic, coded, grey_palette(1u << depth)));
        ASSERT_EQ(out.result, ERR_OK);
        EXPECT_EQ(out.info.header.biBitCount, depth);
        EXPECT_EQ(out.rows, pic.lines) << "depth " << depth;
    }
}

TEST(mag_decoder, first_line_at_the_bottom_reverses_the_rows) {
    mag_picture pic = mag_test_picture(16, 5, 8);
    loaded_picture out = load_and_decode(make_maki02(pic, mag_encode(pic), grey_palette(256)), true);
    ASSERT_EQ(out.result, ERR_OK);
    EXPECT_EQ(out.rows, mag_flip(pic).lines);
}

struct rounding_case {
    uint32_t depth;
    uint16_t x_start, x_end;
    int32_t x0, width;
};

TEST(mag_decoder, start_and_end_round_to_unit_groups) {
    const rounding_case cases[] = {
        {4, 3, 10, 0, 16},
        {8, 3, 10, 0, 12},
        {4, 9, 20, 8, 16},
        {8, 9, 20, 8, 16},
        {4, 8, 8, 8, 8},
    };
    for (const rounding_case& c : cases) {
        mag_picture pic = mag_test_picture((uint32_t)c.width, 2, c.depth);
        maki02_options opt;
        opt.x_start = c.x_start;
        opt.x_end = c.x_end;
        memory_stream m(make_maki02(pic, mag_encode(pic), {}, opt));
        magdata rec;
        ASSERT_TRUE(read_mag_header(m.s, rec, false));
        EXPECT_EQ(rec.x0, c.x0);
        EXPECT_EQ(rec.width, c.width);
        EXPECT_EQ(rec.data, nullptr);
        EXPECT_EQ(rec.line_block, nullptr);
    }
}

TEST(mag_decoder, header_rejections) {
    mag_picture pic = mag_test_picture(16, 4, 8);
    mag_coded coded = mag_encode(pic);
    bytes good = make_maki02(pic, coded, {});
    size_t header = good.size() - 32 - 768 - coded.flag_a.size() - coded.flag_b.size() - coded.pixels.size();
    uint32_t rest = (uint32_t)(good.size() - header);
    struct row {
        const char* fault;
        maki02_options opt;
        bool accepted;
    };
    std::vector<row> rows;
    rows.push_back({"as made", {}, true});
    maki02_options o;
    o.x_start = 20, o.x_end = 3;
    rows.push_back({"x start beyond x end", o, false});
    o = {};
    o.y_start = 9, o.y_end = 8;
    rows.push_back({"y start beyond y end", o, false});
    o = {};
    o.flag_a_offset = rest;
    rows.push_back({"flag A at the end", o, false});
    o = {};
    o.flag_b_offset = rest;
    rows.push_back({"flag B at the end", o, false});
    o = {};
    o.pixel_offset = 0xFFFFFFF0u;
    rows.push_back({"pixel offset near 4 GiB", o, false});
    o = {};
    o.flag_a_offset = o.flag_b_offset = o.pixel_offset = rest - 1;
    rows.push_back({"every offset on the last byte", o, true});
    for (const row& r : rows) {
        memory_stream m(make_maki02(pic, coded, {}, r.opt));
        magdata rec;
        EXPECT_EQ(read_mag_header(m.s, rec, false), r.accepted) << r.fault;
    }

    bytes no_signature = good;
    no_signature[5] = '3';
    bytes no_end_of_comment(good.begin(), good.begin() + 20);
    for (const bytes& b : {no_signature, no_end_of_comment}) {
        memory_stream m(b);
        magdata rec;
        EXPECT_FALSE(read_mag_header(m.s, rec, false));
    }
}

// A hand-made stream: width 24 at depth 4 gives 3 flag bytes per line, so flag A byte 0 serves lines 0 and 1
// and two flag bytes of line 2, and its last bit and flag A byte 1 carry on from there.
TEST(mag_decoder, flag_a_bits_carry_across_lines) {
    // Flag lines: 10 00 01 | 10 00 01 | 10 40 01 | 00 40 01. Changed bytes, one flag A bit each:
    // 1 0 1 | 0 0 0 | 0 1 0 | 1 0 0  ->  1010 0001, 0100 (0000)
    mag_coded coded;
    coded.flag_a = {0xA1, 0x40};
    coded.flag_b = {0x10, 0x01, 0x40, 0x10};
    for (int i = 0; i < 30; i++) coded.pixels.push_back((uint8_t)(0x11 * (i % 15 + 1)));
    mag_picture pic;
    pic.width = 24;
    pic.height = 4;
    pic.depth = 4;
    pic.lines.assign(4, bytes(12, 0));
    loaded_picture out = load_and_decode(make_maki02(pic, coded, {}));
    ASSERT_EQ(out.result, ERR_OK);

    // Code 0 takes the next pixel unit, code 1 the unit to the left (zero at unit 0), code 4 the unit above.
    const int codes[4][6] = {{1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1}, {1, 0, 4, 0, 0, 1}, {0, 0, 4, 0, 0, 1}};
    std::vector<bytes> expect(4, bytes(12, 0));
    size_t next = 0;
    for (int y = 0; y < 4; y++)
        for (int u = 0; u < 6; u++) {
            uint8_t* dst = &expect[y][2 * u];
            if (codes[y][u] == 0) {
                dst[0] = coded.pixels[next++];
                dst[1] = coded.pixels[next++];
            } else if (codes[y][u] == 1 && u > 0) {
                dst[0] = dst[-2];
                dst[1] = dst[-1];
            } else if (codes[y][u] == 4) {
                dst[0] = expect[y - 1][2 * u];
                dst[1] = expect[y - 1][2 * u + 1];
            }
        }
    EXPECT_EQ(next, 30u);
    EXPECT_EQ(out.rows, expect);
}

// Copies from lines above the first read the zero-filled ring; an odd unit with code 1 repeats the even unit
// just decoded; a forced copy from left of unit 0 gives zero bytes.
TEST(mag_decoder, copies_from_outside_the_picture_give_zeros) {
    mag_picture pic = mag_test_picture(16, 20, 8);
    mag_codes forced(20, std::vector<int>(8, -1));
    for (int y = 0; y < 16; y++) forced[y][3] = 15;  // 16 lines up
    forced[18][0] = 2;                               // two units left of unit 0
    forced[19][5] = 1;                               // odd unit: the even unit beside it
    mag_encode_options opt;
    opt.forced = &forced;
    mag_coded coded = mag_encode(pic, opt);
    loaded_picture out = load_and_decode(make_maki02(pic, coded, {}));
    ASSERT_EQ(out.result, ERR_OK);
    for (int y = 0; y < 16; y++) {
        EXPECT_EQ(out.rows[y][6], 0) << y;
        EXPECT_EQ(out.rows[y][7], 0) << y;
    }
    EXPECT_EQ(out.rows[18][0], 0);
    EXPECT_EQ(out.rows[18][1], 0);
    EXPECT_EQ(out.rows[19][10], out.rows[19][8]);
    EXPECT_EQ(out.rows[19][11], out.rows[19][9]);
    EXPECT_EQ(out.rows, coded.decoded);
}

// Data that ends before the lines need it reads as zero bytes: flag A, flag B and pixels all stay inside the
// loaded block.
TEST(mag_decoder, reads_past_the_loaded_data_give_zeros) {
    mag_picture pic = mag_test_picture(32, 12, 8);
    mag_encode_options no_copies;
    no_copies.copies = false;
    mag_coded coded = mag_encode(pic, no_copies);
    bytes file = make_maki02(pic, coded, grey_palette(256));
    size_t cut = coded.pixels.size() / 2;
    file.resize(file.size() - cut);
    loaded_picture out = load_and_decode(file);
    ASSERT_EQ(out.result, ERR_OK);
    size_t whole_lines = (coded.pixels.size() - cut) / 32;
    for (size_t y = 0; y < whole_lines; y++) EXPECT_EQ(out.rows[y], pic.lines[y]) << y;
    for (size_t y = whole_lines + 1; y < 12; y++) EXPECT_EQ(out.rows[y], bytes(32, 0)) << y;

    // Flag B and pixels pointing at the last byte of the file: every line runs off the end of the data.
    mag_coded copies = mag_encode(pic);
    maki02_options opt;
    uint32_t flag_a = 32 + 768;
    opt.flag_a_offset = opt.flag_b_offset = opt.pixel_offset = flag_a;
    bytes short_file = make_maki02(pic, copies, {}, opt);
    short_file.resize(short_file.size() - copies.pixels.size() - copies.flag_b.size() - copies.flag_a.size() + 1);
    loaded_picture cut_out = load_and_decode(short_file);
    EXPECT_EQ(cut_out.result, ERR_OK);
    EXPECT_EQ(cut_out.rows.size(), 12u);
}

// Every line takes flag A bits: once they are used up the data has ended, and the decode stops there however
// many lines the header announces (otherwise it would go on making lines from whatever lies beyond). Flag A
// is stored last here, so the lines it covers are exact and nothing is left to read after them.
TEST(mag_decoder, lines_after_the_flag_data_stay_colour_zero) {
    mag_picture pic = mag_test_picture(32, 12, 8);
    mag_coded coded = mag_encode(pic);
    ASSERT_EQ(coded.flag_a.size(), 12u);  // 12 lines of 8 flag bytes, one bit each
    mag_coded moved;
    moved.flag_b = coded.flag_b;
    moved.pixels = coded.pixels;
    moved.pixels.insert(moved.pixels.end(), coded.flag_a.begin(), coded.flag_a.end());
    maki02_options opt;
    opt.y_end = 9999;
    opt.flag_b_offset = 32 + 768;
    opt.pixel_offset = *opt.flag_b_offset + (uint32_t)coded.flag_b.size();
    opt.flag_a_offset = *opt.pixel_offset + (uint32_t)coded.pixels.size();
    loaded_picture out = load_and_decode(make_maki02(pic, moved, grey_palette(256), opt));
    ASSERT_EQ(out.result, ERR_OK);
    ASSERT_EQ(out.rows.size(), 10000u);
    for (size_t y = 0; y < 12; y++) EXPECT_EQ(out.rows[y], pic.lines[y]) << y;
    size_t nonzero = 0;
    for (size_t y = 12; y < out.rows.size(); y++) nonzero += out.rows[y] != bytes(32, 0);
    EXPECT_EQ(nonzero, 0u);
}

TEST(mag_decoder, palette_order_and_four_bit_widening) {
    mag_picture pic4 = mag_test_picture(8, 1, 4);
    palette24 p4(16, 0);
    p4[0] = 0xF07000;  // stored green 0x70, red 0xF0, blue 0x00
    p4[1] = 0x123456;
    loaded_picture out4 = load_and_decode(make_maki02(pic4, mag_encode(pic4), p4));
    ASSERT_EQ(out4.result, ERR_OK);
    EXPECT_EQ(out4.info.palette[0].rgbRed, 0xFF);
    EXPECT_EQ(out4.info.palette[0].rgbGreen, 0x77);
    EXPECT_EQ(out4.info.palette[0].rgbBlue, 0x00);
    EXPECT_EQ(out4.info.palette[1].rgbRed, 0x11);
    EXPECT_EQ(out4.info.palette[1].rgbGreen, 0x33);
    EXPECT_EQ(out4.info.palette[1].rgbBlue, 0x55);
    EXPECT_EQ(out4.info.palette[16].rgbRed, 0);

    mag_picture pic8 = mag_test_picture(8, 1, 8);
    palette24 p8 = grey_palette(256);
    p8[7] = 0x123456;
    loaded_picture out8 = load_and_decode(make_maki02(pic8, mag_encode(pic8), p8));
    ASSERT_EQ(out8.result, ERR_OK);
    EXPECT_EQ(out8.info.palette[7].rgbRed, 0x12);
    EXPECT_EQ(out8.info.palette[7].rgbGreen, 0x34);
    EXPECT_EQ(out8.info.palette[7].rgbBlue, 0x56);
    EXPECT_EQ(out8.info.palette[255].rgbRed, 0xFF);
    EXPECT_EQ(out8.info.palette[0].rgbReserved, 0);
    EXPECT_EQ(out8.info.transparent[3], 0xFF);
}

// A file that ends inside its palette: the entries it lacks are zero, never bytes from beyond the data.
TEST(mag_decoder, palette_cut_by_the_file_end_reads_zeros) {
    mag_picture pic;
    pic.width = 8;
    pic.height = 1;
    pic.depth = 8;
    pic.lines = {bytes(8, 0)};
    mag_coded coded;
    maki02_options opt;
    opt.flag_a_offset = opt.flag_b_offset = opt.pixel_offset = 0;
    bytes file = make_maki02(pic, coded, grey_palette(256), opt);
    file.resize(file.size() - 768 + 30);  // ten entries remain
    loaded_picture out = load_and_decode(file);
    ASSERT_EQ(out.result, ERR_OK);
    EXPECT_EQ(out.info.palette[9].rgbRed, 9);
    EXPECT_EQ(out.info.palette[10].rgbRed, 0);
    EXPECT_EQ(out.info.palette[255].rgbRed, 0);
}

TEST(mag_decoder, double_lines_output_every_line_twice) {
    mag_picture pic = mag_test_picture(16, 200, 4);
    maki02_options opt;
    opt.double_lines = true;
    loaded_picture out = load_and_decode(make_maki02(pic, mag_encode(pic), {}, opt));
    ASSERT_EQ(out.result, ERR_OK);
    ASSERT_EQ(out.info.header.biHeight, 400);
    for (int k = 0; k < 200; k++) {
        EXPECT_EQ(out.rows[2 * k], pic.lines[k]);
        EXPECT_EQ(out.rows[2 * k + 1], pic.lines[k]);
    }
}

}  // namespace
