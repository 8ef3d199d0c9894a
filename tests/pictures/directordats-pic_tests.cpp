// directordats-pic through the host: every depth raw and packed, the CLUT, the grey ramps and the built-in
// tables, the refusals of the header check, the two PackBits failures, cancelling, and damaged files.
#include <map>

#include "director_writer.h"
#include "expect_picture.h"
#include "plugin_runner.h"

namespace {

// Short name for the refusal code, used throughout the case tables.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// A single runner for the plugin, built on first use and shared by every test in this file.
plugin_runner& bitd() {
    static plugin_runner p("directordats-pic");
    return p;
}

// RGBQUAD stores blue, green, red and a reserved byte, so 0x123456 becomes {0x56, 0x34, 0x12, 0}.
RGBQUAD quad(uint32_t rgb) { return RGBQUAD{(BYTE)rgb, (BYTE)(rgb >> 8), (BYTE)(rgb >> 16), 0}; }
std::vector<RGBQUAD> quads(const std::vector<uint32_t>& rgb) {
    std::vector<RGBQUAD> out;
    for (uint32_t c : rgb) out.push_back(quad(c));
    return out;
}

// Compares all four bytes, so the reserved byte must be 0 as well.
bool same_entry(const RGBQUAD& q, uint32_t rgb) {
    const RGBQUAD want = quad(rgb);
    return memcmp(&q, &want, sizeof(RGBQUAD)) == 0;
}

// A CLUT whose 16-bit channels differ in their first bytes, which the reader passes over.
bytes clut_of(const std::vector<uint32_t>& rgb) {
    bytes b;
    // Each colour takes 6 bytes: 0x123456 gives A1 12 B2 34 C3 56, and only the second byte of
    // each pair should reach the palette.
    for (uint32_t c : rgb) b.insert(b.end(), {0xA1, (uint8_t)(c >> 16), 0xB2, (uint8_t)(c >> 8), 0xC3, (uint8_t)c});
    return b;
}

// The bottom-up block of a 1-bit picture from its top-down indices.
bytes one_bit_block(const bytes& indices, uint32_t width, uint32_t height) {
    // Rows are padded to a multiple of 4 bytes: a width of 13 needs 2 bytes and is stored in 4.
    // Row y is written at row height-1-y, and pixel x sets bit 7 - x % 8 of byte x / 8, so the
    // leftmost pixel is the high bit.
    const size_t stride = ((width + 7) / 8 + 3) / 4 * 4;
    bytes block(stride * height, 0);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            if (indices[(size_t)y * width + x])
                block[(size_t)(height - 1 - y) * stride + x / 8] |= (uint8_t)(0x80 >> (x % 8));
    return block;
}

// Depth 2 is expected widened to 4 bits per pixel, depths 1, 4 and 8 are kept, and 16, 24 and 32
// become 24-bit. source_depth keeps the file's own depth.
expected_picture expected_for(uint32_t depth, uint32_t width, uint32_t height) {
    expected_picture e;
    e.width = (int32_t)width;
    e.height = (int32_t)height;
    e.source_depth = (int32_t)depth;
    e.bit_count = depth == 2 ? 4 : depth <= 8 ? (uint16_t)depth : 24;
    return e;
}

// Checks both entry points: the header check accepts the file, and the decode matches.
void expect_decoded(const bytes& file, const expected_picture& want) {
    EXPECT_EQ(bitd().is_supported(file), ERR_OK);
    vmx::picture pic;
    ASSERT_EQ(bitd().get_picture(file, &pic), ERR_OK);
    expect_picture(pic, want);
}

TEST(directordats, every_depth_raw_and_packed_gives_its_pixels) {
    const uint32_t width = 13, height = 3;
    for (uint32_t depth : {1u, 2u, 4u, 8u, 16u, 24u, 32u}) {
        for (bool packed : {false, true}) {
            SCOPED_TRACE(std::to_string(depth) + (packed ? " bits, packed" : " bits, raw"));
            expected_picture want = expected_for(depth, width, height);
            bytes rows, clut;
            if (depth <= 8) {
                // Indices are (i * 5 + i / 4) masked to the depth, and every index value gets a
                // palette entry with channels that differ by index, so any mix-up of index or
                // entry shows.
                const uint32_t mask = (1u << depth) - 1;
                bytes indices;
                for (uint32_t i = 0; i < width * height; i++) indices.push_back((uint8_t)((i * 5 + i / 4) & mask));
                rows = director_index_rows(depth, width, height, indices);
                std::vector<uint32_t> colours;
                for (uint32_t j = 0; j <= mask; j++) colours.push_back((j * 37 & 255) << 16 | (j * 91 & 255) << 8 | (255 - j));
                clut = clut_of(colours);
                want.palette = quads(colours);
                if (depth == 1)
                    want.block = one_bit_block(indices, width, height);
                else
                    want.pixels = indices;
            } else {
                std::vector<uint32_t> colours;
                for (uint32_t i = 0; i < width * height; i++)
                    colours.push_back((i * 19 & 255) << 16 | (i * 53 & 255) << 8 | ((i * 101 + 7) & 255));
                rows = director_colour_rows(depth, width, height, colours);
                // 16-bit colours keep 5 bits per channel. The expected bytes take bits 3 to 7 of
                // blue, green and red (shifts 3, 11, 19), scaled by 255 / 31, so 31 gives 255 and
                // 16 gives 131. The other depths expect blue, green, red in full.
                for (uint32_t c : colours) {
                    if (depth == 16) {
                        for (int shift : {3, 11, 19}) want.pixels.push_back((uint8_t)((c >> shift & 31) * 255 / 31));
                    } else {
                        want.pixels.insert(want.pixels.end(), {(uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16)});
                    }
                }
            }
            const bytes data = packed ? packbits(rows) : rows;
            // Packed data the same size as the raw rows is read raw (see the test below), so the
            // packed form must have a different size.
            if (packed) {
                ASSERT_NE(data.size(), rows.size());
            }
            // The bounds run from 7, -2, so only the differences (right - left, bottom - top) set
            // the size. The CLUT's colours are expected even though id 3 is given.
            expect_decoded(bitd_chunk_file({7, -2, 7 + (int32_t)width, -2 + (int32_t)height, depth, 3}, data, clut),
                           want);
        }
    }
}

TEST(directordats, a_2_bit_row_of_width_6_is_two_bytes_whose_last_gives_two_pixels) {
    // Each 12-bit row takes two bytes. 0x1B is 00 01 10 11, giving pixels 0 1 2 3, and the high
    // half of 0xE0 gives 3 2. The second row, 0xE4 0x50, gives 3 2 1 0 1 1. With no CLUT and id 0,
    // depth 2 uses a four-step ramp from white to black.
    expected_picture want = expected_for(2, 6, 2);
    want.palette = quads({0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000});
    want.pixels = {0, 1, 2, 3, 3, 2, 3, 2, 1, 0, 1, 1};
    expect_decoded(bitd_chunk_file({0, 0, 6, 2, 2, 0}, {0x1B, 0xE0, 0xE4, 0x50}, {}), want);
}

TEST(directordats, without_a_clut_the_grey_ramps_and_the_built_in_tables_colour_the_picture) {
    // A 1-bit bitmap shows set bits black on white.
    expected_picture one = expected_for(1, 3, 1);
    one.palette = quads({0xFFFFFF, 0x000000});
    one.block = one_bit_block({1, 0, 1}, 3, 1);
    // 0xA0 is 1010 0000, giving pixels 1 0 1; id -5 does not change the two colours.
    expect_decoded(bitd_chunk_file({0, 0, 3, 1, 1, -5}, {0xA0, 0x00}, {}), one);

    // Depth 8: the cube for 0 and every positive or unknown id, the ramp for -2.
    std::vector<uint32_t> cube;
    // The 6 x 6 x 6 cube runs from white to black in steps of 0x33. Its final black is removed and
    // placed last, after ten in-between levels each of red, green, blue and grey: 215 + 30 + 10 +
    // 1 = 256 entries.
    const uint32_t levels[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
    for (uint32_t r : levels)
        for (uint32_t g : levels)
            for (uint32_t b : levels) cube.push_back(r << 16 | g << 8 | b);
    cube.pop_back();
    const uint32_t between[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (int shift : {16, 8, 0})
        for (uint32_t v : between) cube.push_back(v << shift);
    for (uint32_t v : between) cube.push_back(v * 0x010101);
    cube.push_back(0);
    std::vector<uint32_t> ramp;
    // Ramp -2 runs from white at index 0 to black at index 255.
    for (uint32_t i = 0; i < 256; i++) ramp.push_back((255 - i) * 0x010101);
    for (auto [id, table] : std::vector<std::pair<int32_t, std::vector<uint32_t>>>{
             {0, cube}, {1, cube}, {300, cube}, {-7, cube}, {-2, ramp}}) {
        SCOPED_TRACE(id);
        expected_picture want = expected_for(8, 2, 1);
        want.palette = quads(table);
        want.pixels = {0, 255};
        expect_decoded(bitd_chunk_file({0, 0, 2, 1, 8, id}, {0, 255}, {}), want);
    }

    // Depth 4: every table in full.
    const std::map<int32_t, std::vector<uint32_t>> sixteen = {
        {-1, {0xffffff, 0x000aff, 0x5f00ff, 0xc500ff, 0xff00d2, 0xff006c, 0xff0006, 0xff5f00, 0xffc500, 0xd2ff00,
              0x6cff00, 0x06ff00, 0x00ff5f, 0x00ffc5, 0x00d2ff, 0x000000}},
        {-2, {0xffffff, 0xeeeeee, 0xdddddd, 0xcccccc, 0xbbbbbb, 0xaaaaaa, 0x999999, 0x888888, 0x777777, 0x666666,
              0x555555, 0x444444, 0x333333, 0x222222, 0x111111, 0x000000}},
        {-3, {0xffffff, 0xfdbe47, 0xef6548, 0xc83744, 0xe6438b, 0x9146b8, 0x4b44db, 0x46b9ee, 0x5ccb53, 0x488c50,
              0x947848, 0xf8d349, 0xe94b62, 0xba48b9, 0x8888e6, 0x000000}},
        {-4, {0xffffff, 0xfccc03, 0xf34402, 0xc8040d, 0xcb034a, 0x960395, 0x1b00c1, 0x0172e2, 0x17b34d, 0x067411,
              0x4a3306, 0xf0e504, 0xdc0706, 0xe10789, 0x2020d7, 0x000000}},
        {-5, {0xffffff, 0xbebebe, 0xffe600, 0x808080, 0x562c05, 0x7c601b, 0x009e00, 0x006411, 0xde00bf, 0x4600a5,
              0xfa0039, 0xff8c32, 0x0000ea, 0x02abea, 0x646464, 0x000000}},
        {-6, {0xffffff, 0x00ffff, 0xff00ff, 0x0000ff, 0xffff00, 0x00ff00, 0xff0000, 0x808080, 0xa0a0a4, 0x008080,
              0x800080, 0x000080, 0x808000, 0x008000, 0x800000, 0x000000}},
        {0, {0xffffff, 0xbebebe, 0xffe600, 0x808080, 0x9fd8ff, 0x7c601b, 0x009e00, 0x8ed200, 0xde00bf, 0x8d00a3,
             0xfa0039, 0xff8c32, 0x0000ea, 0x00f0db, 0x646464, 0x000000}}};
    // Each pair is an id and the table it should take: -100 and -101 take -6's table, while 9 and
    // -99 take 0's. The byte 0x1F holds the pixels 1 and 15.
    for (auto [id, listed] : std::vector<std::pair<int32_t, int32_t>>{
             {-1, -1}, {-2, -2}, {-3, -3}, {-4, -4}, {-5, -5}, {-6, -6}, {-100, -6}, {-101, -6}, {0, 0}, {9, 0}, {-99, 0}}) {
        SCOPED_TRACE(id);
        expected_picture want = expected_for(4, 2, 1);
        want.palette = quads(sixteen.at(listed));
        want.pixels = {1, 15};
        expect_decoded(bitd_chunk_file({0, 0, 2, 1, 4, id}, {0x1F, 0x00}, {}), want);
    }

    // The first and the last entries of the seven other 256-entry tables, as the format lists them.
    const std::vector<uint32_t> grey_end = {0x505050, 0x404040, 0x303030, 0x202020, 0x101010, 0x000000};
    const std::vector<uint32_t> first_of_100 = {0xffffff, 0x00ffff, 0xff00ff, 0x0000ff, 0xffff00,
                                                0x00ff00, 0xff0000, 0x808080, 0xa0a0a4, 0xfffbf0};
    // first lists the entries from index 0; last lists the entries that end at index 255.
    struct known {
        int32_t id;
        std::vector<uint32_t> first, last;
    };
    for (const known& k : std::vector<known>{
             {-1, {0xffffff, 0x0069ff, 0x0063ff, 0x005dff, 0x0056ff, 0x0050ff}, grey_end},
             {-3, {0xffffff, 0xfefef2, 0xfefde6, 0xfefdda, 0xfefcce, 0xfefbc2}, grey_end},
             {-4, {0xffffff, 0xfefeee, 0xfefddd, 0xfefccc, 0xfefbbc, 0xfdfaab}, grey_end},
             {-5, {0xffffff, 0x592b85, 0x5d215f, 0x7b2852, 0x9a3044, 0xa13d42}, grey_end},
             {-6,
              {0xffffff, 0x664c80, 0x5f426c, 0x583759, 0x75475e, 0x945863},
              {0x555555, 0x444444, 0x333333, 0x222222, 0x111111, 0x000000}},
             {-100, first_of_100, {0xc0c0c0, 0x00bfbf, 0xbf00bf, 0x0000bf, 0xbfbf00, 0x00bf00, 0xbf0000, 0x000000}},
             {-101, first_of_100, {0xc0c0c0, 0x008080, 0x800080, 0x000080, 0x808000, 0x008000, 0x800000, 0x000000}}}) {
        SCOPED_TRACE(k.id);
        vmx::picture pic;
        ASSERT_EQ(bitd().get_picture(bitd_chunk_file({0, 0, 2, 1, 8, k.id}, {0, 255}, {}), &pic), ERR_OK);
        // Only the ends of each table are checked, and the last entries are placed so that the
        // final one lands on index 255.
        const RGBQUAD* palette = pic.info()->palette;
        for (size_t i = 0; i < k.first.size(); i++) EXPECT_TRUE(same_entry(palette[i], k.first[i])) << i;
        for (size_t i = 0; i < k.last.size(); i++)
            EXPECT_TRUE(same_entry(palette[256 - k.last.size() + i], k.last[i])) << 256 - k.last.size() + i;
        // Index 255 must come through unchanged in the pixel data.
        EXPECT_EQ(pic.bits()[1], 255);
    }
}

TEST(directordats, the_games_256_entry_palettes_first_last_and_between) {
    struct entry {
        int index;
        uint32_t rgb;
    };
    // Entries spot-checked inside the tables; -100 and -101 differ at indices 246 and 249 but
    // agree at 0, 77 and 255.
    const std::vector<std::pair<int32_t, std::vector<entry>>> tables = {
        {-1, {{0, 0xffffff}, {77, 0xff007f}, {166, 0x46ff00}, {255, 0x000000}}},
        {-3, {{0, 0xffffff}, {77, 0xe54aa9}, {166, 0x8c6e48}, {255, 0x000000}}},
        {-4, {{0, 0xffffff}, {77, 0xdb0688}, {166, 0x613804}, {255, 0x000000}}},
        {-5, {{0, 0xffffff}, {77, 0x001a00}, {166, 0xc44560}, {255, 0x000000}}},
        {-6, {{0, 0xffffff}, {77, 0xdfb1b7}, {166, 0x497e49}, {255, 0x000000}}},
        {-100, {{0, 0xffffff}, {77, 0x99ff00}, {246, 0xa4c8f0}, {249, 0x00bfbf}, {255, 0x000000}}},
        {-101, {{0, 0xffffff}, {77, 0x99ff00}, {246, 0xa6c8f0}, {249, 0x008080}, {255, 0x000000}}},
    };
    for (const auto& [id, entries] : tables) {
        SCOPED_TRACE(id);
        vmx::picture pic;
        ASSERT_EQ(bitd().get_picture(bitd_chunk_file({0, 0, 2, 1, 8, id}, {0, 255}, {}), &pic), ERR_OK);
        for (const entry& e : entries) EXPECT_TRUE(same_entry(pic.info()->palette[e.index], e.rgb)) << e.index;
    }
}

TEST(directordats, headers_that_break_a_rule_are_refused) {
    const bytes rows = {1, 2, 3, 4, 5, 6, 7, 8};  // 8 bits, 4 x 2
    const bytes clut = clut_of(std::vector<uint32_t>(256, 0x123456));
    auto with = [&](bitd_fields f, const bytes& c = {}) { return bitd_chunk_file(f, rows, c); };
    // Bounds 0,0 to 4,2 at depth 8, which needs exactly the eight bytes of rows.
    const bitd_fields plain{0, 0, 4, 2, 8, 0};
    // Joins a header with chosen offsets and sizes to any following bytes, so the header can
    // disagree with what follows.
    auto header = [&](const bitd_fields& f, uint32_t bitd_offset, uint32_t bitd_size, uint32_t clut_offset, uint32_t clut_size,
                      const bytes& after) {
        bytes b = bitd_header_bytes(f, bitd_offset, bitd_size, clut_offset, clut_size);
        b.insert(b.end(), after.begin(), after.end());
        return b;
    };
    bytes other_magic = with(plain);
    // Changes one byte of the magic.
    other_magic[7] = 'E';
    bytes trailing = with(plain);
    trailing.push_back(0);
    bytes clut_trailing = with(plain, clut);
    clut_trailing.push_back(0);
    // Rows followed by a full CLUT, for a header that declares one entry fewer.
    bytes with_clut = rows;
    with_clut.insert(with_clut.end(), clut.begin(), clut.end());
    struct row {
        const char* name;
        bytes file;
        ERRCODE expected;
    };
    // The rows must start at offset 48 with a size that is nonzero and fits the file. Width and
    // height must each be at least 1 and below 0x8000. Bytes after the rows are accepted only when
    // there is no CLUT, and a CLUT must hold exactly 256 six-byte entries.
    const std::vector<row> rows_table = {
        {"a plain bitmap", with(plain), ERR_OK},
        {"the header alone", bitd_header_bytes(plain, 48, 0, 0, 0), NO},
        {"another magic", other_magic, NO},
        {"BITD at 49", header(plain, 49, 7, 0, 0, rows), NO},
        {"BITD of 0 bytes", header(plain, 48, 0, 0, 0, rows), NO},
        {"BITD larger than the file", header(plain, 48, 9, 0, 0, rows), NO},
        {"BITD size near 2^32", header(plain, 48, 0xFFFFFFFF, 0, 0, rows), NO},
        {"width 0", with({5, 0, 5, 2, 8, 0}), NO},
        {"height 0", with({0, 5, 4, 5, 8, 0}), NO},
        {"right left of left", with({4, 0, 0, 2, 8, 0}), NO},
        {"bottom above top", with({0, 2, 4, 0, 8, 0}), NO},
        {"width 0x8000", with({-0x4000, 0, 0x4000, 2, 8, 0}), NO},
        {"height 0x8000", with({0, 0, 4, 0x8000, 8, 0}), NO},
        {"depth 0", with({0, 0, 4, 2, 0, 0}), NO},
        {"depth 3", with({0, 0, 4, 2, 3, 0}), NO},
        {"depth 12", with({0, 0, 4, 2, 12, 0}), NO},
        {"trailing bytes without a CLUT", trailing, ERR_OK},
        {"a CLUT of 6 x 256 bytes", with(plain, clut), ERR_OK},
        {"a CLUT and trailing bytes", clut_trailing, NO},
        {"a CLUT of 6 x 255 bytes", with(plain, bytes(clut.begin(), clut.end() - 6)), NO},
        {"a CLUT size short of the file", header(plain, 48, 8, 56, 6 * 255, with_clut), NO},
        {"a CLUT at depth 32, 6 x 2^32 bytes taken as 0", header({0, 0, 4, 2, 32, 0}, 48, 8, 56, 0, rows), NO},
    };
    // Both entry points must give the same answer for every case.
    for (const row& r : rows_table) {
        EXPECT_EQ(bitd().is_supported(r.file), r.expected) << r.name;
        vmx::picture pic;
        EXPECT_EQ(bitd().get_picture(r.file, &pic), r.expected) << r.name << " (GetPicture)";
    }
}

TEST(directordats, packbits_that_miss_the_rows_are_refused_and_codes_past_them_are_corrupt) {
    // 8 bits, 130 x 1: rows of 130 bytes.
    bytes run_of_129 = {0x80, 7, 0x00, 9};
    // 0x80 is taken as a run of 129 sevens and 0x00 as a one-byte literal, 9, which fills the 130
    // bytes exactly.
    expected_picture want = expected_for(8, 130, 1);
    want.palette = quads(std::vector<uint32_t>(256, 0x010203));
    want.pixels = bytes(129, 7);
    want.pixels.push_back(9);
    expect_decoded(bitd_chunk_file({0, 0, 130, 1, 8, 0}, run_of_129, clut_of(std::vector<uint32_t>(256, 0x010203))),
                   want);

    // 8 bits, 4 x 2: rows of 8 bytes.
    struct row {
        const char* name;
        bytes code;
        ERRCODE expected;
    };
    // 0xFB repeats the next byte 6 times and 0x01 copies 2 bytes, for 6 + 2 = 8. Codes that leave
    // the rows short, or leave data unread, are refused with NO. Codes that would write past the 8
    // bytes, such as 0xFC (5) then 0xFB (6), or a run of 129, give ERR_CORRUPT.
    const std::vector<row> rows = {
        {"a run and a literal that fill the rows", {0xFB, 1, 0x01, 2, 3}, ERR_OK},
        {"a code that stops short", {0xFB, 1, 0x00, 2}, NO},
        {"a literal that reads past the data", {0xFB, 1, 0x01, 2}, NO},
        {"a code left over", {0xF9, 1, 0x00, 5}, NO},
        {"a run past the rows", {0xFC, 1, 0xFB, 2}, ERR_CORRUPT},
        {"a run of 129", {0x80, 1}, ERR_CORRUPT},
        {"a literal past the rows", {0xFC, 1, 0x04, 1, 2, 3, 4, 5, 6}, ERR_CORRUPT},
    };
    for (const row& r : rows) {
        // Eight bytes of data would be read raw, so every code here must have another size.
        ASSERT_NE(r.code.size(), 8u) << r.name;
        vmx::picture pic;
        EXPECT_EQ(bitd().get_picture(bitd_chunk_file({0, 0, 4, 2, 8, 0}, r.code, {}), &pic), r.expected) << r.name;
    }
}

TEST(directordats, data_the_size_of_the_raw_rows_are_read_raw_even_when_they_would_unpack) {
    // {0xFD, 9, 9, 9} would unpack to 4 bytes 9 9 9 9 and leave a code over; 4 bytes long, it is the rows.
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 256; i++) colours.push_back(i * 0x010203);
    expected_picture want = expected_for(8, 2, 2);
    want.palette = quads(colours);
    // The pixels are the data bytes as they stand.
    want.pixels = {0xFD, 0x09, 0x09, 0x09};
    expect_decoded(bitd_chunk_file({0, 0, 2, 2, 8, 0}, {0xFD, 0x09, 0x09, 0x09}, clut_of(colours)), want);
}

TEST(directordats, cancelling_from_progress_frees_and_answers_cancelled) {
    const bytes rows(64 * 64, 5);
    for (const bytes& data : {rows, packbits(rows)}) {
        // Cancels once progress reaches half (done * 2 >= total), in both raw and packed decoding.
        test_host().progress_observer = [](int done, int total) { return done * 2 >= total ? 1 : 0; };
        vmx::picture pic;
        EXPECT_EQ(bitd().get_picture(bitd_chunk_file({0, 0, 64, 64, 8, 0}, data, {}), &pic), ERR_CANCELLED);
        // Cleared before the check so that later tests sharing the host are not cancelled.
        test_host().progress_observer = nullptr;
        // A cancelled decode leaves the picture without info.
        EXPECT_EQ(pic.info(), nullptr);
    }
}

TEST(directordats, damaged_files_give_a_code_or_a_picture) {
    damage_sweep how;
    // Each damaged copy of every sample bitmap must either decode or fail with NO or ERR_CORRUPT.
    how.allowed = {ERR_NOT_SUPPORTED, ERR_CORRUPT};
    how.step = 2;
    for (const auto& [name, file] : sample_director_bitmaps()) {
        SCOPED_TRACE(name);
        sweep_damaged_inputs(bitd(), file, how);
    }
}

}  // namespace
