// ed8-pic through the host: both codings, the header rules, and data that runs past blocks, rows and the end.
#include "ed8_writer.h"
#include "picture_harness.h"

namespace {

expected_picture ed8_expected(uint16_t width, uint16_t height, const std::vector<uint32_t>& palette,
                              const bytes& pixels) {
    expected_picture e;
    e.width = width;
    e.height = height;
    e.bit_count = 8;
    e.palette = rgbquads(palette);
    e.pixels = pixels;
    return e;
}

// The block coding (third argument 1) must give back exactly the indices it was made from, and
// is_supported must accept the same file get_picture decodes.
TEST(ed8, block_coding_decodes_exactly) {
    plugin_runner p("ed8-pic");
    const uint16_t w = 37, h = 23;
    auto palette = pattern_palette(200);
    bytes pixels = pattern_indices(w, h, 200);
    // Blocks of 61 data bytes cut escapes apart now and then.
    for (size_t block_size : {61u, 4000u}) {
        bytes file = ed8_file(w, h, 1, palette, ed8_blocks(ed8_block_code(pixels), block_size), bytes(5, 0xEE));
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        // The block size is streamed into the failure message to show which of the two runs
        // failed.
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK) << block_size;
        expect_picture(pic, ed8_expected(w, h, palette, pixels));
    }
}

// The bit coding (third argument 0) is checked over shapes whose widths need different ring sizes
// and odd neighbour distances.
TEST(ed8, bit_coding_decodes_exactly_at_every_ring_size) {
    plugin_runner p("ed8-pic");
    // Width 1 makes some neighbour distances 0 or negative; 1000 needs a ring of 8192, 800 one of 4096.
    const uint16_t sizes[][2] = {{37, 23}, {1, 40}, {2, 9}, {800, 3}, {1000, 3}};
    for (auto& s : sizes) {
        auto palette = pattern_palette(256);
        bytes pixels = pattern_indices(s[0], s[1], 256, s[0]);
        bytes file = ed8_file(s[0], s[1], 0, palette, ed8_bit_code(pixels, s[0]));
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK) << s[0] << "x" << s[1];
        expect_picture(pic, ed8_expected(s[0], s[1], palette, pixels));
    }
}

// Each case changes a valid file in place and names the result that both is_supported and
// get_picture must return.
struct header_case {
    const char* name;
    void (*change)(bytes& file);
    ERRCODE want;
};

// 3 x 2 pixels, two palette colours and one block; the header offsets patched below (14 width, 16
// height, 22 data size, 26 onwards palette and blocks) are relative to this file.
bytes small_block_file() {
    bytes pixels = {1, 2, 3, 4, 5, 6};
    return ed8_file(3, 2, 1, {0x102030, 0x405060}, ed8_blocks(ed8_block_code(pixels), 100));
}

// The block header starts at 26 + 6, past the two palette colours; its second byte must be 'X' and
// byte 6 holds a length, so raising it makes the block claim more than the data holds.
const header_case header_cases[] = {
    {"valid", [](bytes&) {}, ERR_OK},
    {"signature", [](bytes& f) { f[5] = 0x8E; }, ERR_NOT_SUPPORTED},
    {"width 0", [](bytes& f) { set_u16(f, 14, 0); }, ERR_NOT_SUPPORTED},
    {"width 0x8000", [](bytes& f) { set_u16(f, 14, 0x8000); }, ERR_NOT_SUPPORTED},
    {"height 0", [](bytes& f) { set_u16(f, 16, 0); }, ERR_NOT_SUPPORTED},
    {"height 0x8000", [](bytes& f) { set_u16(f, 16, 0x8000); }, ERR_NOT_SUPPORTED},
    {"trailing byte", [](bytes& f) { f.push_back(0); }, ERR_NOT_SUPPORTED},
    {"missing byte", [](bytes& f) { f.pop_back(); }, ERR_NOT_SUPPORTED},
    {"block not CX", [](bytes& f) { f[26 + 6 + 1] = 'Y'; }, ERR_NOT_SUPPORTED},
    {"block longer than the data", [](bytes& f) { f[26 + 6 + 6]++; }, ERR_NOT_SUPPORTED},
    // The data size grows by 5 and a 5-byte piece of a block header follows: 10 bytes or fewer left.
    {"short block header at the end",
     [](bytes& f) {
         // Raising the data size by exactly the 5 appended bytes keeps the file length consistent
         // with the header, so only the short block header rule can refuse the file.
         f[22] += 5;
         for (int i = 0; i < 5; i++) f.push_back('C');
     },
     ERR_NOT_SUPPORTED},
};

// Every case starts from a fresh copy, since each change mutates the file it is given.
TEST(ed8, header_rules) {
    plugin_runner p("ed8-pic");
    for (const header_case& c : header_cases) {
        bytes file = small_block_file();
        c.change(file);
        EXPECT_EQ(p.is_supported(file), c.want) << c.name;
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(file, &pic), c.want) << c.name;
    }
}

// A 2 x 2 picture of four zero pixels in one block; 256 palette entries are accepted, while 257
// and an empty palette are both refused.
TEST(ed8, palette_size_limits) {
    plugin_runner p("ed8-pic");
    bytes data = ed8_blocks({0, 0, 0, 0}, 100);
    EXPECT_EQ(p.is_supported(ed8_file(2, 2, 1, pattern_palette(256), data)), ERR_OK);
    EXPECT_EQ(p.is_supported(ed8_file(2, 2, 1, pattern_palette(257), data)), ERR_NOT_SUPPORTED);
    EXPECT_EQ(p.is_supported(ed8_file(2, 2, 1, {}, data)), ERR_NOT_SUPPORTED);
}

TEST(ed8, only_the_bit_coding_needs_whole_words) {
    plugin_runner p("ed8-pic");
    // 14 data bytes: one block of 4 bytes fits the block coding, but is no whole number of 32-bit words.
    bytes blocks = ed8_blocks({1, 2, 3, 4}, 4);
    // Ten header bytes ('CX' and eight more) plus four data bytes make 14, not a multiple of 4.
    ASSERT_EQ(blocks.size(), 14u);
    EXPECT_EQ(p.is_supported(ed8_file(2, 2, 1, pattern_palette(8), blocks)), ERR_OK);
    EXPECT_EQ(p.is_supported(ed8_file(2, 2, 0, pattern_palette(8), blocks)), ERR_NOT_SUPPORTED);
    // Twelve zero bytes are three whole 32-bit words, so the bit coding accepts them.
    EXPECT_EQ(p.is_supported(ed8_file(2, 2, 0, pattern_palette(8), bytes(12, 0))), ERR_OK);
}

// Each entry of blocks becomes its own block in the file, so the cases control exactly where block
// boundaries fall.
struct block_case {
    const char* name;
    uint16_t width, height;
    std::vector<bytes> blocks;  // data of each block
    bytes want;
};

// An escape is 0xFF, a distance and a length L that copies L + 3 pixels: in the second case
// distance 2 and L = 1 copy four pixels, overlapping the pair 7, 8.
const block_case block_cases[] = {
    {"escape 1, 0 repeats the previous pixel three times", 4, 1, {{5, 0xFF, 1, 0}}, {5, 5, 5, 5}},
    {"overlapping copy repeats a pair", 6, 1, {{7, 8, 0xFF, 2, 1}}, {7, 8, 7, 8, 7, 8}},
    {"distance 0 reaches back the whole ring, still zero", 4, 1, {{9, 0xFF, 0, 0}}, {9, 0, 0, 0}},
    {"escape cut after its marker continues in the next block", 6, 1, {{7, 0xFF}, {1, 2}}, {7, 7, 7, 7, 7, 7}},
    {"escape cut after its distance", 5, 1, {{3, 4, 0xFF, 2}, {0, 6}}, {3, 4, 3, 4, 3}},
    {"empty blocks between the data", 3, 1, {{1}, {}, {2}, {}, {3}}, {1, 2, 3}},
    {"a copy longer than the picture stops at its end", 2, 2, {{1, 0xFF, 1, 0xFF}}, {1, 1, 1, 1}},
    {"data that runs out leaves the rest black", 3, 2, {{4, 5}}, {4, 5, 0, 0, 0, 0}},
    {"an escape without its bytes ends the data", 3, 1, {{4, 0xFF, 1}}, {4, 0, 0}},
    {"rows go top first", 2, 2, {{1, 2, 3, 4}}, {1, 2, 3, 4}},
};

TEST(ed8, block_codes) {
    plugin_runner p("ed8-pic");
    for (const block_case& c : block_cases) {
        bytes data;
        for (const bytes& b : c.blocks) {
            // A block size of 1000 keeps each case's data in a single block.
            bytes one = ed8_blocks(b, 1000);
            // An empty block is written by hand as 'CX' followed by eight zero bytes, so the data
            // holds a block header with no data after it.
            if (b.empty()) one = {'C', 'X', 0, 0, 0, 0, 0, 0, 0, 0};
            data.insert(data.end(), one.begin(), one.end());
        }
        bytes file = ed8_file(c.width, c.height, 1, pattern_palette(16), data);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK) << c.name;
        // The expected palette is rebuilt from the same pattern_palette(16) that went into the
        // file.
        expect_picture(pic, ed8_expected(c.width, c.height, pattern_palette(16), c.want));
    }
}

TEST(ed8, bit_chain_of_one_code_copies_once) {
    plugin_runner p("ed8-pic");
    // Literal 9; chain: code 2 (two back), L = 0 copies two pixels (ring zero, then 9); code 2 again ends the
    // chain; literal 5 completes the picture.
    bit_writer bw = writer_for_lsb_bitstream32_rev();
    bw.put_bits(8, 9);
    bw.put_bit(0);
    put_position_code14(bw, 2);
    put_length_code(bw, 0);
    put_position_code14(bw, 2);
    bw.put_bits(8, 5);
    bytes file = ed8_file(4, 1, 0, pattern_palette(16), bw.finish());
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    expect_picture(pic, ed8_expected(4, 1, pattern_palette(16), {9, 0, 9, 5}));
}

TEST(ed8, length_code_of_endless_one_bits_fills_the_picture) {
    plugin_runner p("ed8-pic");
    // Literal 3, a chain with code 0 (the previous pixel), then nothing but one bits: the length code never
    // sees its zero bit. It is capped where it already covers the picture.
    bit_writer bw = writer_for_lsb_bitstream32_rev();
    bw.put_bits(8, 3);
    bw.put_bit(0);
    put_position_code14(bw, 0);
    while (bw.size() % 32 != 0) bw.put_bit(1);
    bytes data = bw.finish();
    // Sixteen words add 512 one bits, more than a 16 x 16 picture's length code could need.
    for (int i = 0; i < 16; i++) put_u32le(data, 0xFFFFFFFF);
    bytes file = ed8_file(16, 16, 0, pattern_palette(16), data);
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    expect_picture(pic, ed8_expected(16, 16, pattern_palette(16), bytes(256, 3)));
}

TEST(ed8, bit_stream_that_runs_out_still_ends) {
    plugin_runner p("ed8-pic");
    // One word of data for a picture of 3000 x 2000: the zero bits past the end make pixels 0, which the rows
    // below the first all are.
    bytes file = ed8_file(3000, 2000, 0, pattern_palette(4), {0x12, 0x34, 0x56, 0x78});
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    ASSERT_EQ(pic.info()->header.biWidth, 3000);
    const BYTE* bits = pic.bits();
    // The picture's bits are stored bottom row first, so the top row is the last 3000 bytes; a
    // width of 3000 is a multiple of 4, so rows carry no padding.
    EXPECT_NE(std::count(bits + 1999 * 3000, bits + 2000 * 3000, 0), 3000) << "the data's pixels in the top row";
    EXPECT_EQ(std::count(bits, bits + 1999 * 3000, 0), 1999 * 3000);
}

// A cancelled decode must return ERR_CANCELLED, leave the picture without a header, and still have
// made at least one progress report.
TEST(ed8, cancel_releases_everything) {
    plugin_runner p("ed8-pic");
    bytes pixels = pattern_indices(20, 60, 100);
    bytes file = ed8_file(20, 60, 0, pattern_palette(100), ed8_bit_code(pixels, 20));
    progress_recorder host(32);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(file, &pic, test_host().cb()), ERR_CANCELLED);
    EXPECT_EQ(pic.info(), nullptr);
    EXPECT_FALSE(host.reports.empty());
}

TEST(ed8, progress_reports_rows_and_ends_at_the_total) {
    plugin_runner p("ed8-pic");
    bytes pixels = pattern_indices(20, 40, 100);
    bytes file = ed8_file(20, 40, 1, pattern_palette(100), ed8_blocks(ed8_block_code(pixels), 50));
    std::vector<std::pair<int, int>> reports;
    // The observer returns 0 on every report, so decoding is never cancelled here.
    test_host().progress_observer = [&](int done, int total) {
        reports.emplace_back(done, total);
        return 0;
    };
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(file, &pic, test_host().cb()), ERR_OK);
    test_host().progress_observer = nullptr;
    // Progress is reported at row 0, then after every 16 rows, and once more at the total of 40
    // rows.
    std::vector<std::pair<int, int>> want = {{0, 40}, {16, 40}, {32, 40}, {40, 40}};
    EXPECT_EQ(reports, want);
}

}  // namespace
