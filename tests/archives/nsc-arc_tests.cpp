// nsc-arc through its built plug-in: the offset table found from its own offsets, AIG members named by their
// magic and size, names taken back under both case rules, members handed to aig-pic as data and through
// shortcuts, and damaged archives.
#include "aig_writer.h"
#include "archive_test_util.h"

namespace {

// This is the code the table rows expect when the plug-in refuses an archive.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// It builds a 6 x 3 AIG from a run, two single codes and a list run. Every test here reuses it as
// the picture member.
bytes sample_aig() { return make_aig(6, 3, aig_codes().run(5, 0x336699).singles({1, 2}).list_run(2, 11).data); }

class nsc : public archive_test {
protected:
    vmx::plugin* arc() { return plugin("nsc-arc"); }
};

TEST_F(nsc, names_aig_members_by_magic_and_size_and_hands_them_on) {
    vmx::plugin* p = arc();
    bytes sixteen = sample_aig();
    // The first 16 AIG bytes alone get no extension, while the 17-byte copy gets .AIG. Changing
    // byte 7 is enough to drop the extension.
    sixteen.resize(16);
    bytes seventeen = sixteen;
    seventeen.push_back(0);
    bytes not_aig = sample_aig();
    not_aig[7] = '!';
    const std::vector<bytes> members = {sample_aig(), sixteen, seventeen, not_aig};
    // Names join the archive's stem and a five-digit number that starts at 1.
    const std::vector<std::string> names = {"SCENE-00001.AIG", "SCENE-00002", "SCENE-00003.AIG", "SCENE-00004"};
    const std::string archive = dir.write("SCENE.NSC", make_nsc(members));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want;
    for (size_t i = 0; i < members.size(); i++) want[names[i]] = members[i];
    EXPECT_EQ(e.files, want);

    vmx::plugin* reader = plugin("aig-pic");
    ASSERT_TRUE(reader);
    vmx::picture from_member, from_file;
    ASSERT_EQ(reader->get_picture(e.out_dir + names[0], 0, host.cb(), &from_member), ERR_OK);
    ASSERT_EQ(reader->get_picture(dir.write("ALONE.AIG", sample_aig()), 0, host.cb(), &from_file), ERR_OK);
    expect_same_picture(from_member, from_file);
    // The first member starts at 4 + 4 x 5 = 24: the magic, then five offsets for four members
    // plus the end.
    expect_shortcut_reads_as(p, archive, names[0], 4 + 4 * 5, members[0].size(), "nsc", reader, from_file);
}

TEST_F(nsc, finds_a_member_by_its_number_and_extension) {
    vmx::plugin* p = arc();
    // The text member is SCENE-00001 without an extension, and the AIG is SCENE-00002.AIG. A name
    // must carry the extension its content gives, no more and no less.
    const std::string archive = dir.write("SCENE.NSC", make_nsc({text_bytes("abc"), sample_aig()}));
    struct {
        const char* asked;
        unsigned flags;
        ERRCODE expected;
    } rows[] = {
        {"SCENE-00002.AIG", 0, ERR_OK},         {"scene-00002.aig", 0, ERR_OK},
        {"SCENE-00002.aig", CB_CASE_SENSITIVE, ERR_NO_MEMBER},
        {"SCENE-00002.AIG", CB_CASE_SENSITIVE, ERR_OK},
        {"SCENE-00002", 0, ERR_NO_MEMBER},      {"SCENE-00001", 0, ERR_OK},
        {"SCENE-00001.AIG", 0, ERR_NO_MEMBER},  {"SCENE-00001.BMP", 0, ERR_NO_MEMBER},
        {"SCENE-00003", 0, ERR_NO_MEMBER},      {"SCENE-00000", 0, ERR_NO_MEMBER},
    };
    expect_lookups(p, archive, rows);
}

// A name whose extension is neither ".AIG" nor none (under the case rule) names no member of any archive: it is
// refused before the archive is opened, so a missing or broken archive answers ERR_NO_MEMBER for it too.
TEST_F(nsc, a_name_no_member_can_have_is_refused_before_the_archive_is_opened) {
    vmx::plugin* p = arc();
    const std::string missing = dir.file("GONE.NSC");
    // The magic is followed by text, so no offset table can be read.
    const std::string broken = dir.write("BROKEN.NSC", text_bytes("NSCF and then no table at all"));
    const std::string valid = dir.write("GOOD.NSC", make_nsc({sample_aig(), text_bytes("plain")}));
    struct {
        std::string archive;
        const char* asked;
        unsigned flags;
        ERRCODE expected;
    } rows[] = {
        {missing, "GONE-00001.BMP", 0, ERR_NO_MEMBER},
        {missing, "GONE-00001.AIG", 0, ERR_OPEN},
        {missing, "GONE-00001", 0, ERR_OPEN},
        {missing, "GONE-00001.aig", CB_CASE_SENSITIVE, ERR_NO_MEMBER},
        {missing, "GONE-00001.aig", 0, ERR_OPEN},
        {missing, "GONE-00001.", 0, ERR_NO_MEMBER},
        {broken, "BROKEN-00001.BMP", 0, ERR_NO_MEMBER},
        {broken, "BROKEN-00001.AIG", 0, ERR_NOT_SUPPORTED},
        {broken, "BROKEN-00001", 0, ERR_NOT_SUPPORTED},
        {valid, "GOOD-00001.BMP", 0, ERR_NO_MEMBER},
        {valid, "GOOD-00002.BMP", 0, ERR_NO_MEMBER},
        {valid, "GOOD-00001.AIG", 0, ERR_OK},
        {valid, "GOOD-00002.AIG", 0, ERR_NO_MEMBER},
        {valid, "GOOD-00001", 0, ERR_NO_MEMBER},
        {valid, "GOOD-00002", 0, ERR_OK},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.asked);
        // Each row sets its own flags, and the flags are reset to 0 after the loop.
        host.cb()->flags = r.flags;
        const extraction e = extract_one(p, r.archive, r.asked);
        EXPECT_EQ(e.result, r.expected);
        // A refused name writes no file, whichever code it gets.
        EXPECT_EQ(e.files.size(), r.expected == ERR_OK ? 1u : 0u);
    }
    host.cb()->flags = 0;
}

TEST_F(nsc, table_rules) {
    vmx::plugin* p = arc();
    // 16 is 4 magic bytes plus three 4-byte offsets, and 27 is 16 + 4 + 7.
    const bytes good = make_nsc({text_bytes("abcd"), text_bytes("efghijk")});  // offsets 16, 20, 27
    auto set = [](bytes b, size_t at, uint32_t v) {
        set_u32(b, at, v);
        return b;
    };
    // Offsets start at byte 4. The last one must equal the file size of 27, and the first must be
    // a multiple of 4. Offsets 12 and 12 describe no member, and 11 bytes cannot hold a table.
    struct {
        const char* what;
        bytes archive;
        ERRCODE expected;
    } rows[] = {
        {"two members", good, ERR_OK},
        {"one member", make_nsc({text_bytes("x")}), ERR_OK},
        {"eleven bytes", bytes({'N', 'S', 'C', 'F', 11, 0, 0, 0, 0, 0, 0}), NO},
        {"offsets 12 and 12", bytes({'N', 'S', 'C', 'F', 12, 0, 0, 0, 12, 0, 0, 0}), NO},
        {"one offset", bytes({'N', 'S', 'C', 'F', 8, 0, 0, 0, 'a', 'b'}), NO},
        {"another magic", set(good, 0, 0x4643534F), NO},
        {"a first offset not a multiple of 4", set(good, 4, 17), NO},
        {"equal offsets", set(good, 8, 16), NO},
        {"a last offset short of the end", set(good, 12, 26), NO},
        {"a last offset past the end", set(good, 12, 28), NO},
    };
    expect_verdicts(p, "rules.nsc", rows);
}

TEST_F(nsc, damaged_archives_give_a_code) {
    vmx::plugin* p = arc();
    const bytes valid = make_nsc({sample_aig(), text_bytes("text member"), sample_aig()});
    // Cut and damaged copies of this three-member archive must each answer with a code.
    expect_damage_gives_a_code(p, valid, ".NSC");
}

}  // namespace
