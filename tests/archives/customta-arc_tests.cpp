// The FKLIB archive through its built plug-in: names of any length and dots, members in any order, the
// directory's rules, and names that would leave the output directory.
#include "assorted_test.h"
#include "archive_samples.h"
#include "table_archive_writer.h"

namespace {

// Shorthand for the refusal code, expected wherever a directory breaks a rule.
const ERRCODE NO = ERR_NOT_SUPPORTED;

class customta : public assorted_archive_test {
protected:
    void SetUp() override { use_plugin("customta-arc"); }
};


// Where the three words after the name of entry k (counted from 0) of fklib_archive(members) start.
size_t words_of(const archive_members& members, size_t k) {
    // The directory starts 20 bytes in, and each entry is its name, a terminating zero and three
    // 4-byte words, with the member's offset at +4 and size at +8. For {"A.TXT", "B"}, entry 1's
    // words start at 20 + 18 + 2 = 40 and the directory ends at 52.
    size_t at = 20;
    for (size_t i = 0; i < k; i++) at += members[i].name.size() + 1 + 12;
    return at + members[k].name.size() + 1;
}

TEST_F(customta, members_are_written_under_their_stored_names) {
    const archive_members members = {{"bg.01.final.bmp", sample_bitmap_8bit()},
                                     {"\x83\x65\x83\x4C\x83\x58\x83\x67.txt", sample_text()},
                                     {"NOEXT", text_bytes("plain")}};
    bytes archive = fklib_archive(members, 0xDEADBEEF);
    // The last entry names the first 20 bytes of the first member.
    set_u32(archive, words_of(members, 2) + 4, (uint32_t)words_of(members, 2) + 12);
    set_u32(archive, words_of(members, 2) + 8, 20);
    const bytes overlapping(members[0].data.begin(), members[0].data.begin() + 20);
    const std::string file = dir.write("DATA.TA", archive);
    EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
    const extraction e = extract_all(p, file);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{
                           {members[0].name, members[0].data}, {members[1].name, members[1].data}, {"NOEXT", overlapping}}));

    // Names match whatever their case unless CB_CASE_SENSITIVE is set, and only whole, so a name's
    // last dot marks no extension to drop.
    expect_lookups(file, {
        {"BG.01.FINAL.BMP", 0, ERR_OK},
        {"BG.01.FINAL.BMP", CB_CASE_SENSITIVE, ERR_NO_MEMBER},
        {"bg.01.final.bmp", CB_CASE_SENSITIVE, ERR_OK},
        {"noext", 0, ERR_OK},
        {"bg.01.final", 0, ERR_NO_MEMBER},
    });
}

TEST_F(customta, directory_rules) {
    const archive_members two = {{"A.TXT", text_bytes("abcd")}, {"B", text_bytes("efg")}};
    const bytes good = fklib_archive(two);  // directory ends at 52; 59 bytes
    const auto with_name = [](const std::string& name) { return fklib_archive({{name, text_bytes("data")}}); };
    bytes other_signature = good;
    // Byte 14 lies in the 20-byte header that holds the signature; the word at 16 is the entry
    // count.
    other_signature[14] = '1';
    // Data must follow the directory by at least one byte, and names must be 1 to 259 bytes with
    // no folder, drive or control byte. A member must start at or after 52, hold bytes and end by
    // 59; B starting at 52 overlaps A and is accepted.
    expect_judged("T.TA", {
        {"two members", good, ERR_OK},
        {"one byte after the directory", fklib_archive({{"A", text_bytes("x")}}), ERR_OK},
        {"the directory reaching the end", fklib_archive({{"A", {}}}), NO},
        {"20 bytes", bytes(good.begin(), good.begin() + 20), NO},
        {"another signature", other_signature, NO},
        {"no members", set32(good, 16, 0), NO},
        {"the end inside a name", bytes(good.begin(), good.begin() + 23), NO},
        {"more entries than the archive holds", set32(good, 16, 3), NO},
        {"a name of 259 bytes", with_name(std::string(259, 'N')), ERR_OK},
        {"a name of 260 bytes without its NUL", with_name(std::string(260, 'N')), NO},
        {"a directory part", with_name("sub\\A.TXT"), NO},
        {"a directory part with a slash", with_name("sub/A.TXT"), NO},
        {"a drive", with_name("C:A.TXT"), NO},
        {"an empty name", with_name(""), NO},
        {"a control byte", with_name("A\tB"), NO},
        {"a member inside the directory", set32(good, words_of(two, 1) + 4, 51), NO},
        {"a member at the end", set32(good, words_of(two, 1) + 4, 59), NO},
        {"a member of no bytes", set32(good, words_of(two, 1) + 8, 0), NO},
        {"a member running past the end", set32(good, words_of(two, 1) + 8, 4), NO},
        {"a member before another one", set32(good, words_of(two, 1) + 4, 52), ERR_OK},
    });
}

TEST_F(customta, a_parent_directory_name_writes_nothing_outside_and_earlier_members_stay) {
    const std::string file = dir.write("ESCAPE.TA", fklib_archive({{"ONE.TXT", {1}}, {"..", {2}}, {"THREE", {3}}}));
    EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
    for (uint8_t flags : {(uint8_t)0, (uint8_t)CB_WRITE_SHORTCUTS}) {
        host.cb()->flags = flags;
        const extraction e = extract_all(p, file);
        // Extraction stops at ".." with ERR_WRITE in both writing modes, with only ONE.TXT
        // written, although is_supported accepted the archive.
        EXPECT_EQ(e.result, ERR_WRITE);
        EXPECT_EQ(e.files.size(), 1u);
        EXPECT_EQ(extract_one(p, file, "..").result, ERR_WRITE);
    }
    for (const std::string& f : list_files(dir.path())) EXPECT_TRUE(f.rfind("out", 0) == 0 || f == "ESCAPE.TA") << f;
}

TEST_F(customta, damaged_archives_are_refused_or_read_within_their_bounds) {
    // Damaged names may be unwritable, so ERR_WRITE is allowed beside acceptance and refusal.
    sweep(p, fklib_archive({{"A.TXT", text_bytes("abcd")}, {"B", text_bytes("efg")}}), "CUT.TA",
          {ERR_OK, ERR_NOT_SUPPORTED, ERR_WRITE});
}

}  // namespace
