// TIM pictures through the built tim-pic: every pixel mode with its exact pixels and palette, the
// transparency rules, the header rules, cancelling, and a truncation and byte-flip sweep; and the shared header
// check on its own.
#include <cstring>

#include "picture_harness.h"
#include "tim_header.h"
#include "tim_writer.h"

namespace {

uint8_t c5(uint32_t v) { return (uint8_t)(v * 255 / 31); }
RGBQUAD quad(uint16_t word) { return RGBQUAD{c5(word >> 10 & 31), c5(word >> 5 & 31), c5(word & 31), 0}; }

std::vector<uint16_t> ramp(size_t n, uint32_t seed) {
    std::vector<uint16_t> t(n);
    for (size_t i = 0; i < n; i++) t[i] = tim_word((uint32_t)(i * 3 + seed) & 31, (uint32_t)(i * 5 + 1) & 31, (uint32_t)(i + seed * 7) & 31, i % 4 == 0);
    return t;
}

expected_picture expected(uint32_t width, uint32_t height, int depth) {
    expected_picture e;
    e.width = (int32_t)width;
    e.height = (int32_t)height;
    e.source_depth = depth;
    e.bit_count = (uint16_t)(depth <= 8 ? depth : 24);
    return e;
}

// The check on its own, as the archive plug-in runs it on an unpacked member.
TEST(tim, the_header_check_fills_its_record_from_a_memory_stream) {
    tim_fields s;
    s.mode = 0;
    s.tables = {ramp(16, 6), ramp(16, 7)};
    s.units = 3;
    s.height = 5;
    s.rows = bytes(30, 0x42);
    bytes file = tim_file(s);
    bitstream stream(nullptr);
    stream.open_memory("member", file.data(), (uint32_t)file.size(), false, 0);
    tim_header h;
    ASSERT_TRUE(check_tim_header(&stream, &h));
    EXPECT_EQ(h.depth, 4u);
    EXPECT_EQ(h.width, 12u);
    EXPECT_EQ(h.height, 5u);
    EXPECT_EQ(h.has_clut, 1);
    EXPECT_EQ(std::vector<uint16_t>(h.clut, h.clut + 16), s.tables[0]);
    // Twice in a row: the check rewinds by itself.
    EXPECT_TRUE(check_tim_header(&stream, &h));
    file.push_back(0);
    stream.open_memory("member", file.data(), (uint32_t)file.size(), false, 0);
    EXPECT_FALSE(check_tim_header(&stream, &h));
    stream.close();
}

TEST(tim, four_bit_pictures_swap_their_nibbles_into_place) {
    plugin_runner p("tim-pic");
    tim_fields s;
    s.mode = 0;
    s.tables = {ramp(16, 1), ramp(16, 9)};  // the second table is never used
    s.units = 2;                            // 8 pixels
    s.height = 3;
    const bytes indices = pattern_indices(8, 3, 16);
    s.rows = tim_rows4(indices);
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(tim_file(s), &pic), ERR_OK);
    expected_picture e = expected(8, 3, 4);
    for (uint16_t w : s.tables[0]) e.palette.push_back(quad(w));
    e.pixels = indices;
    expect_picture(pic, e);
}

TEST(tim, eight_bit_15_bit_and_24_bit_pictures) {
    plugin_runner p("tim-pic");
    {
        tim_fields s;
        s.mode = 1;
        s.tables = {ramp(256, 3)};
        s.units = 3;
        s.height = 2;
        s.rows = pattern_indices(6, 2, 256, 4);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(tim_file(s), &pic), ERR_OK);
        expected_picture e = expected(6, 2, 8);
        for (uint16_t w : s.tables[0]) e.palette.push_back(quad(w));
        e.pixels = s.rows;
        expect_picture(pic, e);
    }
    {
        tim_fields s;
        s.mode = 2;
        s.clut = false;
        s.units = 5;
        s.height = 2;
        const std::vector<uint16_t> words = {tim_word(31, 0, 0), tim_word(0, 31, 0), tim_word(0, 0, 31), 0x8000, tim_word(1, 2, 3, true),
                                             tim_word(16, 8, 4), tim_word(31, 31, 31), 0x7FFF, tim_word(5, 5, 5), 0x8421};
        s.rows = tim_rows15(words);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(tim_file(s), &pic), ERR_OK);
        expected_picture e = expected(5, 2, 15);
        for (uint16_t w : words) {
            e.pixels.push_back(c5(w >> 10 & 31));
            e.pixels.push_back(c5(w >> 5 & 31));
            e.pixels.push_back(c5(w & 31));
        }
        expect_picture(pic, e);
    }
    {
        tim_fields s;
        s.mode = 3;
        s.clut = false;
        s.units = 6;  // 4 pixels
        s.height = 2;
        s.rows = pattern_indices(24, 1, 256, 7);  // red, green, blue triples
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(tim_file(s), &pic), ERR_OK);
        expected_picture e = expected(4, 2, 24);
        for (size_t i = 0; i + 2 < s.rows.size(); i += 3) {
            e.pixels.push_back(s.rows[i + 2]);
            e.pixels.push_back(s.rows[i + 1]);
            e.pixels.push_back(s.rows[i]);
        }
        expect_picture(pic, e);
    }
}

TEST(tim, the_colour_word_0000_is_transparent) {
    plugin_runner p("tim-pic");
    const auto fifteen = [&](const std::vector<uint16_t>& words) {
        tim_fields s;
        s.mode = 2;
        s.clut = false;
        s.units = (uint16_t)words.size();
        s.height = 1;
        s.rows = tim_rows15(words);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(tim_file(s), &pic), ERR_OK);
        return pic;
    };
    const auto bgr = [](const vmx::picture& pic, int x) {
        return std::vector<uint8_t>(pic.bits() + 3 * x, pic.bits() + 3 * x + 3);
    };
    const std::vector<uint8_t> black = {0, 0, 0}, one = {1, 1, 1};
    {
        // Transparent and opaque black together: the transparent pixels take (1, 1, 1).
        const vmx::picture pic = fifteen({0x0000, 0x8000, tim_word(31, 0, 0), 0x0000});
        EXPECT_EQ(std::vector<uint8_t>(pic.info()->transparent, pic.info()->transparent + 4), (std::vector<uint8_t>{1, 1, 1, 0}));
        EXPECT_EQ(bgr(pic, 0), one);
        EXPECT_EQ(bgr(pic, 1), black);
        EXPECT_EQ(bgr(pic, 3), one);
    }
    {
        const vmx::picture pic = fifteen({0x0000, tim_word(31, 0, 0)});
        EXPECT_EQ(std::vector<uint8_t>(pic.info()->transparent, pic.info()->transparent + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
        EXPECT_EQ(bgr(pic, 0), black);
    }
    for (const std::vector<uint16_t>& words : {std::vector<uint16_t>{0x8000, 0x0421}, std::vector<uint16_t>{0x0421, 0x0001}}) {
        const vmx::picture pic = fifteen(words);
        EXPECT_EQ(pic.info()->transparent[3], 0xFF);
    }
    // Tables: the first 0x0000 entry is the transparent index and stands for every other.
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        tim_fields s;
        s.mode = mode;
        std::vector<uint16_t> table = ramp(mode == 0 ? 16 : 256, 2);
        for (uint16_t& w : table)
            if (w == 0) w = 1;
        table[3] = table[7] = table[12] = 0;
        s.tables = {table};
        s.units = 4;
        s.height = 1;
        const bytes indices = mode == 0 ? bytes{7, 3, 12, 1, 7, 7, 0, 15, 2, 3, 12, 4, 5, 6, 7, 8}
                                        : bytes{7, 3, 12, 1, 200, 7, 0, 15};
        s.rows = mode == 0 ? tim_rows4(indices) : indices;
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(tim_file(s), &pic), ERR_OK);
        expected_picture e = expected((uint32_t)indices.size(), 1, mode == 0 ? 4 : 8);
        e.transparent[0] = 3;
        e.transparent[3] = 0;
        for (uint16_t w : table) e.palette.push_back(quad(w));
        for (uint8_t i : indices) e.pixels.push_back(i == 7 || i == 12 ? 3 : i);
        expect_picture(pic, e);
    }
}

TEST(tim, header_rules) {
    plugin_runner p("tim-pic");
    tim_fields base;
    base.mode = 1;
    base.tables = {ramp(256, 5)};
    base.units = 2;
    base.height = 2;
    base.rows = bytes(8, 1);
    const auto with = [&](const std::function<void(tim_fields&)>& change) {
        tim_fields s = base;
        change(s);
        return tim_file(s);
    };
    const auto patched = [&](size_t at, uint32_t v) {
        bytes b = tim_file(base);
        set_u32(b, at, v);
        return b;
    };
    const size_t image = 8 + 12 + 512;
    struct row {
        const char* what;
        bytes file;
        ERRCODE expected;
    } rows[] = {
        {"as built", tim_file(base), ERR_OK},
        {"12 bytes", [&] { bytes b = tim_file(base); b.resize(12); return b; }(), ERR_NOT_SUPPORTED},
        {"another identifier", patched(0, 0x11), ERR_NOT_SUPPORTED},
        {"a flag bit above 3", patched(4, 0x19), ERR_NOT_SUPPORTED},
        {"mode 4", patched(4, 0x0C), ERR_NOT_SUPPORTED},
        {"mode 0 without its table bit", with([](tim_fields& s) { s.mode = 0; s.clut = false; s.tables.clear(); s.rows = bytes(8, 0x21); }), ERR_NOT_SUPPORTED},
        {"mode 2 with a table", with([](tim_fields& s) { s.mode = 2; s.tables = {ramp(16, 1)}; }), ERR_NOT_SUPPORTED},
        {"16 colours in mode 1", with([](tim_fields& s) { s.tables = {ramp(16, 1)}; }), ERR_NOT_SUPPORTED},
        {"a table count that disagrees", patched(16, 256 | 2u << 16), ERR_NOT_SUPPORTED},
        {"a table block of 12 bytes", patched(8, 12), ERR_NOT_SUPPORTED},
        {"a table block past the end", patched(8, 0x7FFFFFFF), ERR_NOT_SUPPORTED},
        {"two tables", with([](tim_fields& s) { s.tables.push_back(ramp(256, 9)); }), ERR_OK},
        {"a width of 0", with([](tim_fields& s) { s.units = 0; s.rows.clear(); }), ERR_NOT_SUPPORTED},
        {"a height of 0", with([](tim_fields& s) { s.height = 0; s.rows.clear(); }), ERR_NOT_SUPPORTED},
        {"a trailing byte", [&] { bytes b = tim_file(base); b.push_back(0); return b; }(), ERR_NOT_SUPPORTED},
        {"a row byte missing", [&] { bytes b = tim_file(base); b.pop_back(); return b; }(), ERR_NOT_SUPPORTED},
        {"an image block longer than the file", patched(image, 12 + 8 + 1), ERR_NOT_SUPPORTED},
        {"an image block shorter than its rows", patched(image, 1), ERR_OK},
        {"mode 3, one unit", with([](tim_fields& s) { s.mode = 3; s.clut = false; s.units = 1; s.rows = bytes(4, 0); }), ERR_NOT_SUPPORTED},
        {"mode 3, two units", with([](tim_fields& s) { s.mode = 3; s.clut = false; s.units = 2; s.rows = bytes(8, 0); }), ERR_NOT_SUPPORTED},
        {"mode 3, three units", with([](tim_fields& s) { s.mode = 3; s.clut = false; s.units = 3; s.rows = bytes(12, 0); }), ERR_OK},
        {"rows of 2^33 bytes promised", with([](tim_fields& s) { s.units = 0xFFFF; s.height = 0xFFFF; }), ERR_NOT_SUPPORTED},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(p.is_supported(r.file), r.expected);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(r.file, &pic), r.expected);
    }
}

TEST(tim, cancelling_stops_the_decode) {
    plugin_runner p("tim-pic");
    tim_fields s;
    s.mode = 2;
    s.clut = false;
    s.units = 4;
    s.height = 64;
    s.rows = bytes(8 * 64, 0x11);
    progress_recorder host(32);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(tim_file(s), &pic, test_host().cb()), ERR_CANCELLED);
}

TEST(tim, truncated_or_damaged_files_give_a_result) {
    plugin_runner p("tim-pic");
    tim_fields s;
    s.mode = 0;
    s.tables = {ramp(16, 4)};
    s.units = 2;
    s.height = 2;
    s.rows = tim_rows4(pattern_indices(8, 2, 16));
    damage_sweep refused;
    refused.allowed = {ERR_NOT_SUPPORTED};
    sweep_damaged_inputs(p, tim_file(s), refused);
    s.mode = 2;
    s.clut = false;
    s.tables.clear();
    s.rows = tim_rows15({0, 0x8000, 1, 2, 3, 4, 5, 6});
    sweep_damaged_inputs(p, tim_file(s), refused);
}

}  // namespace
