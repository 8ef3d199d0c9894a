// The 24-byte record archives (Elf ARC3, WARC) and HAD, whose directory is read backwards from the end: each
// format's directory rules as a table of cases, through the built plug-ins.
#include "directory_rules.h"
#include "record24_writer.h"

namespace {

archive_members two_members() { return {{"ONE.TXT", text_bytes("first member")}, {"TWO.BIN", {1, 2, 3, 4, 5}}}; }

// Elf ARC3: records at 4 (name 4..19, offset 20..23, size 24..27) and 28 (name 28..43, offset 44..47, size
// 48..51); data from 52.
TEST_F(directory_rules, elfarc3) {
    const archive_members m = two_members();
    const bytes b = elfarc3_archive(m);
    const uint32_t w = (uint32_t)b.size();
    const archive_member fifteen = {"ABCDEFGHIJK.TXT", {7}};
    run("elfarc3-arc", {
        {"two members", b, ERR_OK, as_files(m)},
        {"gaps between members", elfarc3_archive(m, 5), ERR_OK, as_files(m)},
        {"a name of 15 characters", elfarc3_archive({fifteen, m[1]}), ERR_OK, as_files({fifteen, m[1]})},
        {"the smallest archive, 29 bytes", elfarc3_archive({{"A", {7}}}), ERR_OK, {{"A", {7}}}},
        {"27 bytes", cut(elfarc3_archive({{"A", {7}}}), 2), NO, {}},
        {"an empty member", elfarc3_archive({{"A", {}}}), NO, {}},
        {"a name of 16 characters", elfarc3_archive({{"ABCDEFGHIJKL.TXT", {7}}, m[1]}), NO, {}},
        {"count 0", patched(b, [](bytes& x) { set_u32(x, 0, 0); }), NO, {}},
        {"a directory reaching the end", patched(b, [&](bytes& x) { set_u32(x, 0, (w + 23) / 24); }), NO, {}},
        {"a count whose directory wraps to 8 bytes in 32 bits", patched(b, [](bytes& x) { set_u32(x, 0, 0x0AAAAAAB); }),
         NO, {}},
        {"two members at one offset", patched(b, [](bytes& x) { set_u32(x, 44, 52); }), NO, {}},
        {"offsets out of order", patched(b, [](bytes& x) {
             set_u32(x, 20, 52 + 12);
             set_u32(x, 24, 5);
             set_u32(x, 44, 52);
             set_u32(x, 48, 12);
         }),
         NO, {}},
        {"size 0", patched(b, [](bytes& x) { set_u32(x, 24, 0); }), NO, {}},
        {"an offset inside the directory", patched(b, [](bytes& x) { set_u32(x, 20, 51); }), NO, {}},
        {"a member running past the end", cut(b, 1), NO, {}},
        {"a size that wraps offset + size", patched(b, [](bytes& x) { set_u32(x, 48, 0xFFFFFFF0); }), NO, {}},
        {"an empty name", patched(b, [](bytes& x) { set_u8(x, 28, 0); }), NO, {}},
        {"two dots", elfarc3_archive({{"A.B.C", {1}}}), NO, {}},
        {"a directory part", elfarc3_archive({{"DIR\\X", {1}}}), NO, {}},
        {"a drive", elfarc3_archive({{"C:X", {1}}}), NO, {}},
    });
}

// WARC: data from 12, the directory at S = 29: records at 29 (name, offset at 45, size at 49) and 53.
TEST_F(directory_rules, war) {
    const archive_members m = two_members();
    const bytes b = war_archive(m);
    const uint32_t s = 12 + 12 + 5;
    const uint8_t other_key[2] = {0xE5, 0xFE}, no_key[2] = {0, 0};
    // One member "A.TXT" of 2 bytes at 12, S = 14; the record's bytes XOR 0xFE at even and 0xE5 at odd distances
    // from S, written out.
    bytes known = {'W', 'A', 'R', 'C', ' ', '1', '.', '0', 14, 0, 0, 0, 'h', 'i'};
    known.insert(known.end(), {0xBF, 0xCB, 0xAA, 0xBD, 0xAA, 0xE5, 0xFE, 0xE5, 0xFE, 0xE5, 0xFE, 0xE5,
                               0xFE, 0xE5, 0xFE, 0xE5, 0xF2, 0xE5, 0xFE, 0xE5, 0xFC, 0xE5, 0xFE, 0xE5});
    // Changes a directory field through the scrambling: directory bytes at even distances from S take key[0].
    const auto set_scrambled_u32 = [&](bytes& x, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) x[at + i] = (uint8_t)(v >> (8 * i)) ^ WAR_TEST_KEY[(at + i - s) & 1];
    };
    run("war-arc", {
        {"two members", b, ERR_OK, as_files(m)},
        {"a record written out with the games' key", known, ERR_OK, {{"A.TXT", text_bytes("hi")}}},
        {"the smallest archive, 37 bytes", war_archive({{"A", {1}}}), ERR_OK, {{"A", {1}}}},
        {"36 bytes", war_archive({{"A", {}}}), NO, {}},
        {"another key", war_archive(m, other_key), NO, {}},
        {"the directory unscrambled", war_archive(m, no_key), NO, {}},
        {"a directory of 25 bytes", with_byte_appended(b), NO, {}},
        {"another start", patched(b, [](bytes& x) { set_u8(x, 5, '2'); }), NO, {}},
        {"S at the end", patched(b, [&](bytes& x) { set_u32(x, 8, (uint32_t)x.size()); }), NO, {}},
        {"size 0", patched(b, [&](bytes& x) { set_scrambled_u32(x, s + 20, 0); }), NO, {}},
        {"an offset below 12", patched(b, [&](bytes& x) { set_scrambled_u32(x, s + 16, 11); }), NO, {}},
        {"a member running into the directory", patched(b, [&](bytes& x) { set_scrambled_u32(x, s + 24 + 20, 6); }), NO,
         {}},
        {"a size that wraps offset + size", patched(b, [&](bytes& x) { set_scrambled_u32(x, s + 24 + 20, 0xFFFFFFF0); }),
         NO, {}},
        {"an empty name", patched(b, [&](bytes& x) { set_u8(x, s, WAR_TEST_KEY[0]); }), NO, {}},
        {"byte 15 of a name not 0", patched(b, [&](bytes& x) { set_u8(x, s + 15, 'X' ^ WAR_TEST_KEY[1]); }), NO, {}},
        {"a slash", war_archive({{"DIR/X", {1}}}), NO, {}},
    });
}

bytes bytes_of(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
bytes u32_bytes(uint32_t v) { return {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)}; }

// HAD: the records are at the end, so the rows build them with the writer or by hand.
TEST_F(directory_rules, had) {
    const archive_members m = two_members();
    const bytes b = had_archive(m);
    const archive_member sixteen = {"ABCDEFGHIJKL.TXT", {7, 7}};
    const archive_member kanji = {"\x83\x41\x83\x42.TXT", {8}};
    // The last member's data ends in bytes that read as an offset below their place, before a byte that is no
    // name byte: the scan stops there and the data stays the member's.
    const archive_member offset_like = {"C.BIN", {0x10, 0x01, 0x00, 0x00, 0x00}};
    // A first record the scan cannot keep: its bytes fall into the last member.
    const bytes unnamed = had_archive({{"ABCDEFGHIJKLM.TXT", {9}}, m[0], m[1]});
    const size_t first_record = 1 + 12 + 5;
    run("had-arc", {
        {"two members", b, ERR_OK, as_files(m)},
        {"the marked form", had_archive(m, true), ERR_OK, as_files(m)},
        {"a name of 16 characters, whole", had_archive({m[0], sixteen}), ERR_OK, as_files({m[0], sixteen})},
        {"a name with double-byte characters", had_archive({kanji, m[1]}), ERR_OK, as_files({kanji, m[1]})},
        {"data that reads as an offset before no name", had_archive({m[0], offset_like}), ERR_OK,
         as_files({m[0], offset_like})},
        {"a 17-character name ends the directory", unnamed, ERR_OK,
         {{"ONE.TXT", m[0].data}, {"TWO.BIN", bytes_of({m[1].data, bytes(unnamed.begin() + first_record,
                                                                          unnamed.begin() + first_record + 22)})}}},
        {"a single record", had_archive({m[0]}), NO, {}},
        {"a single record after a name the scan cannot keep", had_archive({{"A\x7F", {1}}, m[1]}), NO, {}},
        {"a lone lead byte ends the name", had_archive({{"AB\x83", {1}}, m[1]}), NO, {}},
        {"a byte 0xFF", had_archive({{"A\xFF", {1}}, m[1]}), NO, {}},
        {"two dots", had_archive({{"A.B.C", {1}}, m[1]}), NO, {}},
        {"a directory part", had_archive({{"A\\B", {1}}, m[1]}), NO, {}},
        {"the marked form without 0x00 before it",
         patched(had_archive(m, true), [](bytes& x) { set_u8(x, 12 + 5, 'x'); }), NO, {}},
        {"records down to the start", bytes_of({{0, 'A'}, u32_bytes(0), {0, 'B'}, u32_bytes(1)}), NO, {}},
        {"offsets not rising", patched(b, [](bytes& x) { set_u32(x, x.size() - 4, 0); }), NO, {}},
        {"an empty last member", had_archive({m[0], {"E", {}}}), NO, {}},
        {"4 bytes", u32_bytes(0), NO, {}},
    });
}

class had_names : public archive_test {};

TEST_F(had_names, a_16_character_name_is_found_and_written_whole) {
    vmx::plugin* p = plugin("had-arc");
    ASSERT_TRUE(p);
    const std::string archive = dir.write("names.HAD", had_archive({{"ABCDEFGHIJKL.TXT", {7, 7}}, {"B", {1, 0xFF, 0xFF, 0xFF, 0xFF}}}));
    for (uint8_t flags : {(uint8_t)0, (uint8_t)CB_CASE_SENSITIVE}) {
        host.cb()->flags = flags;
        const extraction e = extract_one(p, archive, "ABCDEFGHIJKL.TXT");
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"ABCDEFGHIJKL.TXT", {7, 7}}}));
        EXPECT_EQ(extract_one(p, archive, "ABCDEFGHIJKL.TX").result, ERR_NO_MEMBER);
    }
}

}  // namespace
