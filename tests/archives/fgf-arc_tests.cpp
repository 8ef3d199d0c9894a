// The FGF archive through its built plug-in: both layouts, numbered members with ".PNG" by their signature,
// stored names with repeats told apart, and the rules of each layout.
#include "assorted_test.h"
#include "archive_samples.h"
#include "table_archive_writer.h"

namespace {

// Runs the fgf-arc plug-in over archives from fgf_numbered_archive and fgf_named_archive, checking
// what it extracts, under which names, and which header changes it refuses. Numbered members are
// written as the archive's base name with a five-digit number from 1, plus ".PNG" when the member
// starts with the PNG signature. Named members keep their stored names, and repeats get a
// three-digit suffix. SetUp loads the plug-in, and each test changes the host flags as it goes.
const ERRCODE NO = ERR_NOT_SUPPORTED;
// A member that starts with all eight of these bytes is written with ".PNG".
const bytes PNG_START = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bytes png_like(const std::string& rest) {
    bytes b = PNG_START;
    put_str(b, rest);
    return b;
}


class fgf : public assorted_archive_test {
protected:
    void SetUp() override { use_plugin("fgf-arc"); }
};

// members[2] is the bare signature and still gets ".PNG", while members[3] and [4] show that each
// member is checked on its own. Names match without case by default and exactly under
// CB_CASE_SENSITIVE, and a sixth number in a five-member archive finds nothing.
TEST_F(fgf, numbered_members_take_the_archive_name_and_png_by_their_own_signature) {
    // The fourth member holds the first half of the signature, the fifth the rest: together they would pass.
    const std::vector<bytes> members = {png_like("IHDR and the rest"), sample_text(), PNG_START,
                                        bytes(PNG_START.begin(), PNG_START.begin() + 4),
                                        bytes(PNG_START.begin() + 4, PNG_START.end())};
    const std::string archive = dir.write("PICS.FGF", fgf_numbered_archive(members, 0x12345678));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    const extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"PICS-00001.PNG", members[0]},
                                                     {"PICS-00002", members[1]},
                                                     {"PICS-00003.PNG", members[2]},
                                                     {"PICS-00004", members[3]},
                                                     {"PICS-00005", members[4]}}));
    expect_lookups(archive, {
        {"pics-00001.png", 0, ERR_OK},
        {"pics-00001.png", CB_CASE_SENSITIVE, ERR_NO_MEMBER},
        {"PICS-00002", CB_CASE_SENSITIVE, ERR_OK},
        {"PICS-00006", 0, ERR_NO_MEMBER},
    });
}

// 512 is the limit, since layout_rules shows 513 refused. Sizes 1 to 9 keep every member
// non-empty, which the layout requires.
TEST_F(fgf, a_full_numbered_table_of_512_members_is_read) {
    std::vector<bytes> members;
    for (int i = 0; i < 512; i++) members.push_back(bytes(1 + i % 9, (uint8_t)i));
    const extraction e = extract_all(p, dir.write("ALL.FGF", fgf_numbered_archive(members)));
    EXPECT_EQ(e.result, ERR_OK);
    ASSERT_EQ(e.files.size(), 512u);
    EXPECT_EQ(e.files.at("ALL-00512"), members[511]);
}

// Repeats of a name get -001, -002 and so on before the extension, counting every member of that
// name, and names that differ only in case are not repeats. A number already taken by a stored
// name is skipped, as the fourth row shows. In the fifth row the stored A-001.BMP meets the first
// member's number and becomes A-003.BMP. In the last row the second A.BMP's number equals the
// stored A-002.BMP, and those two are numbered again.
TEST_F(fgf, named_members_keep_their_names_with_repeats_told_apart) {
    struct {
        std::vector<std::string> stored, written;
    } rows[] = {
        {{"A.BMP", "A.BMP", "B.BMP", "A.BMP"}, {"A-001.BMP", "A-002.BMP", "B.BMP", "A-003.BMP"}},
        {{"a.bmp", "A.BMP"}, {"a.bmp", "A.BMP"}},
        {{"X", "X"}, {"X-001", "X-002"}},
        // The numbering alone would write two members under one name.
        {{"A-002.BMP", "A.BMP", "A.BMP"}, {"A-002.BMP", "A-001.BMP", "A-003.BMP"}},
        {{"A.BMP", "A.BMP", "A-001.BMP"}, {"A-001.BMP", "A-002.BMP", "A-003.BMP"}},
        // Names the numbering keeps apart stay as it makes them.
        {{"A.BMP", "A.BMP", "A-002.BMP"}, {"A-001.BMP", "A-002-001.BMP", "A-002-002.BMP"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored[0] + " ... " + r.stored.back());
        archive_members members;
        std::map<std::string, bytes> want;
        for (size_t i = 0; i < r.stored.size(); i++) {
            members.push_back({r.stored[i], text_bytes("member " + std::to_string(i))});
            want[r.written[i]] = members.back().data;
        }
        const std::string archive = dir.write("NAMED.FGF", fgf_named_archive(members));
        const extraction e = extract_all(p, archive);
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, want);
        // Each member is found again by the name it was written under.
        host.cb()->flags = CB_CASE_SENSITIVE;
        for (size_t i = 0; i < r.written.size(); i++) {
            extraction one = extract_one(p, archive, r.written[i]);
            EXPECT_EQ(one.result, ERR_OK) << r.written[i];
            EXPECT_EQ(one.files[r.written[i]], members[i].data);
        }
    }
    const std::string archive = dir.write("CASE.FGF", fgf_named_archive({{"Pic.png", png_like("x")}}));
    EXPECT_EQ(extract_one(p, archive, "PIC.PNG").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(p, archive, "Pic.png").result, ERR_OK);
    host.cb()->flags = 0;
    EXPECT_EQ(extract_one(p, archive, "PIC.PNG").result, ERR_OK);
}

// Numbered layout: a 12-byte header (member count at 8), then 512 slots of 12 bytes from 12, each
// slot's second word an offset and third a size; 12 + 512 × 12 = 6156, plus 7 data bytes, gives
// 6163. Named layout: a count at 0, 300 words from 4, 300 sizes from 1204 and 300 name fields of
// 260 bytes from 2404, ending at 80404. No offsets are stored, so the sizes must add up to exactly
// the bytes after the header.
TEST_F(fgf, layout_rules) {
    const bytes numbered = fgf_numbered_archive({text_bytes("abcd"), text_bytes("efg")});  // 6163 bytes
    const archive_members two = {{"A.TXT", text_bytes("abcd")}, {"B", text_bytes("efg")}};
    const bytes named = fgf_named_archive(two);  // 80411 bytes
    const auto with_name = [](const std::string& name) { return fgf_named_archive({{name, text_bytes("data")}}); };
    // A 255-character name leaves bytes 255 to 259 of its field zero, so setting byte 259 leaves
    // the field unterminated.
    bytes unterminated = with_name(std::string(255, 'N'));
    unterminated[2404 + 259] = 'N';
    // Gives the third name field, which two members leave unused, a first byte.
    bytes spare_name = named;
    spare_name[2404 + 2 * 260] = 'C';
    // Overlap is allowed: the second slot pointing at the first member's offset 6156 still passes.
    expect_judged("T.FGF", {
        {"numbered", numbered, ERR_OK},
        {"numbered, 6156 bytes", bytes(numbered.begin(), numbered.begin() + 6156), NO},
        {"numbered, another magic", set32(numbered, 0, 0x46474641), NO},
        {"numbered, another second word", set32(numbered, 4, 13), NO},
        {"numbered, no members", set32(numbered, 8, 0), NO},
        {"numbered, 513 members", set32(numbered, 8, 513), NO},
        {"numbered, a spare slot in use", set32(numbered, 12 + 2 * 12, 1), NO},
        {"numbered, a member inside the table", set32(numbered, 16, 6155), NO},
        {"numbered, a member at the end", set32(numbered, 28, 6163), NO},
        {"numbered, a member of no bytes", set32(numbered, 20, 0), NO},
        {"numbered, a member running past the end", set32(numbered, 32, 4), NO},
        {"numbered, members overlapping", set32(numbered, 28, 6156), ERR_OK},
        {"named", named, ERR_OK},
        {"named, 80404 bytes", bytes(named.begin(), named.begin() + 80404), NO},
        {"named, no members", set32(named, 0, 0), NO},
        {"named, 301 members", set32(named, 0, 301), NO},
        {"named, a marker out of place", set32(named, 4 + 4 * 2, 0), NO},
        {"named, a member of no bytes", set32(set32(named, 1204, 0), 1208, 7), NO},
        {"named, members short of the end", set32(named, 1208, 2), NO},
        {"named, members past the end", set32(named, 1208, 4), NO},
        {"named, a spare size", set32(named, 1204 + 4 * 2, 1), NO},
        {"named, a spare name", spare_name, NO},
        {"named, 255 characters", with_name(std::string(255, 'N')), ERR_OK},
        {"named, 256 characters", with_name(std::string(256, 'N')), NO},
        {"named, byte 259 not zero", unterminated, NO},
        {"named, an empty name", with_name(""), NO},
        {"named, two dots", with_name("A.B.C"), NO},
        {"named, a parent directory", with_name(".."), NO},
        {"named, a directory part", with_name("sub/A"), NO},
        {"named, a drive", with_name("C:A"), NO},
        {"named, a control byte", with_name("A\x01"), NO},
    });
}

// Every cut or damaged copy, including one with a repeated PNG-signed name, must be judged either
// supported or not supported.
TEST_F(fgf, damaged_archives_are_refused_or_read_within_their_bounds) {
    sweep(p, fgf_numbered_archive({png_like("abc"), text_bytes("efg")}), "CUT.FGF", {ERR_OK, ERR_NOT_SUPPORTED}, 61);
    sweep(p, fgf_named_archive({{"A.PNG", png_like("abc")}, {"A.PNG", text_bytes("efg")}}), "CUT.FGF",
          {ERR_OK, ERR_NOT_SUPPORTED}, 797);
}

}  // namespace
