// The two Elf ARC archives of stored members through their built plug-ins: which table forms and readings each
// accepts, the entry rules, names, shortcut texts and a truncation and byte-flip sweep.
#include "archive_samples.h"
#include "archive_plugin_test.h"
#include "elfarc_writer.h"

namespace {

// Fixture that looks up both Elf ARC plug-ins and keeps one copy of the sample members. Each test
// writes archive bytes into dir and gives them to a plug-in together with host.cb().
class elfarc_plain : public archive_plugin_test {
protected:
    // Both plug-ins are looked up before every test. The assert stops the test if either is
    // missing, because every row dereferences the pointer it picks.
    void SetUp() override {
        arc4 = plugin("elfarc4-arc");
        arc2 = plugin("elfarc2-arc");
        ASSERT_TRUE(arc4 && arc2);
    }
    // Writes the bytes as T.ARC, replacing whatever an earlier row left there, and returns the
    // plug-in's verdict at offset 0.
    ERRCODE judge(vmx::plugin* p, const bytes& archive) { return p->is_supported(dir.write("T.ARC", archive), 0, host.cb()); }

    vmx::plugin* arc4 = nullptr;
    vmx::plugin* arc2 = nullptr;
    // Rows never change this: entry_rules renames members in a copy through its named helper.
    const archive_members members = sample_members();
};

// Each plug-in's table forms and readings: accepted ones give every member under its name.
TEST_F(elfarc_plain, each_reads_its_own_table_forms_and_readings) {
    // One archive and one plug-in, with the verdict that pair must give.
    struct row {
        const char* what;
        bool four;  // elfarc4-arc, else elfarc2-arc
        bytes archive;
        bool accepted;
    };
    // The second argument of elfarc_archive is the name field width. With 20 the entry is 28
    // bytes, with 16 it is 24 and with 12 it is 20, so each entry is the name plus 8 bytes. The
    // third argument picks the scheme; rows that leave it out use elfarc_archive's default.
    const row rows[] = {
        {"28-byte entries as stored", true, elfarc_archive(members, 20, 0), true},
        {"28-byte entries, scheme 1", true, elfarc_archive(members, 20, 1), true},
        {"28-byte entries, scheme 2", true, elfarc_archive(members, 20, 2), true},
        {"28-byte entries, scheme 3", true, elfarc_archive(members, 20, 3), true},
        {"24-byte entries as stored", true, elfarc_archive(members, 16, 0), true},
        {"24-byte entries, scheme 1", true, elfarc_archive(members, 16, 1), false},
        {"20-byte entries as stored", true, elfarc_archive(members, 12, 0), false},
        {"20-byte entries as stored", false, elfarc_archive(members, 12, 0), true},
        {"20-byte entries, scheme 1", false, elfarc_archive(members, 12, 1), true},
        {"20-byte entries, scheme 2", false, elfarc_archive(members, 12, 2), false},
        {"20-byte entries, scheme 3", false, elfarc_archive(members, 12, 3), false},
        {"20-byte entries permuted", false, elfarc2_permuted_archive(members), true},
        {"28-byte entries as stored", false, elfarc_archive(members, 20, 0), false},
    };
    // Each row overwrites T.ARC before it is judged and extracted, so no row sees a file left by
    // the one before it.
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.four ? "elfarc4: " : "elfarc2: ") + r.what);
        vmx::plugin* p = r.four ? arc4 : arc2;
        const std::string file = dir.write("T.ARC", r.archive);
        EXPECT_EQ(p->is_supported(file, 0, host.cb()), r.accepted ? ERR_OK : ERR_NOT_SUPPORTED);
        // Extraction also runs on refused rows, so that extract_all and is_supported are checked
        // to agree on them.
        const extraction e = extract_all(p, file);
        if (r.accepted) {
            EXPECT_EQ(e.result, ERR_OK);
            EXPECT_EQ(e.files, as_files(members));
        } else {
            // A refused archive must refuse extraction with the same code rather than give a
            // partial result.
            EXPECT_EQ(e.result, ERR_NOT_SUPPORTED);
        }
    }
}

TEST_F(elfarc_plain, entry_rules) {
    // Renames member i in a copy, so each row starts from the unchanged samples.
    const auto named = [&](size_t i, const std::string& name) {
        archive_members m = members;
        m[i].name = name;
        return m;
    };
    // b is taken by value, so the shared wide, narrow and short12 bytes stay as built; only the
    // returned copy gets the 32-bit word at byte at.
    const auto patched = [](bytes b, size_t at, uint32_t v) {
        set_u32(b, at, v);
        return b;
    };
    struct row {
        const char* what;
        bool four;
        bytes archive;
        ERRCODE expected;
    };
    // Built once with the default scheme and patched per row. The patches show the layout after
    // the name: with width 20 the size is at +20 and the offset at +24; with 16 the offset is at
    // +20; with 12 it is at +16.
    const bytes wide = elfarc_archive(members, 20), narrow = elfarc_archive(members, 16), short12 = elfarc_archive(members, 12);
    // Name rows: with a 20-byte field, 19 characters pass and 20 fail. The 12-byte field accepts a
    // full 12-character name. Size and offset rows patch one entry: a size of 0, an offset equal
    // to an earlier member's, or a size one byte past the member's data. The count rows patch the
    // 32-bit word at byte 0.
    const row rows[] = {
        {"a 19-character name", true, elfarc_archive(named(2, "ABCDEFGHIJKLMNO.TXT"), 20), ERR_OK},
        {"a 20-character name", true, elfarc_archive(named(2, "ABCDEFGHIJKLMNOP.TXT"), 20), ERR_NOT_SUPPORTED},
        {"a 16-character name, narrow", true, elfarc_archive(named(2, "ABCDEFGHIJKL.TXT"), 16), ERR_NOT_SUPPORTED},
        {"names with several dots", true, elfarc_archive(named(2, "READ.ME.TXT"), 20), ERR_OK},
        {"an empty name", true, elfarc_archive(named(1, ""), 20), ERR_NOT_SUPPORTED},
        {"a control character", true, elfarc_archive(named(1, "A\x1f.BMP"), 20), ERR_NOT_SUPPORTED},
        {"a directory", true, elfarc_archive(named(1, "PICS\\A.BMP"), 20), ERR_NOT_SUPPORTED},
        {"a drive", true, elfarc_archive(named(1, "C:A.BMP"), 20), ERR_NOT_SUPPORTED},
        {"an extension only", true, elfarc_archive(named(1, ".BMP"), 20), ERR_NOT_SUPPORTED},
        {"a size of 0", true, patched(wide, elfarc_entry_at(20, 1) + 20, 0), ERR_NOT_SUPPORTED},
        {"equal offsets", true, patched(wide, elfarc_entry_at(20, 1) + 24, (uint32_t)elfarc_data_at(members, 20, 0)),
         ERR_NOT_SUPPORTED},
        {"equal offsets, narrow", true,
         patched(narrow, elfarc_entry_at(16, 1) + 20, (uint32_t)elfarc_data_at(members, 16, 0)), ERR_NOT_SUPPORTED},
        {"a member past the end", true, patched(wide, elfarc_entry_at(20, 2) + 20, (uint32_t)members[2].data.size() + 1),
         ERR_NOT_SUPPORTED},
        {"a 12-character name", false, elfarc_archive(named(2, "ABCDEFGH.TXT"), 12), ERR_OK},
        {"two dots", false, elfarc_archive(named(2, "A.B.TXT"), 12), ERR_NOT_SUPPORTED},
        {"two dots, permuted", false, elfarc2_permuted_archive(named(2, "A.B.TXT")), ERR_NOT_SUPPORTED},
        {"a directory, 20-byte", false, elfarc_archive(named(2, "D\\A.TXT"), 12), ERR_NOT_SUPPORTED},
        {"equal offsets, 20-byte", false,
         patched(short12, elfarc_entry_at(12, 2) + 16, (uint32_t)elfarc_data_at(members, 12, 1)), ERR_NOT_SUPPORTED},
        {"no entries", false, patched(short12, 0, 0), ERR_NOT_SUPPORTED},
        {"100000 entries", false, patched(short12, 0, 100000), ERR_NOT_SUPPORTED},
        {"23 bytes", false, bytes(short12.begin(), short12.begin() + 23), ERR_NOT_SUPPORTED},
    };
    // Only the verdict is checked here; extraction of accepted rows is covered by the table-forms
    // test.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(judge(r.four ? arc4 : arc2, r.archive), r.expected);
    }
    // The full 12 characters are the name.
    const extraction e = extract_all(arc2, dir.write("N.ARC", elfarc_archive(named(2, "ABCDEFGH.TXT"), 12)));
    // The name appears exactly once, uncut, in the extracted set.
    EXPECT_EQ(e.files.count("ABCDEFGH.TXT"), 1u);
    // The lower-case request succeeds because the default flags do not include CB_CASE_SENSITIVE.
    EXPECT_EQ(extract_one(arc2, dir.file("N.ARC"), "abcdefgh.txt").result, ERR_OK);
}

TEST_F(elfarc_plain, members_are_found_by_name_and_written_as_plain_shortcuts) {
    // Scheme 3 for the four-plug-in archive and the permuted table for the two-plug-in one, both
    // forms the first test accepts.
    const std::string four = dir.write("FOUR.ARC", elfarc_archive(members, 20, 3));
    const std::string two = dir.write("TWO.ARC", elfarc2_permuted_archive(members));
    // The member is given back under the spelling that was asked for, not the stored one.
    EXPECT_EQ(extract_one(arc4, four, "leaves.bmp").files, (std::map<std::string, bytes>{{"leaves.bmp", members[1].data}}));
    EXPECT_EQ(extract_one(arc2, two, "README.TXT").files, (std::map<std::string, bytes>{{"README.TXT", members[2].data}}));
    EXPECT_EQ(extract_one(arc4, four, "NONE.TXT").result, ERR_NO_MEMBER);
    // Assignment replaces every flag, so only case sensitivity is on, and the lower-case request
    // for README.TXT fails.
    host.cb()->flags = CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(arc2, two, "readme.txt").result, ERR_NO_MEMBER);
    // This replaces the case-sensitive flag. Shortcut mode writes, for each member, text naming
    // the archive, the data offset, the size and the tag, in place of the member's bytes.
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    // The third value is the name field width, which elfarc_data_at needs to work out where each
    // member's data starts.
    for (auto [p, file, names, tag] : {std::make_tuple(arc4, four, 20u, "elfarc4"), std::make_tuple(arc2, two, 12u, "elfarc2")}) {
        const extraction e = extract_all(p, file);
        ASSERT_EQ(e.result, ERR_OK);
        for (size_t i = 0; i < members.size(); i++)
            EXPECT_EQ(text_of(e.files.at(members[i].name)),
                      shortcut_text(file, elfarc_data_at(members, names, i), members[i].data.size(), tag));
    }
}

// sweep cuts and flips the archive and accepts only the listed codes from each attempt.
TEST_F(elfarc_plain, truncated_or_damaged_archives_give_a_result_and_never_more) {
    // Two short members keep the archive, and with it the number of sweep cases, small.
    const archive_members small = {{"A.TXT", text_bytes("first")}, {"B.TXT", text_bytes("second")}};
    sweep(arc4, elfarc_archive(small, 20, 2), "CUT.ARC", {ERR_OK, ERR_NOT_SUPPORTED});
    sweep(arc4, elfarc_archive(small, 16), "CUT.ARC", {ERR_OK, ERR_NOT_SUPPORTED});
    sweep(arc2, elfarc2_permuted_archive(small), "CUT.ARC", {ERR_OK, ERR_NOT_SUPPORTED});
}

}  // namespace
