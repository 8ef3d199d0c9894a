// The G24 family's shared pieces on their own: the dry run's end rules and its 64-bit count, the decoder's
// pieces, and the PiasDATs code check.
#include "g24_family.h"
#include "g24_code.h"
#include "piasdats_codes.h"

namespace {

ERRCODE scan(const bytes& code, uint32_t row_length, uint32_t rows, g24_end end) {
    memory_stream m(code);
    return g24_scan(m.s, row_length, rows, end);
}

TEST(g24_scan, end_rules) {
    const bytes rows = file_rows(pattern_indices(6, 5, 256), 6, 8, 5, true);
    const bytes exact = g24_lzss(rows);
    auto plus = [&](size_t n) {
        bytes b = exact;
        b.insert(b.end(), n, 0x55);
        return b;
    };
    bytes shorter = exact;
    shorter.pop_back();
    // 4 bytes owed: a literal, then a reference of 18.
    const bytes overshoot = {0x01, 9, 0xEE, 0xFF}, overshoot_then_one = {0x01, 9, 0xEE, 0xFF, 0};
    struct end_case {
        const char* name;
        bytes code;
        uint32_t row_length, rows;
        bool exact, overshoot, slack;
    };
    const end_case cases[] = {
        {"exact", exact, 8, 5, true, true, true},
        {"one byte more", plus(1), 8, 5, false, false, true},
        {"511 more", plus(511), 8, 5, false, false, true},
        {"512 more", plus(512), 8, 5, false, false, false},
        {"one byte less", shorter, 8, 5, false, false, false},
        {"a last token past the rows", overshoot, 4, 1, false, true, true},
        {"a byte after it", overshoot_then_one, 4, 1, false, false, true},
        {"no code", {}, 4, 1, false, false, false},
        // A flag byte must announce a token that follows it.
        {"a flag byte alone", {0xFF}, 4, 1, false, false, false},
        {"half a reference", {0x00, 0xEE}, 4, 1, false, false, false},
    };
    for (const end_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto want = [](bool ok) { return ok ? ERR_OK : ERR_NOT_SUPPORTED; };
        EXPECT_EQ(scan(c.code, c.row_length, c.rows, g24_end::exact), want(c.exact));
        EXPECT_EQ(scan(c.code, c.row_length, c.rows, g24_end::overshoot), want(c.overshoot));
        EXPECT_EQ(scan(c.code, c.row_length, c.rows, g24_end::overshoot_slack), want(c.slack));
    }
}

// 0x7FFF rows of 0x18000 bytes are 0xBFFE8000 bytes owed, negative as a signed 32-bit count: "nothing owed".
TEST(g24_scan, counts_what_is_owed_in_64_bits) {
    for (g24_end end : {g24_end::exact, g24_end::overshoot, g24_end::overshoot_slack}) {
        EXPECT_EQ(scan({}, 0x18000, 0x7FFF, end), ERR_NOT_SUPPORTED);
        EXPECT_EQ(scan({0x01, 9, 0xEE, 0xFF}, 0x18000, 0x7FFF, end), ERR_NOT_SUPPORTED);
    }
}

// The scan starts where the stream stands.
TEST(g24_scan, starts_at_the_streams_position) {
    bytes file = {0xFF, 0xFF, 0xFF};
    const bytes code = g24_lzss(bytes(12, 3));
    file.insert(file.end(), code.begin(), code.end());
    memory_stream m(file);
    m.s.seek(3, SEEK_FROM_START);
    EXPECT_EQ(g24_scan(m.s, 12, 1, g24_end::exact), ERR_OK);
}

bytes decode_in_pieces(const bytes& code, size_t total, size_t piece) {
    memory_stream m(code);
    g24_decoder d(m.s);
    bytes out(total, 0xCC);
    for (size_t at = 0; at < total; at += piece) {
        const uint32_t n = (uint32_t)std::min(piece, total - at);
        EXPECT_EQ(d.decode(m.s, out.data() + at, n), n);
    }
    EXPECT_FALSE(d.cut());
    return out;
}

// A reference cut by a piece's end goes on in the next piece, whatever the pieces' sizes.
TEST(g24_decoder, pieces_of_any_size_make_the_same_bytes) {
    bytes data = pattern_indices(40, 30, 6);
    for (size_t i = 0; i < 200; i++) data[i] = 0;  // long runs: references of 18
    const bytes code = g24_lzss(data);
    for (size_t piece : {1, 2, 3, 5, 17, 18, 19, 40, 1200}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        EXPECT_EQ(decode_in_pieces(code, data.size(), piece), data);
    }
}

TEST(g24_decoder, ends_with_the_code) {
    // Half a reference: the code is cut.
    memory_stream half({0x01, 'A', 0xEE});
    g24_decoder cut(half.s);
    BYTE out[8] = {};
    EXPECT_EQ(cut.decode(half.s, out, 8), 1u);
    EXPECT_TRUE(cut.cut());
    EXPECT_EQ(cut.decode(half.s, out, 8), 0u);

    // A last flag byte whose bits announce more than follows: the code has ended, not been cut.
    memory_stream flags({0xFF, 'A', 'B'});
    g24_decoder ended(flags.s);
    EXPECT_EQ(ended.decode(flags.s, out, 8), 2u);
    EXPECT_FALSE(ended.cut());
    BYTE last[4];
    ended.recent(last, 4);
    EXPECT_EQ(bytes(last, last + 4), (bytes{0, 0, 'A', 'B'}));

    // The decoder reads no further than the stream's end from where it started, whatever the code says.
    memory_stream tail({0x00, 0x00, 0xEE, 0xF0});
    tail.s.seek(2, SEEK_FROM_START);
    g24_decoder from_two(tail.s);
    EXPECT_EQ(from_two.decode(tail.s, out, 8), 0u);
    EXPECT_TRUE(from_two.cut());
}

TEST(piasdats_codes, cover_the_picture_once) {
    struct codes_case {
        const char* name;
        words codes;
        uint32_t width, height;
        bool ok;
    };
    const codes_case cases[] = {
        {"literals", {1, 2, 3, 4}, 2, 2, true},
        {"a copy of 9", {1, 0xF001}, 5, 2, true},
        {"one code too many", {1, 2, 3, 4, 5}, 2, 2, false},
        {"one pixel short", {1, 2, 3}, 2, 2, false},
        {"the last reaching 8 past", {1, 0xF001}, 1, 2, true},
        {"codes after one that reached past are not looked at", {1, 0xF001, 7, 7, 7}, 1, 2, true},
        {"no codes", {}, 1, 1, false},
        {"the largest picture, one code", {0xF001}, 0x7FFF, 0x7FFF, false},
    };
    for (const codes_case& c : cases) {
        SCOPED_TRACE(c.name);
        memory_stream m(word_bytes(c.codes));
        EXPECT_EQ(check_piasdats_codes(m.s, c.width, c.height, (uint32_t)(2 * c.codes.size())), c.ok);
    }
}

}  // namespace
