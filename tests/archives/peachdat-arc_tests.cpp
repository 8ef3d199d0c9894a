// peachdat-arc through its built plug-in: the scrambled table, SPD members named by the picture check (a member
// that fails it, or is too short to hold a header, gets no extension), names taken back under both case rules,
// members handed to spd-pic as data and through shortcuts, and damaged archives.
#include "archive_test_util.h"
#include "spd_writer.h"

namespace {

// Shorthand for the refusal code the table rows expect.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// Builds one SPD picture from 24 words, one for each of the 6 * 4 positions passed to
// make_spd_rows, so every test starts from the same valid member.
bytes sample_spd() {
    std::vector<uint16_t> w;
    for (uint32_t i = 0; i < 6 * 4; i++) w.push_back((uint16_t)(i * 0x0841));
    return make_spd_rows(6, 4, w);
}

class peachdat : public archive_test {
protected:
    vmx::plugin* arc() { return plugin("peachdat-arc"); }
};

TEST_F(peachdat, names_spd_members_by_the_picture_check_and_hands_them_on) {
    vmx::plugin* p = arc();
    bytes broken = sample_spd();
    // One byte short of the sample, so the picture check fails and the member is written without
    // an extension.
    broken.pop_back();
    bytes twelve = sample_spd();
    // Only the first 12 bytes, the header, are kept: too short to hold a picture, so no extension.
    twelve.resize(12);
    // The 12-byte header is followed by a whole picture's data in the next member: still no picture.
    bytes rest = sample_spd();
    rest.erase(rest.begin(), rest.begin() + 12);
    // Of the five members only the second holds a whole sample, which is why it alone gets .SPD in
    // names.
    const std::vector<bytes> members = {text_bytes("plain text"), sample_spd(), broken, twelve, rest};
    const std::vector<std::string> names = {"DATA-00001", "DATA-00002.SPD", "DATA-00003", "DATA-00004",
                                            "DATA-00005"};
    const std::string archive = dir.write("DATA.DAT", make_peach(members));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want;
    // The extracted files must map each name, with or without an extension, to exactly the bytes
    // that were stored.
    for (size_t i = 0; i < members.size(); i++) want[names[i]] = members[i];
    EXPECT_EQ(e.files, want);

    vmx::plugin* reader = plugin("spd-pic");
    ASSERT_TRUE(reader);
    vmx::picture from_member, from_file;
    ASSERT_EQ(reader->get_picture(e.out_dir + names[1], 0, host.cb(), &from_member), ERR_OK);
    // The same picture written as a lone file is the reference that the extracted member is
    // compared with.
    ASSERT_EQ(reader->get_picture(dir.write("ALONE.SPD", sample_spd()), 0, host.cb(), &from_file), ERR_OK);
    expect_same_picture(from_member, from_file);
    // The second member starts after the table of six 32-bit words (five member offsets plus the
    // end) and after the first member's bytes.
    expect_shortcut_reads_as(p, archive, names[1], 4 * 6 + members[0].size(), members[1].size(), "peachdat", reader,
                             from_file);
}

TEST_F(peachdat, finds_a_member_by_its_number_and_extension) {
    vmx::plugin* p = arc();
    // The three members are text, SPD and text, so member 2 is named DATA-00002.SPD and member 3
    // has no extension.
    const std::string archive = dir.write("DATA.DAT", make_peach({text_bytes("abc"), sample_spd(), text_bytes("x")}));
    struct {
        const char* asked;
        unsigned flags;
        ERRCODE expected;
    } rows[] = {
        {"DATA-00002.SPD", 0, ERR_OK},
        {"data-00002.spd", 0, ERR_OK},
        {"DATA-00002.spd", CB_CASE_SENSITIVE, ERR_NO_MEMBER},
        {"DATA-00002.SPD", CB_CASE_SENSITIVE, ERR_OK},
        {"DATA-00002", 0, ERR_NO_MEMBER},
        {"DATA-00003", 0, ERR_OK},
        {"DATA-00003.SPD", 0, ERR_NO_MEMBER},
        {"DATA-00000.SPD", 0, ERR_NO_MEMBER},
        {"DATA-00004", 0, ERR_NO_MEMBER},
        {"OTHER-00001", 0, ERR_NO_MEMBER},
    };
    // Without CB_CASE_SENSITIVE a name matches in any case, but it must carry the extension
    // exactly as written: DATA-00002 and DATA-00003.SPD miss, and 00000 and 00004 lie outside the
    // three members.
    expect_lookups(p, archive, rows);
}

TEST_F(peachdat, table_rules) {
    vmx::plugin* p = arc();
    const bytes good = make_peach({text_bytes("abcd"), text_bytes("efghijk")});  // offsets 12, 16, 23
    // Each row stores word i as the plain offset minus (i + 1) * k; the first word 4 - k reads
    // back as offset 4, a table with room for no member.
    const uint32_t k = 0x6E19C2A4;
    // Returns a patched copy, so good stays intact for the next row.
    auto set = [](bytes b, size_t at, uint32_t v) {
        set_u32(b, at, v);
        return b;
    };
    struct {
        const char* what;
        bytes archive;
        ERRCODE expected;
    } rows[] = {
        {"two members", good, ERR_OK},
        {"one member", make_peach({text_bytes("xyz")}), ERR_OK},
        {"no member", set(good, 0, 4 - k), NO},
        {"a first offset not a multiple of 4", set(good, 0, 13 - k), NO},
        {"a first offset at the end", set(good, 0, 23 - k), NO},
        {"equal offsets", set(good, 4, 12 - 2 * k), NO},
        {"an offset inside the table", set(good, 4, 11 - 2 * k), NO},
        {"a last offset short of the end", set(good, 8, 22 - 3 * k), NO},
        {"a last offset past the end", set(good, 8, 24 - 3 * k), NO},
        {"an unscrambled table", set(set(set(good, 0, 12), 4, 16), 8, 23), NO},
        {"four bytes", bytes(4, 0), NO},
    };
    // Each row is written to rules.dat and must give its expected verdict.
    expect_verdicts(p, "rules.dat", rows);
}

TEST_F(peachdat, damaged_archives_give_a_code) {
    vmx::plugin* p = arc();
    const bytes valid = make_peach({sample_spd(), text_bytes("text member"), sample_spd()});
    // The valid archive mixes two SPD members with a text member.
    expect_damage_gives_a_code(p, valid, ".DAT");
}

}  // namespace
