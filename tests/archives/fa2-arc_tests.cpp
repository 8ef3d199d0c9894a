// FA2 archives through the built plug-in: the packed stream's codes and control words, stored and packed
// directories, the member walk on 16-byte boundaries, shortcut tails and ExtractShortcut.
#include "archive_samples.h"
#include "fa2_writer.h"
#include "packed_test_util.h"

namespace {

const ERRCODE NO = ERR_NOT_SUPPORTED;
using code = fa2_code;

// These build the hand-placed codes that fa2_encode turns into a packed stream; END closes the
// stream.
code lit(uint8_t b) { return {code::literal, b}; }
code near(uint32_t d) { return {code::near_pair, d}; }
code far(uint32_t d) { return {code::far_pair, d}; }
code copy(uint32_t d, uint32_t n) { return {code::copy, d, n}; }
const code END{code::end, 0};

// Byte i is i * 7 + i / 256, cut to 8 bits. Because 7 is odd, the 256 bytes of a block all differ,
// and the i / 256 term shifts each block by one: byte 256 is 1 where byte 0 is 0. So the pattern
// never repeats at distance 256.
bytes counting(size_t n) {
    bytes out;
    for (size_t i = 0; i < n; i++) out.push_back((uint8_t)(i * 7 + i / 256));
    return out;
}

class fa2 : public one_plugin_test {
protected:
    fa2() : one_plugin_test("fa2-arc") {}
    // Extracts one packed member made of `stream` that says it unpacks to `size` bytes.
    extraction one_member(const bytes& stream, uint32_t size) {
        // The single record is named "M", and its last field, true, marks it as packed.
        return extract_all(p, dir.write("ONE.FA2", fa2_archive({{"M", stream, size, true}})));
    }
};

TEST_F(fa2, members_extract_and_read_back_through_their_shortcuts) {
    // Each check runs once with a stored directory and once with a packed one, and both must give
    // the same members.
    for (bool packed_directory : {false, true}) {
        SCOPED_TRACE(packed_directory ? "packed directory" : "stored directory");
        const std::vector<fa2_record> records = {
            fa2_packed("SUNSET.BMP", sample_bitmap_8bit()),
            fa2_stored("README.TXT", sample_text()),
            fa2_packed("FIFTEEN_CHARS.X", counting(5000)),
            fa2_stored("ODD", text_bytes("seventeen bytes!!")),
            fa2_packed("LEAVES.BMP", sample_bitmap_24bit()),
        };
        const std::string archive = dir.write("MIXED.FA2", fa2_archive(records, packed_directory));
        const std::map<std::string, bytes> want = {{"SUNSET.BMP", sample_bitmap_8bit()},
                                                   {"README.TXT", sample_text()},
                                                   {"FIFTEEN_CHARS.X", counting(5000)},
                                                   {"ODD", text_bytes("seventeen bytes!!")},
                                                   {"LEAVES.BMP", sample_bitmap_24bit()}};
        EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
        extraction e = extract_all(p, archive);
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, want);
        // Stored members read back with an empty tail; packed ones read back with "C\n" and their
        // unpacked size.
        const auto tails = read_back_shortcuts(p, archive, want);
        EXPECT_EQ(tails.at("README.TXT"), "");
        EXPECT_EQ(tails.at("FIFTEEN_CHARS.X"), "C\n5000\n");
        host.cb()->flags = CB_WRITE_SHORTCUTS;
        // The name is matched without regard to case, and the file is written under the name as
        // asked; the window covers the member's stored bytes.
        EXPECT_EQ(text_of(extract_one(p, archive, "leaves.bmp").files.at("leaves.bmp")),
                  shortcut_text(archive, fa2_member_offset(records, 4), records[4].stored.size(), "fa2",
                                "C\n" + std::to_string(sample_bitmap_24bit().size()) + "\n"));
        host.cb()->flags = 0;
    }
}

// Codes placed by hand: what each makes, and where the control words fall.
TEST_F(fa2, every_code_unpacks_as_its_table_says) {
    const bytes abc = text_bytes("abcdefgh");
    std::vector<code> letters;
    for (uint8_t b : abc) letters.push_back(lit(b));
    // This prefixes the eight literals "abcdefgh" and appends END, so each row's codes work on
    // those eight bytes.
    auto with = [&](std::vector<code> tail) {
        std::vector<code> all = letters;
        all.insert(all.end(), tail.begin(), tail.end());
        all.push_back(END);
        return all;
    };
    // 1 + 282 + 1 + 16 = 300 bytes of 'z', which is what the last row's codes make.
    bytes long_run(300, 'z');
    // 0x2000 = 8192 bytes give every distance below, up to 0x2000 itself, a byte to copy from.
    bytes counted = counting(0x2000);
    std::vector<code> far_codes;
    for (uint8_t b : counted) far_codes.push_back(lit(b));
    // A pair always makes 2 bytes and a copy makes its given length, byte by byte. A distance
    // shorter than the length repeats: copy(2, 10) after "gh" adds five more "gh".
    struct {
        const char* what;
        std::vector<code> codes;
        bytes member;
    } rows[] = {
        {"literals", with({}), abc},
        {"a pair from distance 1", with({near(1)}), text_bytes("abcdefghhh")},
        {"a pair from distance 8", with({near(8)}), text_bytes("abcdefghab")},
        {"a copy of 3, the shortest offset", with({copy(3, 3)}), text_bytes("abcdefghfgh")},
        {"a copy of 4", with({copy(8, 4)}), text_bytes("abcdefghabcd")},
        {"a copy of 6", with({copy(8, 6)}), text_bytes("abcdefghabcdef")},
        {"a copy of 10, overlapping", with({copy(2, 10)}), text_bytes("abcdefghghghghghgh")},
        {"a copy of 26", with({copy(1, 26)}), [] { bytes b = text_bytes("abcdefgh"); b.insert(b.end(), 26, 'h'); return b; }()},
        {"distance 1, length 282", {lit('z'), copy(1, 282), lit('z'), copy(1, 16), END}, long_run},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        extraction e = one_member(fa2_encode(r.codes), (uint32_t)r.member.size());
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"M", r.member}}));
    }

    // Every offset class and the far pairs, over 8 KiB of distinct bytes.
    struct {
        uint32_t distance;
        uint32_t length;
    } reach[] = {{256, 2}, {257, 2}, {0x8FF, 2}, {0x200, 3}, {0x201, 5}, {0x401, 9}, {0x801, 27}, {0x1001, 100},
                 {0x2000, 282}};
    for (const auto& r : reach) {
        SCOPED_TRACE(r.distance);
        std::vector<code> codes = far_codes;
        // Length 2 needs a pair, near up to distance 256 and far above it; longer matches use
        // copy.
        codes.push_back(r.length == 2 ? (r.distance <= 256 ? near(r.distance) : far(r.distance)) : copy(r.distance, r.length));
        codes.push_back(END);
        bytes want = counted;
        // Each added byte is the one r.distance back from the current end, which is what a match
        // of that distance and length makes.
        for (uint32_t i = 0; i < r.length; i++) want.push_back(want[want.size() - r.distance]);
        EXPECT_EQ(one_member(fa2_encode(codes), (uint32_t)want.size()).files.at("M"), want);
    }
}

// Control words come only when a bit is needed: 32 literals use up one word, and the 33rd literal's flag takes
// the next word only after the 32nd literal's byte.
TEST_F(fa2, control_words_fall_between_the_bytes_where_they_are_needed) {
    const bytes data = counting(33);
    const bytes stream = fa2_literals(data);
    bytes want;
    // The first control word is 32 one-bits, one literal flag for each of the first 32 bytes.
    put_u32le(want, 0xFFFFFFFF);
    want.insert(want.end(), data.begin(), data.begin() + 32);
    put_u32le(want, 0x80000000 | 0x3 << 28);  // a literal flag, then the end code's 0 1 1
    want.push_back(data[32]);
    want.push_back(0xFF);  // (0x8FF - 0x100) >> 3
    want[32 + 4 + 3] |= 0x0E;  // its three low bits, 1 1 1, after the first five
    ASSERT_EQ(stream, want);
    EXPECT_EQ(one_member(stream, 33).files.at("M"), data);
}

TEST_F(fa2, streams_that_do_not_unpack_exactly_are_corrupt) {
    // good makes "abab": two literals, then a pair from distance 2.
    const bytes good = fa2_encode({lit('a'), lit('b'), near(2), END});
    // Up to 4 stray bytes after the end code are allowed, but 5 are not; a member may not claim
    // more than 91 times its stored bytes.
    struct {
        const char* what;
        bytes stream;
        uint32_t size;
        ERRCODE expected;
    } rows[] = {
        {"exact", good, 4, ERR_OK},
        {"4 bytes after the end code", [&] { bytes b = good; b.insert(b.end(), 4, 9); return b; }(), 4, ERR_OK},
        {"5 bytes after the end code", [&] { bytes b = good; b.insert(b.end(), 5, 9); return b; }(), 4, ERR_CORRUPT},
        {"the end code before the output is full", good, 5, ERR_CORRUPT},
        {"a literal past the output", good, 1, ERR_CORRUPT},
        {"a pair past the output", good, 3, ERR_CORRUPT},
        {"no end code", fa2_encode({lit('a'), lit('b'), near(2)}), 4, ERR_CORRUPT},
        {"cut inside a control word", bytes(good.begin(), good.begin() + 2), 4, ERR_CORRUPT},
        {"cut before a literal's byte", fa2_encode({lit('a')}), 1, ERR_CORRUPT},
        {"a pair reaching before the output", fa2_encode({lit('a'), near(2), END}), 3, ERR_CORRUPT},
        {"a copy reaching before the output", fa2_encode({lit('a'), lit('b'), copy(3, 3), END}), 5, ERR_CORRUPT},
        {"a copy from nothing", fa2_encode({copy(1, 3), END}), 3, ERR_CORRUPT},
        {"more than 91 bytes per stored byte", good, 91 * (uint32_t)good.size() + 1, ERR_CORRUPT},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        extraction e = one_member(r.stream, r.size);
        EXPECT_EQ(e.result, r.expected);
        if (r.expected == ERR_OK) {
            EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"M", text_bytes("abab")}}));
        } else {
            EXPECT_TRUE(e.files.empty());
        }
    }
}

TEST_F(fa2, directory_rules) {
    const std::vector<fa2_record> two = {fa2_stored("A.TXT", text_bytes("alpha")), fa2_packed("B", text_bytes("bravo"))};
    const bytes good = fa2_archive(two);
    // d is where the directory starts. Its 32-byte entries hold the unpacked size at +24 and the
    // stored size at +28, so d + 32 + 24 is entry 1's unpacked size.
    const uint32_t d = fa2_directory_offset(two);
    auto with = [&](size_t at, int width, uint32_t v) { return patched(good, at, width, v); };
    auto named = [&](const std::string& name) {
        std::vector<fa2_record> r = two;
        r[0].name = name;
        return fa2_archive(r);
    };
    const std::map<std::string, bytes> both = {{"A.TXT", text_bytes("alpha")}, {"B", text_bytes("bravo")}};
    const std::map<std::string, bytes> none;
    // A directory of one packed entry whose stream is 91 times smaller than its N x 32 bytes cannot be.
    bytes tight;
    // The header is "FA2\0", the packed-directory flag at 4, D at 8 and N at 12, 16 bytes in all.
    // Here N = 276, so the directory would unpack to 276 × 32 = 8832 bytes from 32 stored bytes,
    // more than 91 × 32 = 2912.
    put_str(tight, std::string("FA2\0", 4));
    put_u8(tight, 1);
    tight.insert(tight.end(), 3, 0);
    put_u32le(tight, 16);
    put_u32le(tight, 92 * 3);
    tight.insert(tight.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32});
    // A stored directory must end the file exactly, with D + 32 N equal to its size. 0x08000002 ×
    // 32 wraps to 64 in 32 bits, which is the true size of the two entries.
    const std::vector<rule_row> rows = {
        {"two entries", good, ERR_OK, both},
        {"two entries, directory packed", fa2_archive(two, true), ERR_OK, both},
        {"no magic", with(2, 1, '3'), NO, none},
        {"17 bytes", bytes(good.begin(), good.begin() + 17), NO, none},
        {"D below 16", with(8, 4, 15), NO, none},
        {"D at the end", with(8, 4, (uint32_t)good.size()), NO, none},
        {"N 0", with(12, 4, 0), NO, none},
        {"D + 32 N short of the end", with(12, 4, 1), NO, none},
        {"D + 32 N past the end", with(12, 4, 3), NO, none},
        {"32 N past 32 bits", with(12, 4, 0x08000002), NO, none},
        {"a stored directory read as packed", with(4, 1, 1), NO, none},
        {"a packed directory read as stored", [&] { bytes x = fa2_archive(two, true); x[4] = 0; return x; }(), NO, none},
        {"a packed directory of more than 91 bytes per byte", tight, NO, none},
        {"stored size 0", with(d + 28, 4, 0), NO, none},
        {"unpacked size 0", with(d + 32 + 24, 4, 0), NO, none},
        {"a stored member's sizes differ", with(d + 24, 4, 6), NO, none},
        {"a member reaching into the directory", with(d + 32 + 28, 4, d - 32 + 1), NO, none},
        {"a stored size past D - 16", with(d + 28, 4, d - 15), NO, none},
        {"a 15-character name", named("FIFTEEN_CHARS.X"), ERR_OK,
         {{"FIFTEEN_CHARS.X", text_bytes("alpha")}, {"B", text_bytes("bravo")}}},
        {"two dots", named("A.B.C"), NO, none},
        {"no name", named(""), NO, none},
        {"a backslash", named("X\\A"), NO, none},
        {"a drive", named("C:A"), NO, none},
        {"a control byte", named("A\x01"), NO, none},
    };
    expect_verdicts(p, "RULES.FA2", rows);
    // A member may reach the directory: accepted, though this one's stream then has its end code too early.
    const std::string up_to = dir.write("UPTO.FA2", with(d + 32 + 28, 4, d - 32));
    EXPECT_EQ(p->is_supported(up_to, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, up_to);
    EXPECT_EQ(e.result, ERR_CORRUPT);
    // A.TXT comes before the broken member, so it is written and kept.
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"A.TXT", text_bytes("alpha")}}));
}

TEST_F(fa2, extract_one_file_and_extract_shortcut) {
    const std::vector<fa2_record> records = {fa2_packed("SAME", text_bytes("first first")), fa2_stored("same", text_bytes("second"))};
    const std::string archive = dir.write("TWICE.FA2", fa2_archive(records));
    // The two names differ only in case, so a lookup that ignores case meets both.
    check_first_of_name(p, archive, text_bytes("first first"), text_bytes("second"));

    // The first member's stored bytes start at 16, right after the header.
    const int at = 16, size = (int)records[0].stored.size();
    struct {
        const char* what;
        int size;
        std::string tail;
        ERRCODE expected;
    } rows[] = {
        {"its tail", size, "C\n11\n", ERR_OK},
        {"without the last LF", size, "C\n11", ERR_OK},
        {"one byte more than it makes", size, "C\n12\n", ERR_CORRUPT},
        {"one byte less", size, "C\n10\n", ERR_CORRUPT},
        {"more than 91 per byte", size, "C\n" + std::to_string(91 * size + 1) + "\n", ERR_CORRUPT},
        {"value 0", size, "C\n0\n", ERR_BAD_SHORTCUT},
        {"another letter", size, "A\n11\n", ERR_BAD_SHORTCUT},
        {"a window past the end", 1 << 20, "C\n11\n", ERR_CORRUPT},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        bytes out;
        EXPECT_EQ(p->extract_shortcut(archive, at, r.size, r.tail, host.cb(), &out), r.expected);
        if (r.expected == ERR_OK) {
            EXPECT_EQ(out, text_bytes("first first"));
        }
    }
}

TEST_F(fa2, truncated_or_damaged_archives_give_a_result_and_never_more) {
    // sweep may see any of these five results from damaged copies, and nothing else.
    sweep(p, fa2_archive({fa2_packed("P", text_bytes("packed packed packed!")), fa2_stored("S", text_bytes("stored"))}, true),
          {ERR_OK, ERR_NOT_SUPPORTED, ERR_CORRUPT, ERR_NO_MEMORY, ERR_WRITE});
}

}  // namespace
