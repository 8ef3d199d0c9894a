// The PAC archives of one game through the built plug-in: the prefilled ring, members that claim packing but do
// not unpack, numbered names by content, the position table's rules and ExtractShortcut.
#include "archive_samples.h"
#include "gainaxpac_writer.h"
#include "packed_test_util.h"

namespace {

// Runs the gainaxpac-arc plug-in over archives from gainaxpac_archive, where a position table at
// 64 places the members. Members are written as the archive's base name with a five-digit number
// and an extension chosen by their unpacked content. A member whose head claims packing is decoded
// with references into a 4096-byte ring prefilled with fixed runs. If the code does not give
// exactly the claimed size, the member is kept as its stored bytes. Shortcuts name a member by
// offset and stored size with the tail "C\n", and ExtractShortcut returns the same bytes that
// extraction gives.
const ERRCODE NO = ERR_NOT_SUPPORTED;

class gainaxpac : public one_plugin_test {
protected:
    gainaxpac() : one_plugin_test("gainaxpac-arc") {}
    // Extracts an archive of the member and two stored filler members; what the first became.
    bytes first_member(const bytes& member) {
        const std::string file = dir.write("ONE.PAC", gainaxpac_archive({member, text_bytes("f1"), text_bytes("f2")}));
        extraction e = extract_all(p, file);
        EXPECT_EQ(e.result, ERR_OK);
        for (const auto& [name, data] : e.files)
            if (name.rfind("ONE-00001", 0) == 0) return data;
        ADD_FAILURE() << "no first member";
        return {};
    }
};

// The packed bitmap and wave come out unpacked and take BMP and WAV from that content. The stored
// 24-bit bitmap also gets BMP, and text gets no extension.
TEST_F(gainaxpac, members_are_named_by_number_and_content_and_read_back_through_their_shortcuts) {
    const std::vector<bytes> members = {gainaxpac_pack(sample_bitmap_8bit()), sample_text(),
                                        gainaxpac_pack(sample_wave()), sample_bitmap_24bit(),
                                        text_bytes("last two"), text_bytes("are even")};
    const std::string archive = dir.write("GAME.PAC", gainaxpac_archive(members));
    const std::map<std::string, bytes> want = {{"GAME-00001.BMP", sample_bitmap_8bit()},
                                               {"GAME-00002", sample_text()},
                                               {"GAME-00003.WAV", sample_wave()},
                                               {"GAME-00004.BMP", sample_bitmap_24bit()},
                                               {"GAME-00005", text_bytes("last two")},
                                               {"GAME-00006", text_bytes("are even")}};
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, want);
    // Every member's shortcut carries the tail "C\n", stored ones too.
    for (const auto& [name, tail] : read_back_shortcuts(p, archive, want)) EXPECT_EQ(tail, "C\n") << name;
    // With CB_WRITE_SHORTCUTS the lookup writes shortcut text instead of the member, under the
    // name as asked, here in lower case. That text must equal the one built from the member's
    // offset, stored size, the plug-in name and the tail.
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    EXPECT_EQ(text_of(extract_one(p, archive, "game-00004.bmp").files.at("game-00004.bmp")),
              shortcut_text(archive, gainaxpac_member_offset(members, 3), members[3].size(), "gainaxpac", "C\n"));
}

TEST_F(gainaxpac, references_before_any_output_read_the_prefilled_ring) {
    // One flag byte of eight references (mode 0: b0 | (b1 & 0xF0) << 4, (b1 & 0x0F) + 3 bytes).
    const bytes code = {0x00, 0x00, 0x00,   // position 0: the 13-fold run of 0
                        0x0C, 0x01,         // position 0x00C, 4 bytes: 0 then 1 1 1
                        0x00, 0xD0,         // 0xD00: the rising run, 0 1 2
                        0x00, 0xE0,         // 0xE00: the falling run, FF FE FD
                        0x80, 0xF0,         // 0xF80: spaces
                        0xFE, 0xE3,         // 0xEFE, 6 bytes: the falling run's 1 0, then the 128 zeros
                        0xEE, 0xF0,         // 0xFEE: where the first output went: 0 0 0
                        0xFE, 0xF2};        // 0xFFE, 5 bytes: output 16 and 17, then (wrapped) 18 to 20
    // Thirty bytes: the references' lengths 3, 4, 3, 3, 3, 6, 3 and 5, taken in order.
    const bytes want = {0, 0, 0, 0, 1, 1, 1, 0, 1, 2, 0xFF, 0xFE, 0xFD, 0x20, 0x20, 0x20,
                        1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(first_member(gainaxpac_packed(code, (uint32_t)want.size())), want);
    // The test's own ring is the same pattern.
    EXPECT_EQ(gainaxpac_ring().size(), 4096u);
    EXPECT_EQ(gainaxpac_ring()[0xD00], 0x00);
    EXPECT_EQ(gainaxpac_ring()[0xE00], 0xFF);
    EXPECT_EQ(gainaxpac_ring()[0xF80], 0x20);
    EXPECT_EQ(gainaxpac_ring()[0xFED], 0x20);
    EXPECT_EQ(gainaxpac_ring()[0xFEE], 0x00);
}

// A head that claims packing over code that does not unpack to exactly U bytes: the member is its stored bytes.
TEST_F(gainaxpac, members_that_claim_packing_but_do_not_unpack_are_stored) {
    const bytes literals = {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // A flag byte of 0xFF makes all eight items literals, so claiming 8 unpacks exactly, claiming
    // 9 runs out of code and claiming 7 leaves code unread. In the reference row, the flag 0x01
    // makes 'a' a literal, then position 0 with length 5 + 3 gives 9 bytes against the 4 claimed.
    // The cut-short reference has only one of its two bytes, and 28 is more than nine times the
    // three code bytes.
    struct {
        const char* what;
        bytes member;
        bool unpacks;
    } rows[] = {
        {"exact", gainaxpac_packed(literals, 8), true},
        {"one byte short", gainaxpac_packed(literals, 9), false},
        {"code left over", gainaxpac_packed(literals, 7), false},
        {"a reference past U", gainaxpac_packed({0x01, 'a', 0x00, 0x05}, 4), false},
        {"a reference cut short", gainaxpac_packed({0x00, 0x00}, 3), false},
        {"more than 9 bytes per code byte", gainaxpac_packed({0x00, 0x00, 0x0F}, 28), false},
        {"a size that does not match", [&] { bytes b = gainaxpac_packed(literals, 8); b[0]++; return b; }(), false},
        {"a stored member whose first u32 is its size less 8", [] {
             bytes b;
             put_u32le(b, 12);
             put_str(b, "text that is 12 +8");
             // put_str leaves 22 bytes; cutting to 20 makes the first word, 12, equal the size
             // less 8, yet what follows does not unpack.
             b.resize(20);
             return b;
         }(), false},
        {"eight bytes: no code, nothing made", gainaxpac_packed({}, 0), true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const bytes got = first_member(r.member);
        if (r.unpacks) {
            // Of the two unpacking rows, the bare eight-byte head gives an empty member and the
            // other gives the eight literals.
            EXPECT_EQ(got, bytes(r.member.size() == 8 ? bytes{} : text_bytes("abcdefgh")));
        } else {
            EXPECT_EQ(got, r.member);
        }
        // ExtractShortcut answers the same.
        const std::string file = dir.write("ONE.PAC", gainaxpac_archive({r.member, text_bytes("f1"), text_bytes("f2")}));
        bytes out;
        // 76 is the 64 header bytes plus the 12 table bytes of three members, which is where the
        // first member's data starts.
        EXPECT_EQ(p->extract_shortcut(file, 64 + 12, (int)r.member.size(), "C\n", host.cb(), &out), ERR_OK);
        EXPECT_EQ(out, got);
    }
}

// The header holds the magic ending at byte 15, a mark of 256 at 16, the member count at 20 (1 is
// refused) and, at 24, the data size, which must equal the file size less 64 less the table.
// Positions from 64 must lie past the table, rise strictly and stay before the end. The bytes from
// the second position to the end are split into two equal halves for the last two members, so an
// odd length is refused. For example, with the second position at 79, "st2233" becomes "st2" and
// "233".
TEST_F(gainaxpac, position_table_rules) {
    const std::vector<bytes> three = {text_bytes("first"), text_bytes("22"), text_bytes("33")};
    const bytes good = gainaxpac_archive(three);
    // Copies the good archive with the 32-bit word at `at` replaced.
    auto with = [&](size_t at, uint32_t v) {
        bytes x = good;
        set_u32(x, at, v);
        return x;
    };
    const std::map<std::string, bytes> all = {
        {"RULES-00001", text_bytes("first")}, {"RULES-00002", text_bytes("22")}, {"RULES-00003", text_bytes("33")}};
    const std::map<std::string, bytes> none;
    const std::vector<rule_row> rows = {
        {"three members", good, ERR_OK, all},
        {"two members: the one region halved", gainaxpac_archive({text_bytes("ab"), text_bytes("cd")}), ERR_OK,
         {{"RULES-00001", text_bytes("ab")}, {"RULES-00002", text_bytes("cd")}}},
        {"no magic", [&] { bytes x = good; x[15] ^= 1; return x; }(), NO, none},
        {"a mark other than 256", with(16, 257), NO, none},
        {"one member", with(20, 1), NO, none},
        {"a data size one short", with(24, (uint32_t)good.size() - 64 - 12 - 1), NO, none},
        {"a data size that wraps 32 bits", with(24, 0xFFFFFFFF), NO, none},
        {"64 bytes", bytes(good.begin(), good.begin() + 64), NO, none},
        {"a position inside the table", with(64, 64 + 11), NO, none},
        {"equal positions", with(68, 64 + 12), NO, none},
        {"decreasing positions", with(68, 64 + 11), NO, none},
        {"a position at the end", with(68, (uint32_t)good.size()), NO, none},
        {"an odd last region", with(68, 64 + 12 + 6), NO, none},
        {"a longer last region, halved", with(68, 64 + 12 + 3), ERR_OK,
         {{"RULES-00001", text_bytes("fir")}, {"RULES-00002", text_bytes("st2")}, {"RULES-00003", text_bytes("233")}}},
    };
    expect_verdicts(p, "RULES.PAC", rows);
}

// A lookup must give the number with five digits and, where the member has one, its content
// extension. Case does not matter under the default flags, and numbers outside 1 to 4, four-digit
// numbers and names with a directory part find nothing.
TEST_F(gainaxpac, extract_one_file_takes_numbered_names_with_their_content_extension) {
    const std::vector<bytes> members = {gainaxpac_pack(sample_bitmap_8bit()), sample_text(), text_bytes("xy"),
                                        text_bytes("zw")};
    const std::string archive = dir.write("BOX.PAC", members.empty() ? bytes{} : gainaxpac_archive(members));
    struct {
        const char* asked;
        ERRCODE expected;
        bytes data;
    } rows[] = {
        {"BOX-00001.BMP", ERR_OK, sample_bitmap_8bit()},
        {"box-00001.bmp", ERR_OK, sample_bitmap_8bit()},
        {"BOX-00002", ERR_OK, sample_text()},
        {"BOX-00004", ERR_OK, text_bytes("zw")},
        {"BOX-00001", ERR_NO_MEMBER, {}},
        {"BOX-00002.BMP", ERR_NO_MEMBER, {}},
        {"BOX-00005", ERR_NO_MEMBER, {}},
        {"BOX-00000", ERR_NO_MEMBER, {}},
        {"BOX-0001.BMP", ERR_NO_MEMBER, {}},
        {"X/BOX-00002", ERR_NO_MEMBER, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.asked);
        extraction e = extract_one(p, archive, r.asked);
        EXPECT_EQ(e.result, r.expected);
        if (r.expected == ERR_OK) {
            EXPECT_EQ(e.files, (std::map<std::string, bytes>{{r.asked, r.data}}));
        } else {
            EXPECT_TRUE(e.files.empty());
        }
    }
}

// The window is the packed member's offset and stored size, yet the output is the unpacked wave.
// Only the exact tail "C\n" is accepted, and a window reaching past the file's end is reported as
// corrupt rather than as a bad shortcut.
TEST_F(gainaxpac, extract_shortcut_takes_only_its_tail) {
    const std::vector<bytes> members = {gainaxpac_pack(sample_wave()), text_bytes("ab"), text_bytes("cd")};
    const std::string archive = dir.write("TAIL.PAC", gainaxpac_archive(members));
    const int at = (int)gainaxpac_member_offset(members, 0), size = (int)members[0].size();
    struct {
        const char* what;
        int offset, size;
        std::string tail;
        ERRCODE expected;
    } rows[] = {
        {"its tail", at, size, "C\n", ERR_OK},
        {"a number after it", at, size, "C\n5\n", ERR_BAD_SHORTCUT},
        {"no LF", at, size, "C", ERR_BAD_SHORTCUT},
        {"another letter", at, size, "A\n", ERR_BAD_SHORTCUT},
        {"nothing", at, size, "", ERR_BAD_SHORTCUT},
        {"a window past the end", at, size + 5, "C\n", ERR_CORRUPT},
        {"a window starting past the end", (int)read_file(archive).size() + 1, 1, "C\n", ERR_CORRUPT},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        bytes out;
        EXPECT_EQ(p->extract_shortcut(archive, r.offset, r.size, r.tail, host.cb(), &out), r.expected);
        if (r.expected == ERR_OK) {
            EXPECT_EQ(out, sample_wave());
        }
    }
}

// Each damaged copy of an archive with one packed member and three stored ones must end in one of
// the four listed results.
TEST_F(gainaxpac, truncated_or_damaged_archives_give_a_result_and_never_more) {
    sweep(p, gainaxpac_archive({gainaxpac_pack(text_bytes("packed packed packed")), text_bytes("stored"), text_bytes("ab"), text_bytes("cd")}),
          {ERR_OK, ERR_NOT_SUPPORTED, ERR_NO_MEMORY, ERR_WRITE});
}

}  // namespace
