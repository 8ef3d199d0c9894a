// pkd-arc through its built plug-in: stored names with ".BM_" written as ".ZoneBMP" (and asked for so), members
// handed to zonebmp-pic as data and through shortcuts, the header, record and name rules, and damaged archives.
#include "archive_test_util.h"
#include "zonebmp_writer.h"

namespace {

// Short name for the verdict the plug-in gives when it refuses an archive, used by the rule tables
// below.
const ERRCODE NO = ERR_NOT_SUPPORTED;

bytes sample_zonebmp() {
    bytes idx;
    // Pixel i gets index i / 7, which runs from 0 for the first seven pixels to 8 for the last
    // four (56 to 59), so all nine palette colours appear in the 12 x 5 picture.
    for (uint32_t i = 0; i < 12 * 5; i++) idx.push_back((uint8_t)(i / 7));
    // The same 3 goes to the header and to the code table that packs the indexes.
    return make_zonebmp(1, 12, 5, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x404040, 0x202020,
                                   0x101010},
                        3, zonebmp_codes(3).encode(idx).data);
}

class pkd : public archive_test {
protected:
    vmx::plugin* arc() { return plugin("pkd-arc"); }
};

TEST_F(pkd, writes_bm_members_as_zonebmp_and_hands_them_on) {
    vmx::plugin* p = arc();
    // Four members test the rename. ".BM_" is matched in any case and replaced, and the base keeps
    // its own case, so "face.bm_" becomes "face.ZoneBMP". ".BMP" and a name with no extension are
    // left alone.
    const std::string archive = dir.write("GRAPH.PKD", make_pkd({{"FACE.BM_", sample_zonebmp()},
                                                                 {"face.bm_", text_bytes("second")},
                                                                 {"FACE.BMP", text_bytes("third")},
                                                                 {"NOTE", text_bytes("fourth")}}));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    const std::map<std::string, bytes> want = {{"FACE.ZoneBMP", sample_zonebmp()},
                                               {"face.ZoneBMP", text_bytes("second")},
                                               {"FACE.BMP", text_bytes("third")},
                                               {"NOTE", text_bytes("fourth")}};
    EXPECT_EQ(e.files, want);

    // Decoding the extracted member and a standalone copy of the same bytes must give one picture.
    vmx::plugin* reader = plugin("zonebmp-pic");
    ASSERT_TRUE(reader);
    vmx::picture from_member, from_file;
    ASSERT_EQ(reader->get_picture(e.out_dir + "FACE.ZoneBMP", 0, host.cb(), &from_member), ERR_OK);
    ASSERT_EQ(reader->get_picture(dir.write("ALONE.ZoneBMP", sample_zonebmp()), 0, host.cb(), &from_file), ERR_OK);
    expect_same_picture(from_member, from_file);
    // The first member's data starts after the 20-byte header and four 268-byte records, at 20 + 4
    // * 268 = 1092, and runs for the whole sample.
    expect_shortcut_reads_as(p, archive, "FACE.ZoneBMP", 20 + 4 * 268, sample_zonebmp().size(), "pkd", reader,
                             from_file);
}

TEST_F(pkd, finds_members_by_their_written_names) {
    vmx::plugin* p = arc();
    const std::string archive = dir.write("GRAPH.PKD", make_pkd({{"FACE.BM_", text_bytes("first")},
                                                                 {"FACE.BM_", text_bytes("second")},
                                                                 {"Note.txt", text_bytes("third")}}));
    // Only the written name is found, never the stored "FACE.BM_", and CB_CASE_SENSITIVE turns the
    // case-blind matches into misses. With two "FACE.BM_" records, a lookup returns the first.
    struct {
        const char* asked;
        unsigned flags;
        ERRCODE expected;
        const char* content;
    } rows[] = {
        {"FACE.ZoneBMP", 0, ERR_OK, "first"},
        {"face.zonebmp", 0, ERR_OK, "first"},
        {"face.zonebmp", CB_CASE_SENSITIVE, ERR_NO_MEMBER, ""},
        {"FACE.BM_", 0, ERR_NO_MEMBER, ""},
        {"NOTE.TXT", 0, ERR_OK, "third"},
        {"NOTE.TXT", CB_CASE_SENSITIVE, ERR_NO_MEMBER, ""},
    };
    expect_lookups(p, archive, rows);
    // Clears the flags so the extraction below runs without CB_CASE_SENSITIVE, whatever the last
    // lookup row set.
    host.cb()->flags = 0;
    extraction all = extract_all(p, archive);
    EXPECT_EQ(all.result, ERR_OK);
    EXPECT_EQ(text_of(all.files["FACE.ZoneBMP"]), "second");  // the later replaces the earlier
}

TEST_F(pkd, header_record_and_name_rules) {
    vmx::plugin* p = arc();
    const bytes good = make_pkd({{"A.BM_", text_bytes("abcd")}, {"B", text_bytes("efg")}});
    // D is the data start of a two-member archive: 20 + 2 * 268 = 556.
    const uint32_t D = 20 + 2 * 268;
    // Patches a copy, so each row starts from the same good archive and patches can nest.
    auto set = [](bytes b, size_t at, uint32_t v) {
        set_u32(b, at, v);
        return b;
    };
    // Builds a one-member archive around a chosen name, for the name rules.
    auto named = [](const std::string& name) { return make_pkd({{name, text_bytes("data")}}); };
    // Rows patch the header words at 0 to 16 and the 268-byte records from 20, each a 256-byte
    // name, then an offset and a size. Offsets count from D: A.BM_ is at 0 with 4 bytes and B at 4
    // with 3, so offset 7 is the end, and a size of 4 for B would reach byte 8.
    struct {
        const char* what;
        bytes archive;
        ERRCODE expected;
    } rows[] = {
        {"two members", good, ERR_OK},
        {"another magic", set(good, 0, 0x4000D7EA), NO},
        {"second word 2", set(good, 4, 2), NO},
        {"counts differ", set(good, 12, 1), NO},
        {"no members", set(set(set(good, 8, 0), 12, 0), 16, 20), NO},
        // 268 x 0x40000002 + 20 is 67 x 2^32 + 556: cut to 32 bits it would be this archive's data start.
        {"a count whose table wraps 32 bits", set(set(good, 8, 0x40000002u), 12, 0x40000002u), NO},
        {"data start off by one", set(good, 16, D + 1), NO},
        {"a member past the end", set(good, 20 + 268 + 256 + 4, 4), NO},
        {"a member of size 0", set(good, 20 + 256 + 4, 0), NO},
        {"an offset at the end", set(good, 20 + 256, 7), NO},
        {"A.B.C", named("A.B.C"), NO},
        {"a control character", named("A\tB"), NO},
        {"a directory", named("DIR\\X.BM_"), NO},
        {"the extension alone", named(".BM_"), NO},
        {"an empty name", named(""), NO},
        {"a name filling its field", [&] { bytes b = named("X"); memset(b.data() + 20, 'N', 256); return b; }(), NO},
        {"nineteen bytes", bytes(19, 0), NO},
    };
    expect_verdicts(p, "rules.pkd", rows);
}

TEST_F(pkd, damaged_archives_give_a_code) {
    vmx::plugin* p = arc();
    const bytes valid = make_pkd({{"FACE.BM_", sample_zonebmp()}, {"TEXT", text_bytes("text member")}});
    // Starts from a valid two-member archive that holds real picture data; each damaged copy must
    // give a code.
    expect_damage_gives_a_code(p, valid, ".PKD", 17, 20 + 2 * 268 + 40);
}

}  // namespace
