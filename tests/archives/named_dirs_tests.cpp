// The archives with a named directory of stored members, through their built plug-ins: what each
// directory parser accepts and refuses, the exact members written, ExtractOneFile's name matching, shortcut
// texts, write failures, cancellation, and a truncation and byte-flip sweep.
#include <algorithm>
#include <cstring>

#include "archive_samples.h"
#include "archive_test_util.h"
#include "directory_rules.h"
#include "jastdat2_writer.h"
#include "low_writer.h"
#include "name12_writer.h"
#include "nca_writer.h"
#include "plain_table_writer.h"
#include "pbx_writer.h"
#include "record24_writer.h"
#include "tglpak_writer.h"

namespace {

// One row per plug-in under test. Each row gives the name the plug-in is looked up by and a
// builder that turns a member list into a complete archive image, which each test writes to a file
// before calling the plug-in.
struct format {
    const char* plugin;
    bytes (*build)(const archive_members&);
    // The members as the archive gives them back, when the format changes them (pads them); null: unchanged.
    archive_members (*held)(archive_members) = nullptr;
    // The directory is found from the archive's end, so bytes before the archive do not make it unsupported.
    bool read_from_the_end = false;
};

// Rows that leave out the last two fields get a null held and read_from_the_end false. Only
// had-arc sets read_from_the_end, and only doarc-arc supplies held (doarc_held). Each TEST_P below
// runs once per row.
const format formats[] = {
    {"low-arc", [](const archive_members& m) { return low_archive(m); }},
    {"nca-arc", [](const archive_members& m) { return nca_archive(m); }},
    {"jastdat2-arc", [](const archive_members& m) { return jastdat2_archive(m); }},
    {"tglpak-arc", [](const archive_members& m) { return tglpak_archive(m); }},
    {"pbx-arc", [](const archive_members& m) { return pbx_archive(m); }},
    {"elfarc3-arc", [](const archive_members& m) { return elfarc3_archive(m); }},
    {"war-arc", [](const archive_members& m) { return war_archive(m); }},
    {"had-arc", [](const archive_members& m) { return had_archive(m); }, nullptr, true},
    {"doarc-arc", [](const archive_members& m) { return doarc_archive(m); }, doarc_held},
    {"doarc3-arc", [](const archive_members& m) { return doarc3_archive(m); }},
    {"doarc2-arc", [](const archive_members& m) { return doarc2_archive(m); }},
    {"accentdat-arc", [](const archive_members& m) { return accentdat_archive(m); }},
    {"activepak2-arc", [](const archive_members& m) { return activepak2_archive(m); }},
    {"vfs-arc", [](const archive_members& m) { return vfs_archive(m); }},
    {"activepak-arc", [](const archive_members& m) { return activepak_archive(m); }},
    {"minkarc2-arc", [](const archive_members& m) { return minkarc2_archive(m); }},
};

// Two members that every format of the family can hold; their data differ, so each is found by its bytes.
archive_members two_members() {
    // "first member" is 12 bytes and the second member is 5, so two_members gives 17 data bytes.
    // The per-format sizes below start from that count; for example, LOW is 44 + 17 = 61 bytes.
    return {{"ONE.TXT", text_bytes("first member")}, {"TWO.BIN", {1, 2, 3, 4, 5}}};
}

// Where a member's bytes start in an archive (the test members' data occur once).
size_t offset_of(const bytes& archive, const bytes& data) {
    // If the bytes are not found, the failure is recorded, but the function still returns
    // archive.size(), because the end iterator minus begin is the length.
    auto it = std::search(archive.begin(), archive.end(), data.begin(), data.end());
    EXPECT_NE(it, archive.end());
    return (size_t)(it - archive.begin());
}

// The suite is parameterised by one format row. Every TEST_P body reads its plug-in name, builder
// and flags through GetParam().
class named_dir : public archive_test, public ::testing::WithParamInterface<format> {
protected:
    // Both the archive and the expectation are built from the held list, so a padding format is
    // compared against the padded members. With a null held, the members pass through unchanged.
    archive_members held(archive_members m) const { return GetParam().held ? GetParam().held(std::move(m)) : m; }
};

// GoogleTest parameter names may hold only letters, digits and underscores, so each '-' becomes
// '_'; for example, "low-arc" becomes "low_arc".
std::string format_name(const ::testing::TestParamInfo<format>& info) {
    std::string n = info.param.plugin;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

TEST_P(named_dir, writes_every_member_under_its_stored_name_with_its_exact_bytes) {
    vmx::plugin* p = plugin(GetParam().plugin);
    ASSERT_TRUE(p);
    const archive_members members = held(sample_members());
    const std::string archive = dir.write("pictures.arc", GetParam().build(members));
    // Detection must succeed both with the host's callback block and with nullptr, so IsSupported
    // may not depend on the callbacks.
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    EXPECT_EQ(p->is_supported(archive, 0, nullptr), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, as_files(members));
}

TEST_P(named_dir, reads_an_archive_that_starts_inside_a_larger_file) {
    vmx::plugin* p = plugin(GetParam().plugin);
    ASSERT_TRUE(p);
    const archive_members members = held(two_members());
    const bytes archive_bytes = GetParam().build(members);
    // The archive is copied in after 1000 filler bytes of 0xA5, so every offset the plug-in reads
    // must be taken relative to the base offset it is given.
    bytes data(1000 + archive_bytes.size(), 0xA5);
    std::copy(archive_bytes.begin(), archive_bytes.end(), data.begin() + 1000);
    const std::string archive = dir.write("embedded.bin", data);

    EXPECT_EQ(p->is_supported(archive, 1000, host.cb()), ERR_OK);
    // At offset 0 the filler stands where a header would be, so formats that read from the start
    // must refuse it. had-arc finds its directory from the end and is skipped here.
    if (!GetParam().read_from_the_end) {
        EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_NOT_SUPPORTED);
    }
    extraction e = extract_all(p, archive, 1000);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, as_files(members));

    // Shortcuts name the member's absolute place in the file.
    host.cb()->flags |= CB_WRITE_SHORTCUTS;
    // With CB_WRITE_SHORTCUTS set, each output file holds a text naming the archive, offset, size
    // and plug-in instead of the member's bytes.
    e = extract_all(p, archive, 1000);
    EXPECT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want;
    for (const archive_member& m : members)
        want[m.name] = text_bytes(shortcut_text(archive, offset_of(data, m.data), m.data.size(), p->info().short_name));
    EXPECT_EQ(e.files, want);
}

TEST_P(named_dir, finds_one_member_by_name_under_the_case_flag) {
    vmx::plugin* p = plugin(GetParam().plugin);
    ASSERT_TRUE(p);
    const archive_members members = held(two_members());
    const std::string archive = dir.write("two.arc", GetParam().build(members));

    // Stays -1 unless the observer is called, so the check after the first extraction also proves
    // that progress was reported at all.
    int last_done = -1;
    // Every report must be out of 100. Returning 0 lets extraction go on; the cancellation test
    // shows that a nonzero return stops it.
    host.progress_observer = [&](int done, int total) {
        EXPECT_EQ(total, 100);
        last_done = done;
        return 0;
    };
    // The file gets the name asked for, not the stored spelling.
    extraction e = extract_one(p, archive, "two.bin");
    // Without CB_CASE_SENSITIVE, "two.bin" matches the stored "TWO.BIN". The output carries the
    // spelling that was asked for, and the final report is 100.
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"two.bin", members[1].data}}));
    EXPECT_EQ(last_done, 100);

    e = extract_one(p, archive, "ONE.TXT");
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"ONE.TXT", members[0].data}}));

    // Matching is by whole name: a prefix, a trailing space, the empty name and a path-qualified
    // name all give ERR_NO_MEMBER and write nothing, so no trimming or path stripping takes place.
    for (const char* missing : {"THREE.TXT", "ONE.TX", "ONE.TXT ", "", "../ONE.TXT"}) {
        e = extract_one(p, archive, missing);
        EXPECT_EQ(e.result, ERR_NO_MEMBER) << missing;
        EXPECT_TRUE(e.files.empty());
    }

    // The flag stays set for the rest of this test, so from here only the stored spelling
    // "TWO.BIN" matches.
    host.cb()->flags |= CB_CASE_SENSITIVE;
    e = extract_one(p, archive, "two.bin");
    EXPECT_EQ(e.result, ERR_NO_MEMBER);
    EXPECT_TRUE(e.files.empty());
    e = extract_one(p, archive, "TWO.BIN");
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"TWO.BIN", members[1].data}}));

    // One member as a shortcut text.
    host.cb()->flags |= CB_WRITE_SHORTCUTS;
    // The archive starts at offset 0 here, so a member's place in the file is also its offset in
    // the archive.
    const bytes archive_bytes = read_file(archive);
    e = extract_one(p, archive, "ONE.TXT");
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(text_of(e.files["ONE.TXT"]), shortcut_text(archive, offset_of(archive_bytes, members[0].data),
                                                         members[0].data.size(), p->info().short_name));
}

TEST_P(named_dir, a_member_that_cannot_be_written_stops_extraction_and_earlier_members_stay) {
    vmx::plugin* p = plugin(GetParam().plugin);
    ASSERT_TRUE(p);
    const archive_members members = held(sample_members());
    const std::string archive = dir.write("pictures.arc", GetParam().build(members));

    // A directory in the way of the second member.
    const std::string out = new_out_dir();
    // This relies on out ending in a separator and on sample_members holding at least three
    // members. A directory created under the second member's name makes that write fail.
    ASSERT_TRUE(mkdir_p(out + members[1].name));
    // Extraction stops at the first member that fails with ERR_WRITE. The first member's file is
    // kept, and the third is never created.
    EXPECT_EQ(p->extract_files(archive, 0, out, host.cb()), ERR_WRITE);
    EXPECT_EQ(read_file(out + members[0].name), members[0].data);
    EXPECT_FALSE(file_exists(out + members[2].name));

    // An output directory that does not exist.
    EXPECT_EQ(p->extract_files(archive, 0, dir.file("missing") + "/", host.cb()), ERR_WRITE);
    EXPECT_EQ(p->extract_one_file(archive, 0, dir.file("missing") + "/", members[0].name, host.cb()), ERR_WRITE);

    // An archive that is not there.
    EXPECT_EQ(p->extract_files(dir.file("absent.arc"), 0, new_out_dir(), host.cb()), ERR_OPEN);
    EXPECT_EQ(p->extract_one_file(dir.file("absent.arc"), 0, new_out_dir(), "ONE.TXT", host.cb()), ERR_OPEN);
}

TEST_P(named_dir, the_host_can_cancel_between_members) {
    vmx::plugin* p = plugin(GetParam().plugin);
    ASSERT_TRUE(p);
    const archive_members members = held(sample_members());
    const std::string archive = dir.write("pictures.arc", GetParam().build(members));
    std::vector<int> reports;
    host.progress_observer = [&](int done, int) {
        reports.push_back(done);
        // This needs three sample members. The reports run 0, then 100 * 1 / 3 = 33 after the
        // first member, at which the observer returns 1. The closing 100 report still arrives even
        // though extraction was cancelled.
        return done > 0 && done < 100 ? 1 : 0;  // stop before the second member
    };
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_CANCELLED);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{members[0].name, members[0].data}}));
    // Only the first member is written, and the cancel result replaces ERR_OK.
    EXPECT_EQ(reports, (std::vector<int>{0, 33, 100}));

    // An observer that always cancels stops ExtractOneFile as well, even when the named member is
    // the last one.
    host.progress_observer = [](int, int) { return 1; };
    e = extract_one(p, archive, members[2].name);
    EXPECT_EQ(e.result, ERR_CANCELLED);
}

// Every cut and every flipped byte of a small archive gives a result code and leaves nothing outside the output
// directory.
TEST_P(named_dir, truncated_or_damaged_archives_give_a_result_and_never_more) {
    vmx::plugin* p = plugin(GetParam().plugin);
    ASSERT_TRUE(p);
    const bytes good = GetParam().build(two_members());
    // ERR_WRITE is allowed because a damaged name can be refused at write time, as the ".." test
    // further down shows.
    const auto allowed = [](ERRCODE r) { return r == ERR_OK || r == ERR_NOT_SUPPORTED || r == ERR_WRITE; };
    archive_damage how;
    how.masks = BOUNDS_MASKS;
    sweep_damaged_archive(good, how, [&](const bytes& damaged, const std::string& what) {
        SCOPED_TRACE(what);
        // A shorter buffer is a truncation; same-length buffers are byte flips. Truncations may
        // also give ERR_OPEN from IsSupported.
        if (damaged.size() < good.size()) {
            const std::string archive = dir.write("cut.arc", damaged);
            ERRCODE r = p->is_supported(archive, 0, host.cb());
            EXPECT_TRUE(r == ERR_OK || r == ERR_NOT_SUPPORTED || r == ERR_OPEN);
            EXPECT_TRUE(allowed(extract_all(p, archive).result));
        } else {
            const std::string archive = dir.write("flip.arc", damaged);
            ERRCODE r = p->is_supported(archive, 0, host.cb());
            extraction e = extract_all(p, archive);
            EXPECT_TRUE(allowed(e.result));
            // The equality ties the two results in both directions: a flip that IsSupported
            // accepts must extract or fail only at writing, and a refused flip must never extract
            // successfully.
            EXPECT_EQ(r == ERR_OK, e.result == ERR_OK || e.result == ERR_WRITE);
        }
    });
    // After the sweep, the test directory may hold only output entries whose names start with
    // "out" and the two damaged images. Any other file would mean a member was written outside its
    // output directory.
    for (const std::string& f : list_files(dir.path()))
        EXPECT_TRUE(f.rfind("out", 0) == 0 || f == "cut.arc" || f == "flip.arc") << f;
}

// Each TEST_P is instantiated once per row of formats, named through format_name.
INSTANTIATE_TEST_SUITE_P(formats, named_dir, ::testing::ValuesIn(formats), format_name);

// ---------------------------------------------------------------------------------------------------------
// The directory rules of each format: one row per case, run through IsSupported and ExtractFiles.


// LOW: records at 4 (name 4..19, size 20..23) and 24 (name 24..39, size 40..43); data from 44.
TEST_F(directory_rules, low) {
    // The single-format tests below build their own images and call the format's builder directly,
    // without the held mapping.
    const archive_members m = two_members();
    const bytes b = low_archive(m);
    // w = 4 + 2 * 20 + 17 = 61. The count at 0 sets how many 20-byte records follow, and the sizes
    // must cover the 17 data bytes exactly: a 62-byte file with one appended byte, or a 60-byte
    // cut, is refused.
    const uint32_t w = (uint32_t)b.size();
    // Each row gives a label, an image, the expected result and the files expected from
    // extraction; refused rows expect no files. A count of (61 - 4) / 20 + 1 = 3 needs 64 bytes of
    // directory. A second size of 61 - 44 - 11 = 6 makes 12 + 6 = 18, one byte more than the data.
    run("low-arc", {
        {"two members", b, ERR_OK, as_files(m)},
        {"the smallest archive, 25 bytes", low_archive({{"A", {7}}}), ERR_OK, {{"A", {7}}}},
        {"a name without an extension", low_archive({{"README", {1}}}), ERR_OK, {{"README", {1}}}},
        {"a double-byte name whose second byte is 0x5C", low_archive({{"\x83\x5C.TXT", {1}}}), ERR_OK,
         {{"\x83\x5C.TXT", {1}}}},
        {"a 24-byte archive", low_archive({{"A", {}}}), NO, {}},
        {"count 0", patched(b, [](bytes& x) { set_u32(x, 0, 0); }), NO, {}},
        {"a directory reaching the end", patched(b, [&](bytes& x) { set_u32(x, 0, (w - 4) / 20 + 1); }), NO, {}},
        {"a count whose directory overflows 32 bits", patched(b, [](bytes& x) { set_u32(x, 0, 0xFFFFFFFF); }), NO, {}},
        {"an empty name", patched(b, [](bytes& x) { set_u8(x, 24, 0); }), NO, {}},
        {"byte 15 of a name not 0", patched(b, [](bytes& x) { set_u8(x, 39, 'X'); }), NO, {}},
        {"size 0", patched(b, [](bytes& x) { set_u32(x, 20, 0); }), NO, {}},
        {"a size past the data", patched(b, [&](bytes& x) { set_u32(x, 40, w); }), NO, {}},
        {"sizes running past the end", patched(b, [&](bytes& x) { set_u32(x, 40, w - 44 - 11); }), NO, {}},
        {"sizes one byte short of the data", with_byte_appended(b), NO, {}},
        {"sizes one byte over the data", cut(b, 1), NO, {}},
        {"two dots", low_archive({{"A.B.C", {1}}}), NO, {}},
        {"a directory part", low_archive({{"DIR\\X", {1}}}), NO, {}},
        {"a slash", low_archive({{"DIR/X", {1}}}), NO, {}},
        {"a leading separator", low_archive({{"\\X", {1}}}), NO, {}},
        {"a drive", low_archive({{"C:X", {1}}}), NO, {}},
        {"a leading dot", low_archive({{".HIDDEN", {1}}}), NO, {}},
        {"a control byte", low_archive({{"A\x1F.TXT", {1}}}), NO, {}},
        {"a byte 0xFF", low_archive({{"A\xFF.TXT", {1}}}), NO, {}},
    });
}

// NCA: records at 10 (size 10..13, byte 14, name 15..27) and 28 (size 28..31, byte 32, name 33..45).
TEST_F(directory_rules, nca) {
    // Per the layout above, a record is 18 bytes: a 32-bit size, one byte the parser ignores, and
    // a 13-byte name. The count is 16 bits at 8, and the magic ends with a NUL at 7.
    const archive_members m = two_members();
    const bytes b = nca_archive(m);
    // The two records end at 45, so the data holds b.size() - 46 = 17 bytes. The smallest archive
    // is 10 + 18 + 1 = 29 bytes.
    const uint32_t data = (uint32_t)b.size() - 46;
    // A second size of data + 1 = 18 overruns on its own. A second size of 17 overruns together
    // with the first, since 12 + 17 = 29 > 17.
    run("nca-arc", {
        {"two members", b, ERR_OK, as_files(m)},
        {"the smallest archive, 29 bytes", nca_archive({{"A", {7}}}), ERR_OK, {{"A", {7}}}},
        {"a byte 0xFF in a name", nca_archive({{"A\xFF.TXT", {1}}}), ERR_OK, {{"A\xFF.TXT", {1}}}},
        {"the unread byte set", patched(b, [](bytes& x) { set_u8(x, 14, 0xFF); }), ERR_OK, as_files(m)},
        {"a 28-byte archive", nca_archive({{"A", {}}}), NO, {}},
        {"another magic", patched(b, [](bytes& x) { set_u8(x, 6, '2'); }), NO, {}},
        {"a magic without its NUL", patched(b, [](bytes& x) { set_u8(x, 7, ' '); }), NO, {}},
        {"count 0", patched(b, [](bytes& x) { set_u16(x, 8, 0); }), NO, {}},
        {"a directory reaching the end", patched(b, [](bytes& x) { set_u16(x, 8, 0xFFFF); }), NO, {}},
        {"size 0", patched(b, [](bytes& x) { set_u32(x, 10, 0); }), NO, {}},
        {"a size past the data", patched(b, [&](bytes& x) { set_u32(x, 28, data + 1); }), NO, {}},
        {"sizes adding up past the data", patched(b, [&](bytes& x) { set_u32(x, 28, data); }), NO, {}},
        {"sizes one byte short of the data", with_byte_appended(b), NO, {}},
        {"an empty name", patched(b, [](bytes& x) { set_u8(x, 15, 0); }), NO, {}},
        {"byte 12 of a name not 0", patched(nca_archive({{"ABCDEFGH.TXT", {1}}}), [](bytes& x) { set_u8(x, 27, 'X'); }),
         NO, {}},
        {"two dots", nca_archive({{"A.B.C", {1}}}), NO, {}},
        {"a directory part", nca_archive({{"DIR\\X", {1}}}), NO, {}},
        {"a drive", nca_archive({{"C:X", {1}}}), NO, {}},
        {"a leading dot", nca_archive({{".X", {1}}}), NO, {}},
    });
}

// JAST DAT2: slots at 4 (name 4..15, offset 16..19, size 20..23) and 24 (name 24..35, offset 36..39,
// size 40..43); data from 44.
TEST_F(directory_rules, jastdat2) {
    // The u32 at 0 is the directory end, 44 in b. Slots are 20 bytes from 4, so an end of 45 is
    // off the grid, because (45 - 4) is not a multiple of 20.
    const archive_members m = two_members();
    const bytes b = jastdat2_archive(m);
    // w = 44 + 17 = 61. The furthest member end must equal the file size: a second offset of w - 4
    // = 57 with size 5 ends at 62, and one appended byte leaves the furthest end one short.
    const uint32_t w = (uint32_t)b.size();
    // Three members fill slots 0 to 2 of the ten-slot image, which leaves slot 3 empty.
    const archive_members three = {m[0], m[1], {"THREE.DAT", {9, 9, 9}}};
    run("jastdat2-arc", {
        {"two members", b, ERR_OK, as_files(m)},
        {"ten slots, the fourth empty, the fifth never read",
         patched(jastdat2_archive(three, {10, 0}),
                 [](bytes& x) {
                     // Index 4 is the fifth slot, at byte 84, and its offset field is at 96. An
                     // offset of 0 would be refused if read, so the row being accepted shows that
                     // the parser stops at the first empty slot.
                     set_str(x, 4 + 4 * 20, "GHOST");
                     set_u32(x, 4 + 4 * 20 + 12, 0);  // an offset inside the directory
                 }),
         ERR_OK, as_files(three)},
        {"gaps between members", jastdat2_archive(m, {0, 7}), ERR_OK, as_files(m)},
        {"members out of order and sharing data", patched(b, [&](bytes& x) {
             // An offset of 56 is just past the 12 bytes of "first member" at 44, so ONE.TXT now
             // gets the bytes 1 to 5.
             set_u32(x, 16, 44 + 12);  // ONE.TXT now names TWO.BIN's bytes
             set_u32(x, 20, 5);
             // TWO.BIN now spans all 17 data bytes and comes before ONE.TXT, so overlapping
             // members and members out of order are both accepted.
             set_u32(x, 36, 44);  // and TWO.BIN the whole data
             set_u32(x, 40, w - 44);
         }),
         ERR_OK, {{"ONE.TXT", {1, 2, 3, 4, 5}}, {"TWO.BIN", text_bytes("first member\x01\x02\x03\x04\x05")}}},
        {"a twelve-byte name without a terminator", jastdat2_archive({{"ABCDEFGH.TXT", {1}}}), ERR_OK,
         {{"ABCDEFGH.TXT", {1}}}},
        {"the smallest archive, 25 bytes", jastdat2_archive({{"A", {7}}}), ERR_OK, {{"A", {7}}}},
        {"the directory end at the end", patched(b, [&](bytes& x) { set_u32(x, 0, w); }), NO, {}},
        {"the directory end off the slot grid", patched(b, [](bytes& x) { set_u32(x, 0, 45); }), NO, {}},
        {"the directory end 0", patched(b, [](bytes& x) { set_u32(x, 0, 0); }), NO, {}},
        {"no member", patched(b, [](bytes& x) { set_u8(x, 4, 0); }), NO, {}},
        {"size 0", patched(b, [](bytes& x) { set_u32(x, 20, 0); }), NO, {}},
        {"a size past the data", patched(b, [&](bytes& x) { set_u32(x, 40, w - 44 + 1); }), NO, {}},
        {"an offset inside the directory", patched(b, [](bytes& x) { set_u32(x, 16, 43); }), NO, {}},
        {"an offset at the end", patched(b, [&](bytes& x) { set_u32(x, 36, w); }), NO, {}},
        {"an offset far past the end", patched(b, [](bytes& x) { set_u32(x, 36, 0xFFFFFFF0); }), NO, {}},
        {"a member running past the end", patched(b, [&](bytes& x) { set_u32(x, 36, w - 4); }), NO, {}},
        {"the furthest end short of the end", with_byte_appended(b), NO, {}},
        {"two dots", jastdat2_archive({{"A.B.C", {1}}}), NO, {}},
        {"a directory part", jastdat2_archive({{"DIR\\X", {1}}}), NO, {}},
        {"a control byte", jastdat2_archive({{"A\x01", {1}}}), NO, {}},
    });
}

// TGL PAK: records at 8 (name 8..23, offset 24..27, size 28..31) and 32 (name 32..47, offset 48..51,
// size 52..55); data from 56.
TEST_F(directory_rules, tglpak) {
    // A record is 24 bytes from 8, with a 16-bit count at 4. The smallest archive is 8 + 24 + 1 =
    // 33 bytes, and 53 bytes stop short of the directory's 56.
    const archive_members m = two_members();
    const bytes b = tglpak_archive(m);
    // w = 56 + 17 = 73. Unlike LOW, TGL PAK accepts bytes after the last member and any number of
    // dots in a name, but it still refuses a name that is a dot plus an extension alone.
    const uint32_t w = (uint32_t)b.size();
    run("tglpak-arc", {
        {"two members", b, ERR_OK, as_files(m)},
        {"any number of dots", tglpak_archive({{"A.B.C", {1}}}), ERR_OK, {{"A.B.C", {1}}}},
        {"bytes after the last member", tglpak_archive(m, 5), ERR_OK, as_files(m)},
        {"members sharing data", patched(b, [](bytes& x) {
             // TWO.BIN is pointed at ONE.TXT's start with a size of 3, so it extracts as "fir".
             // Overlapping members are allowed.
             set_u32(x, 48, 56);
             set_u32(x, 52, 3);
         }),
         ERR_OK, {{"ONE.TXT", text_bytes("first member")}, {"TWO.BIN", text_bytes("fir")}}},
        {"the smallest archive, 33 bytes", tglpak_archive({{"A", {7}}}), ERR_OK, {{"A", {7}}}},
        {"a 32-byte archive", patched(tglpak_archive({{"A", {7}}}), [](bytes& x) { x.pop_back(); }), NO, {}},
        {"another magic", patched(b, [](bytes& x) { set_u8(x, 0, 'J'); }), NO, {}},
        {"count 0", patched(b, [](bytes& x) { set_u16(x, 4, 0); }), NO, {}},
        {"a directory as large as the archive", patched(b, [](bytes& x) { set_u16(x, 4, 0xFFFF); }), NO, {}},
        {"a directory just past the end", bytes(b.begin(), b.begin() + 53), NO, {}},
        {"an offset inside the directory", patched(b, [](bytes& x) { set_u32(x, 24, 55); }), NO, {}},
        {"an offset at the end", patched(b, [&](bytes& x) { set_u32(x, 48, w); }), NO, {}},
        {"size 0", patched(b, [](bytes& x) { set_u32(x, 28, 0); }), NO, {}},
        {"a size past the data", patched(b, [&](bytes& x) { set_u32(x, 28, w - 56 + 1); }), NO, {}},
        {"a member running past the end", patched(b, [&](bytes& x) { set_u32(x, 48, w - 4); }), NO, {}},
        {"an empty name", patched(b, [](bytes& x) { set_u8(x, 32, 0); }), NO, {}},
        {"byte 15 of a name not 0", patched(b, [](bytes& x) { set_u8(x, 23, 'X'); }), NO, {}},
        {"a control byte", tglpak_archive({{"A\x1F", {1}}}), NO, {}},
        {"a directory part", tglpak_archive({{"A.B\\C", {1}}}), NO, {}},
        {"a drive", tglpak_archive({{"C:X", {1}}}), NO, {}},
        {"a leading dot and nothing else", tglpak_archive({{".TXT", {1}}}), NO, {}},
    });
}

// PBX: D at 12; records at 16 (name 16..27, end 28..31) and 32 (name 32..43, end 44..47); data from 48.
TEST_F(directory_rules, pbx) {
    // The u32 at 12 is the directory end, and each 16-byte record gives a 12-byte name and the
    // member's end. A member runs from the previous end, starting at the directory end, up to its
    // own end.
    const archive_members m = two_members();
    const bytes b = pbx_archive(m);
    // w = 48 + 17 = 65, so the last end must be exactly 65. An end of 66 overruns the file, and an
    // appended byte leaves the last end one short. The directory end must be at least 32, and (40
    // - 16) is not a multiple of 16.
    const uint32_t w = (uint32_t)b.size();
    run("pbx-arc", {
        {"two members", b, ERR_OK, as_files(m)},
        {"a twelve-byte name without a terminator", pbx_archive({{"ABCDEFGH.TXT", {1}}}), ERR_OK,
         {{"ABCDEFGH.TXT", {1}}}},
        {"the smallest archive, 33 bytes", pbx_archive({{"A", {7}}}), ERR_OK, {{"A", {7}}}},
        {"a 31-byte file", cut(pbx_archive({{"A", {}}}), 1), NO, {}},
        {"a directory end below 32", patched(b, [](bytes& x) { set_u32(x, 12, 16); }), NO, {}},
        {"a directory end off the grid", patched(b, [](bytes& x) { set_u32(x, 12, 40); }), NO, {}},
        {"a directory end at the end", patched(b, [&](bytes& x) { set_u32(x, 12, w); }), NO, {}},
        {"a member of no bytes", patched(b, [](bytes& x) { set_u32(x, 28, 48); }), NO, {}},
        {"ends falling", patched(b, [](bytes& x) {
             // The first member ends at 58 and the second at 57, before it. Ends must rise from
             // record to record.
             set_u32(x, 28, 58);
             set_u32(x, 44, 57);
         }),
         NO, {}},
        {"an end past the end", patched(b, [&](bytes& x) { set_u32(x, 44, w + 1); }), NO, {}},
        {"a last end short of the end", with_byte_appended(b), NO, {}},
        {"two dots", pbx_archive({{"A.B.C", {1}}}), NO, {}},
        {"a directory part", pbx_archive({{"DIR/X", {1}}}), NO, {}},
        {"a leading dot", pbx_archive({{".X", {1}}}), NO, {}},
    });
}

// ---------------------------------------------------------------------------------------------------------
// Names the directory rules admit but that would leave the output directory.

TEST_F(archive_test, a_parent_directory_name_is_never_written_and_earlier_members_stay) {
    // ".." passes TGL PAK's name rules, since that format takes any number of dots, so only the
    // write step can stop it.
    vmx::plugin* p = plugin("tglpak-arc");
    ASSERT_TRUE(p);
    const archive_members members = {{"ONE.TXT", {1}}, {"..", {2, 2}}, {"THREE.TXT", {3}}};
    const std::string archive = dir.write("escape.pak", tglpak_archive(members));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);

    extraction e = extract_all(p, archive);
    // Extraction stops at "..": ONE.TXT stays, and THREE.TXT, which comes after it, is never
    // written.
    EXPECT_EQ(e.result, ERR_WRITE);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"ONE.TXT", {1}}}));
    e = extract_one(p, archive, "..");
    EXPECT_EQ(e.result, ERR_WRITE);
    EXPECT_TRUE(e.files.empty());

    host.cb()->flags |= CB_WRITE_SHORTCUTS;
    e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_WRITE);
    // In shortcut mode the same name is still refused, so only ONE.TXT's shortcut text is written.
    EXPECT_EQ(e.files.size(), 1u);

    // Nothing may appear in the test directory except output entries whose names start with "out"
    // and the archive itself.
    for (const std::string& f : list_files(dir.path()))
        EXPECT_TRUE(f.rfind("out", 0) == 0 || f == "escape.pak") << f;
}

// ---------------------------------------------------------------------------------------------------------
// Directories too large for any block the plug-ins may take: a file is judged by its records before the entries
// are allocated, so one that is no archive is refused as such, and one whose directory lists few members is read.

TEST_F(archive_test, directories_larger_than_any_block_are_judged_by_their_records) {
    // 24 bytes of entry for each of this many records pass the largest block there is.
    const uint32_t records = 0x7FFFFFFF / 24 + 1;
    // records = 2147483647 / 24 + 1 = 89478486, and 24 bytes each comes to 2147483664, one block
    // too many. The LOW directory then ends at 4 + 20 * 89478486 = 1789569724, which still fits in
    // 32 bits.
    const uint32_t low_data = 20 * records + 4;
    const uint32_t jast_data = 20 * records + 4;
    // PBX records start at 16 and are 16 bytes each, so the directory ends at 16 + 16 * 89478486 =
    // 1431655792.
    const uint32_t pbx_data = 16 * records + 16;
    const bytes member = {'b', 'i', 'g', '!', '\n'};
    bytes jast_slot = text_bytes("A");
    jast_slot.resize(12);
    // The slot points at the byte just past the directory and gives the five-byte member's size,
    // so the furthest end equals the file size, jast_data + 5.
    append(jast_slot, le32(jast_data));
    append(jast_slot, le32((uint32_t)member.size()));
    bytes jast_slot_inside = jast_slot;
    // An offset of 0 lies inside the directory, which turns this otherwise valid slot into one
    // that must be refused.
    set_u32(jast_slot_inside, 12, 0);
    bytes pbx_record = text_bytes("A");
    pbx_record.resize(12);
    append(pbx_record, le32(pbx_data));  // no byte after the previous end

    // Each row gives the sparse file's size, the pieces written at their offsets and the result
    // expected from both IsSupported and ExtractFiles. The rows' labels rely on the bytes between
    // the pieces reading as zeros.
    struct {
        const char* what;
        const char* plugin;
        uint64_t size;
        std::vector<std::pair<uint64_t, bytes>> pieces;
        ERRCODE expected;
        std::map<std::string, bytes> files;
    } rows[] = {
        {"a LOW count whose first record is empty", "low-arc", low_data + 100ull, {{0, le32(records)}}, NO, {}},
        {"a JAST DAT2 directory of one member and empty slots", "jastdat2-arc", jast_data + member.size(),
         {{0, le32(jast_data)}, {4, jast_slot}, {jast_data, member}}, ERR_OK, {{"A", member}}},
        {"a JAST DAT2 directory whose first member lies inside it", "jastdat2-arc", jast_data + member.size(),
         {{0, le32(jast_data)}, {4, jast_slot_inside}, {jast_data, member}}, NO, {}},
        {"a PBX directory whose first member is empty", "pbx-arc", pbx_data + 100ull,
         {{12, le32(pbx_data)}, {16, pbx_record}}, NO, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        vmx::plugin* p = plugin(r.plugin);
        ASSERT_TRUE(p);
        // Only the listed pieces are written, so the test can name files of well over a gigabyte.
        const std::string archive = sparse_file(dir, "huge.arc", r.size, r.pieces);
        ASSERT_FALSE(archive.empty());
        // IsSupported and ExtractFiles must agree with each other, and only the JAST DAT2 row with
        // one real member yields a file.
        EXPECT_EQ(p->is_supported(archive, 0, host.cb()), r.expected);
        extraction e = extract_all(p, archive);
        EXPECT_EQ(e.result, r.expected);
        EXPECT_EQ(e.files, r.files);
        // Every row writes "huge.arc", and each file is removed before the next row so that none
        // of the large files stays in the test directory.
        unlink(archive.c_str());
    }
}

}  // namespace
