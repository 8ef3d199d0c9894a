// FL1 archives through the built plug-in: "PD" members over the common LZSS and stored ones, the directory's
// rules, shortcut tails and ExtractShortcut.
#include "archive_samples.h"
#include "fl1_writer.h"
#include "packed_test_util.h"

namespace {

// Runs the aarufl1-arc plug-in over FL1 archives that the test writer builds in memory. The
// fixture loads that one plug-in, and each test writes an archive into its directory, then
// compares the plug-in's verdict, extracted files and shortcut texts with what the rows expect. A
// member is either packed behind a ten-byte PD head or stored as it is. The tests pin down when a
// head makes a member packed, which directory fields refuse the archive, how a shortcut tail names
// the unpacked size, and that damage yields only a known code. NO is the refusal most rows expect.
const ERRCODE NO = ERR_NOT_SUPPORTED;

class fl1 : public one_plugin_test {
protected:
    fl1() : one_plugin_test("aarufl1-arc") {}
};

TEST_F(fl1, members_extract_and_read_back_through_their_shortcuts) {
    // Packed and stored members are mixed, and want holds what each must extract to, which is the
    // unpacked data for a packed member.
    const std::vector<fl1_record> records = {{"SUNSET.BMP", fl1_packed(sample_bitmap_8bit())},
                                             {"README.TXT", sample_text()},
                                             {"TWELVE_CHARS", fl1_packed(sample_wave())},
                                             {"LEAVES.BMP", sample_bitmap_24bit()}};
    const std::map<std::string, bytes> want = {{"SUNSET.BMP", sample_bitmap_8bit()},
                                               {"README.TXT", sample_text()},
                                               {"TWELVE_CHARS", sample_wave()},
                                               {"LEAVES.BMP", sample_bitmap_24bit()}};
    const std::string archive = dir.write("MIXED.FL1", fl1_archive(records));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, want);
    // A stored member's tail is empty. A packed one's is C and then the unpacked size, each line
    // ending in LF: a wave of n bytes gives "C\nn\n".
    const auto tails = read_back_shortcuts(p, archive, want);
    EXPECT_EQ(tails.at("README.TXT"), "");
    EXPECT_EQ(tails.at("TWELVE_CHARS"), "C\n" + std::to_string(sample_wave().size()) + "\n");
    // With shortcuts on, the lowercase request still finds SUNSET.BMP. Its shortcut names the
    // archive, offset 16 where the first member starts, the member's stored size, the plug-in and
    // the tail.
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    EXPECT_EQ(text_of(extract_one(p, archive, "sunset.bmp").files.at("sunset.bmp")),
              shortcut_text(archive, 16, records[0].stored.size(), "aarufl1",
                            "C\n" + std::to_string(sample_bitmap_8bit().size()) + "\n"));
}

TEST_F(fl1, a_pd_head_for_its_size_makes_a_member_packed) {
    const bytes code = {0x07, 'a', 'b', 'c', 0xEF, 0xF3};  // "abc", then "bcbcbc" from ring position 0xFEF
    // The head claims 9 unpacked bytes, which is exactly the length of "abcbcbcbc".
    const bytes packed = fl1_head(code, 9);
    struct {
        const char* what;
        bytes member;
        ERRCODE expected;
        bytes data;
    } rows[] = {
        {"packed", packed, ERR_OK, text_bytes("abcbcbcbc")},
        {"P + 10 is not the size: stored", [&] { bytes b = packed; b.push_back('!'); return b; }(), ERR_OK,
         [&] { bytes b = packed; b.push_back('!'); return b; }()},
        {"no PD: stored", [&] { bytes b = packed; b[1] = 'X'; return b; }(), ERR_OK,
         [&] { bytes b = packed; b[1] = 'X'; return b; }()},
        {"ten bytes: always stored", fl1_head({}, 5), ERR_OK, fl1_head({}, 5)},
        {"eleven bytes of flag alone: does not unpack", fl1_head({0x01}, 1), NO, {}},
        {"one byte short", fl1_head(code, 10), NO, {}},
        {"code left over", fl1_head(code, 8), NO, {}},
        {"more than 9 bytes per code byte", fl1_head(code, 9 * 6 + 1), NO, {}},
    };
    // Each row is written as the single member M of a fresh archive.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = dir.write("ONE.FL1", fl1_archive({{"M", r.member}}));
        for (uint8_t flags : {0u, (unsigned)CB_WRITE_SHORTCUTS}) {
            // The member is unpacked before it is written, shortcut or data.
            host.cb()->flags = flags;
            extraction e = extract_all(p, file);
            EXPECT_EQ(e.result, r.expected);
            // A member that claims to be packed but fails to unpack fails the whole extraction,
            // and nothing is written in either mode.
            if (r.expected != ERR_OK) {
                EXPECT_TRUE(e.files.empty());
            } else if (flags == 0) {
                EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"M", r.data}}));
            }
        }
    }
}

TEST_F(fl1, directory_rules) {
    const std::vector<fl1_record> two = {{"A.TXT", text_bytes("alpha")}, {"B", fl1_packed(text_bytes("bravo"))}};
    const bytes good = fl1_archive(two);
    // d is where the directory starts, just past the last member. The first record's size field
    // lies at d + 12, so the rows that patch it change A.TXT's stored size, which is 5 as built.
    const uint32_t d = fl1_member_offset(two, 2);
    auto with = [&](size_t at, int width, uint32_t v) { return patched(good, at, width, v); };
    auto named = [&](const std::string& name) {
        std::vector<fl1_record> r = two;
        r[0].name = name;
        return fl1_archive(r);
    };
    const std::map<std::string, bytes> both = {{"A.TXT", text_bytes("alpha")}, {"B", text_bytes("bravo")}};
    const std::map<std::string, bytes> none;
    // The header fields patched here are the magic at byte 3, the record count N at byte 8 (2 as
    // built) and the directory offset D at byte 10. The archive passes only when the sizes exactly
    // fill bytes 16 to D and the directory ends the file, so sizes of 4 or 6 are refused.
    const std::vector<rule_row> rows = {
        {"two records", good, ERR_OK, both},
        {"no magic", with(3, 2, 0x3131), NO, none},
        {"16 bytes", bytes(good.begin(), good.begin() + 16), NO, none},
        {"N 0", with(8, 2, 0), NO, none},
        {"N one more", with(8, 2, 3), NO, none},
        {"D at the end", with(10, 4, (uint32_t)good.size()), NO, none},
        {"D below 16", with(10, 4, 15), NO, none},
        {"a byte after the directory", [&] { bytes x = good; x.push_back(0); return x; }(), NO, none},
        {"size 0", with(d + 12, 4, 0), NO, none},
        {"a size past D - 16", with(d + 12, 4, d - 15), NO, none},
        {"members short of the directory", with(d + 12, 4, 4), NO, none},
        {"members past the directory", with(d + 12, 4, 6), NO, none},
        {"a 12-character name", named("TWELVE.CHARS"), ERR_OK,
         {{"TWELVE.CHARS", text_bytes("alpha")}, {"B", text_bytes("bravo")}}},
        {"two dots", named("A.B.C"), NO, none},
        {"an empty name", named(""), NO, none},
        {"a backslash", named("X\\A"), NO, none},
        {"a drive", named("C:A"), NO, none},
        {"a control byte", named("A\x10"), NO, none},
    };
    expect_verdicts(p, "RULES.FL1", rows);
}

TEST_F(fl1, extract_one_file_and_extract_shortcut) {
    const std::vector<fl1_record> records = {{"SAME", fl1_packed(text_bytes("first first"))},
                                             {"same", text_bytes("second")},
                                             {"BAD", fl1_head({0x07, 'a', 'b', 'c', 0xEF, 0xF3}, 10)}};
    const std::string archive = dir.write("TWICE.FL1", fl1_archive(records));
    check_first_of_name(p, archive, text_bytes("first first"), text_bytes("second"));

    // at and size frame the packed SAME member, and 11 is the length of "first first", which its
    // tail must repeat.
    const int at = 16, size = (int)records[0].stored.size();
    const int stored_at = (int)fl1_member_offset(records, 1), bad_at = (int)fl1_member_offset(records, 2);
    struct {
        const char* what;
        int offset, size;
        std::string tail;
        ERRCODE expected;
    } rows[] = {
        {"its tail", at, size, "C\n11\n", ERR_OK},
        {"without the last LF", at, size, "C\n11", ERR_OK},
        {"a size other than the head's", at, size, "C\n12\n", ERR_CORRUPT},
        {"a window other than the member's", at, size + 1, "C\n11\n", ERR_CORRUPT},
        {"a stored member", stored_at, 6, "C\n6\n", ERR_CORRUPT},
        {"a head over code that does not unpack", bad_at, (int)records[2].stored.size(), "C\n10\n", NO},
        {"value 0", at, size, "C\n0\n", ERR_BAD_SHORTCUT},
        {"another letter", at, size, "A\n11\n", ERR_BAD_SHORTCUT},
        {"a window past the end", at, 1 << 16, "C\n11\n", ERR_CORRUPT},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        bytes out;
        EXPECT_EQ(p->extract_shortcut(archive, r.offset, r.size, r.tail, host.cb(), &out), r.expected);
        if (r.expected == ERR_OK) {
            EXPECT_EQ(out, text_bytes("first first"));
        }
    }
}

TEST_F(fl1, truncated_or_damaged_archives_give_a_result_and_never_more) {
    // Every truncated or damaged copy of this archive may give only one of these four codes.
    sweep(p, fl1_archive({{"P", fl1_packed(text_bytes("packed packed packed"))}, {"S", text_bytes("stored")}}),
          {ERR_OK, ERR_NOT_SUPPORTED, ERR_NO_MEMORY, ERR_WRITE});
}

}  // namespace
