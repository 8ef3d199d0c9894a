// HAR archives through the built plug-in: byte pair blocks with their tables and nested pairs, the record chain's
// rules, shortcut tails and ExtractShortcut.
#include <random>

#include "archive_samples.h"
#include "har_writer.h"
#include "packed_test_util.h"

namespace {

const ERRCODE NO = ERR_NOT_SUPPORTED;
using pair_table = std::map<uint8_t, std::pair<uint8_t, uint8_t>>;

bytes repeated_text(size_t n) {
    bytes out;
    const std::string words = "the pair of pairs of the pair ";
    for (size_t i = 0; i < n; i++) out.push_back((uint8_t)words[i % words.size()]);
    return out;
}

class har : public one_plugin_test {
protected:
    har() : one_plugin_test("har-arc") {}
    // Extracts one member of the packed bytes that says it expands to `size` bytes.
    extraction one_member(const bytes& packed, uint32_t size) {
        return extract_all(p, dir.write("ONE.HAR", har_archive({{"M", packed, size}})));
    }
};

TEST_F(har, members_extract_and_read_back_through_their_shortcuts) {
    const std::vector<har_record> records = {har_member("SUNSET.BMP", sample_bitmap_8bit()),
                                             har_member("README.TXT", sample_text()),
                                             har_member("pairs of pairs.txt", repeated_text(10000)),
                                             har_member("LEAVES.BMP", sample_bitmap_24bit())};
    // The text packs into three blocks, with pairs nested several deep.
    ASSERT_LT(records[2].packed.size(), 10000u / 4);
    const std::map<std::string, bytes> want = {{"SUNSET.BMP", sample_bitmap_8bit()},
                                               {"README.TXT", sample_text()},
                                               {"pairs of pairs.txt", repeated_text(10000)},
                                               {"LEAVES.BMP", sample_bitmap_24bit()}};
    const std::string archive = dir.write("MIXED.HAR", har_archive(records));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, want);
    const auto tails = read_back_shortcuts(p, archive, want);
    EXPECT_EQ(tails.at("pairs of pairs.txt"), "A\n10000\n");
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    EXPECT_EQ(text_of(extract_one(p, archive, "readme.txt").files.at("readme.txt")),
              shortcut_text(archive, har_member_offset(records, 1), records[1].packed.size(), "har",
                            "A\n" + std::to_string(sample_text().size()) + "\n"));
}

TEST_F(har, pair_tables_and_codes) {
    // 0xFE skips 127 codes; the entry after it is code 127's; a skip of 0x80 passes one code.
    bytes skips = {0xFE, 'x', 'y', 0x80, 'q', 'r', 0xFD};  // 127 -> xy, 129 -> qr, then 126 literal codes
    put_u16be(skips, 3);
    put_str(skips, "\x7f" "a\x81");
    bytes all_literal = {0xFE, 127, 0xFE, 255};  // 128 codes twice, every one literal
    put_u16be(all_literal, 4);
    put_str(all_literal, "same");
    // Nested: 'P' -> 'Q' 'R', 'Q' -> 'a' 'b', 'R' -> 'Q' 'c': depth-first, left half first.
    const bytes nested = bpe_block({{'P', {'Q', 'R'}}, {'Q', {'a', 'b'}}, {'R', {'Q', 'c'}}}, text_bytes("P.P"));
    // Two blocks: right[] keeps the first block's pairs, left[] starts literal again.
    bytes two_blocks = bpe_block({{'X', {'1', '2'}}}, text_bytes("X"));
    const bytes second = bpe_block({}, text_bytes("X3"));
    two_blocks.insert(two_blocks.end(), second.begin(), second.end());
    struct {
        const char* what;
        bytes packed;
        bytes member;
    } rows[] = {
        {"skips", skips, text_bytes("xyaqr")},
        {"a table that leaves every code literal", all_literal, text_bytes("same")},
        {"nested pairs", nested, text_bytes("ababc.ababc")},
        {"two blocks", two_blocks, text_bytes("12X3")},
        {"the test packer's table", bpe_block({{0, {1, 2}}, {3, {0, 0}}, {200, {3, 3}}, {255, {200, 9}}}, {255, 7}),
         {1, 2, 1, 2, 1, 2, 1, 2, 9, 7}},
    };
    ASSERT_EQ(text_of(nested).find("P.P"), nested.size() - 3);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        extraction e = one_member(r.packed, (uint32_t)r.member.size());
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"M", r.member}}));
    }
}

TEST_F(har, members_that_do_not_expand_exactly) {
    const bytes good = bpe_block({{'P', {'a', 'b'}}}, text_bytes("PP"));
    // A cycle that makes no output: 'C' -> 'D' 'x', 'D' -> 'C' 'y' pushes one byte more for every code it pops.
    const bytes cycle = bpe_block({{'C', {'D', 'x'}}, {'D', {'C', 'y'}}}, text_bytes("C"));
    // A cycle that makes output forever stops where the output is full, with its stack still holding codes.
    const bytes endless = bpe_block({{'E', {'z', 'E'}}}, text_bytes("E"));
    bytes past_256 = {0x82, 'a', 'b', 0xFE, 'c', 'd', 0xFE};  // codes 3 and 131 paired, then a skip to 259
    put_u16be(past_256, 0);
    bytes carry_in_entries = {0xFE, 'a', 'b', 0xF0, 'c', 'd', 0x7F};  // code 241 paired, then 128 entries from 242
    for (int i = 0; i < 128; i++) carry_in_entries.push_back((uint8_t)(241 + i));
    put_u16be(carry_in_entries, 0);
    struct {
        const char* what;
        bytes packed;
        uint32_t size;
        ERRCODE expected;
    } rows[] = {
        {"exact", good, 4, ERR_OK},
        {"output one byte short", good, 5, NO},
        {"codes left over when the output is full", good, 2, NO},
        {"a pair half-expanded when the output is full: its rest is dropped", good, 3, ERR_OK},
        {"bytes after the last block", [&] { bytes b = good; b.push_back(0xFF); return b; }(), 4, NO},
        {"a first byte 0xFF", {0xFF}, 1, NO},
        {"0xFF at the start of a later block", [&] { bytes b = good; b.push_back(0xFF); return b; }(), 5, NO},
        {"a table cut short", bytes(good.begin(), good.begin() + 2), 4, NO},
        {"a code count cut short", bytes(good.begin(), good.end() - 3), 4, NO},
        {"fewer codes than counted", bytes(good.begin(), good.end() - 1), 4, NO},
        {"a cycle that fills the stack", cycle, 10, NO},
        {"a cycle that makes output: it ends when the output is full", endless, 1000, ERR_OK},
        {"the most a member may claim", endless, 4096 * (uint32_t)endless.size(), ERR_OK},
        {"a skip carrying past 256", past_256, 1, NO},
        {"entries carrying past 256", carry_in_entries, 1, NO},
        {"more than 4096 bytes per packed byte", good, 4096 * (uint32_t)good.size() + 1, NO},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        extraction e = one_member(r.packed, r.size);
        EXPECT_EQ(e.result, r.expected);
        if (r.expected != ERR_OK) {
            EXPECT_TRUE(e.files.empty());
        }
        bytes out;
        EXPECT_EQ(p->extract_shortcut(dir.file("ONE.HAR"), 13, (int)r.packed.size(), "A\n" + std::to_string(r.size) + "\n",
                                      host.cb(), &out),
                  r.expected);
    }
    EXPECT_EQ(one_member(endless, 1000).files.at("M"), [] { bytes b; for (int i = 0; i < 1000; i++) b.push_back('z'); return b; }());
}

// A pair that expands through itself repeats its output up to the member's end, which the plug-in fills by
// copying the period it finds. Compared here with the plain stack expansion over random tables full of such
// pairs, nested pairs and pairs that overflow the stack.
TEST_F(har, pairs_that_expand_through_themselves_give_what_the_plain_expansion_gives) {
    // The plain expansion of one block's codes; false when the stack would overflow.
    auto expand = [](const pair_table& pairs, const bytes& codes, uint32_t size, bytes* out) {
        std::vector<uint8_t> stack;
        size_t next = 0;
        while (out->size() < size) {
            uint8_t b;
            if (!stack.empty()) {
                b = stack.back();
                stack.pop_back();
            } else if (next < codes.size()) {
                b = codes[next++];
            } else {
                break;
            }
            const auto p = pairs.find(b);
            if (p == pairs.end() || p->second.first == b) {  // a code whose left half is itself is a byte
                out->push_back(b);
            } else {
                if (stack.size() >= 512) return false;
                stack.push_back(p->second.second);
                stack.push_back(p->second.first);
            }
        }
        return next == codes.size();  // codes left unread fail the member
    };
    std::mt19937 random(2212);
    int repeating = 0;
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(round);
        pair_table pairs;
        const int pair_count = 1 + (int)(random() % 6);
        for (int i = 0; i < pair_count; i++) {
            // Pairs among the letters 'a' to 'h', so that they refer to one another and, often, to themselves.
            const uint8_t code = (uint8_t)('a' + random() % 8);
            const uint8_t second = random() % 2 ? code : (uint8_t)('a' + random() % 9);
            pairs[code] = {(uint8_t)('a' + random() % 9), second};
        }
        bytes codes;
        for (int i = 0, n = 1 + (int)(random() % 4); i < n; i++) codes.push_back((uint8_t)('a' + random() % 9));
        const uint32_t size = 1 + (uint32_t)(random() % 5000);
        bytes want;
        const bool expands = expand(pairs, codes, size, &want) && want.size() == size;
        const std::string file = dir.write("R.HAR", har_archive({{"M", bpe_block(pairs, codes), size}}));
        extraction e = extract_all(p, file);
        EXPECT_EQ(e.result, expands ? ERR_OK : NO);
        if (expands) {
            EXPECT_EQ(e.files.at("M"), want);
            repeating += size > 1000;
        }
    }
    EXPECT_GT(repeating, 20);  // the rounds reach long repeating outputs
}

// The period is found in a few steps, so a member of a few bytes that repeats to the most it may claim, 4096 bytes
// per packed byte, costs a copy rather than a walk through the stack.
TEST_F(har, a_member_may_claim_4096_bytes_per_packed_byte_and_no_more) {
    const bytes packed = bpe_block({{'E', {'z', 'E'}}, {'F', {'E', 'y'}}}, text_bytes("xF"));
    const uint32_t most = 4096 * (uint32_t)packed.size();
    const std::string file = dir.write("BIG.HAR", har_archive({{"M", packed, most}}));
    bytes out;
    ASSERT_EQ(p->extract_shortcut(file, 13, (int)packed.size(), "A\n" + std::to_string(most) + "\n", host.cb(), &out),
              ERR_OK);
    ASSERT_EQ(out.size(), most);
    EXPECT_EQ(out[0], 'x');
    EXPECT_TRUE(std::all_of(out.begin() + 1, out.end(), [](uint8_t b) { return b == 'z'; }));
    EXPECT_EQ(p->extract_shortcut(file, 13, (int)packed.size(), "A\n" + std::to_string(most + 1) + "\n", host.cb(),
                                  &out),
              NO);
}

TEST_F(har, record_rules) {
    const std::vector<har_record> two = {har_member("A.TXT", text_bytes("alpha")), har_member("B", text_bytes("bravo"))};
    const bytes good = har_archive(two);
    auto with = [&](size_t at, int width, uint32_t v) {
        bytes x = good;
        if (width == 1) {
            set_u8(x, at, v);
        } else {
            for (int i = 0; i < 4; i++) x.at(at + i) = (uint8_t)(v >> (24 - 8 * i));
        }
        return x;
    };
    auto named = [&](const std::string& name) {
        std::vector<har_record> r = two;
        r[0].name = name;
        return har_archive(r);
    };
    const std::map<std::string, bytes> both = {{"A.TXT", text_bytes("alpha")}, {"B", text_bytes("bravo")}};
    const std::map<std::string, bytes> none;
    const std::vector<rule_row> rows = {
        {"two records", good, ERR_OK, both},
        {"12 bytes", bytes(good.begin(), good.begin() + 12), NO, none},
        {"no magic", with(2, 1, '2'), NO, none},
        {"h 8", with(3, 1, 8), NO, none},
        {"h reaching the end", with(3, 1, 255), NO, none},
        {"U 0", with(8, 4, 0), NO, none},
        {"P past the end", with(4, 4, (uint32_t)good.size()), NO, none},
        {"P near 2^32", with(4, 4, 0xFFFFFFF0), NO, none},
        {"12 bytes after the last record", [&] { bytes x = good; x.insert(x.end(), 12, 0); return x; }(), NO, none},
        {"one byte after the last record", [&] { bytes x = good; x.push_back(0); return x; }(), NO, none},
        {"a NUL in a name", named(std::string("A\0B", 3)), NO, none},
        {"a control byte", named("A\x1f"), NO, none},
        {"a backslash", named("D\\A"), NO, none},
        {"a drive", named("C:A"), NO, none},
        {"no file part", named(".A"), NO, none},
        {"dots", named("A.B.C"), ERR_OK, {{"A.B.C", text_bytes("alpha")}, {"B", text_bytes("bravo")}}},
    };
    expect_verdicts(p, "RULES.HAR", rows);
}

TEST_F(har, extract_one_file_and_extract_shortcut_tails) {
    const std::vector<har_record> records = {har_member("SAME", text_bytes("first first")), har_member("same", text_bytes("second"))};
    const std::string archive = dir.write("TWICE.HAR", har_archive(records));
    check_first_of_name(p, archive, text_bytes("first first"), text_bytes("second"));
    const int at = (int)har_member_offset(records, 0), size = (int)records[0].packed.size();
    check_tails(p, archive, at, size,
                {{"A\n11\n", ERR_OK}, {"A\n11", ERR_OK}, {"A\n12\n", NO}, {"A\n0\n", ERR_BAD_SHORTCUT},
                 {"C\n11\n", ERR_BAD_SHORTCUT}, {"A\n1 1\n", ERR_BAD_SHORTCUT}},
                text_bytes("first first"));

    bytes out;
    EXPECT_EQ(p->extract_shortcut(archive, at, size + 1000, "A\n11\n", host.cb(), &out), ERR_CORRUPT);
}

TEST_F(har, truncated_or_damaged_archives_give_a_result_and_never_more) {
    sweep(p, har_archive({har_member("P", repeated_text(40)), har_member("Q", text_bytes("qq"))}),
          {ERR_OK, ERR_NOT_SUPPORTED, ERR_NO_MEMORY, ERR_WRITE});
}

}  // namespace
