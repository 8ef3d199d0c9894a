// The 12-character name archives (DOARC, DOARC3, DOARC2): each format's directory rules as a table of cases,
// through the built plug-ins, and names that fill their 12 bytes.
#include "directory_rules.h"
#include "name12_writer.h"

namespace {

// Checks the three 12-byte-name archive formats by building valid archives with writer helpers,
// patching single fields with patched, set_u32, set_str or set_u8, and giving each table of cases
// to run with the plug-in name, the expected code and the files expected out. DOARC keeps offsets
// in 16-byte units and pads data to 16 bytes. DOARC3 and DOARC2 share records, byte offsets and
// unpadded data after a 2-byte header, so counted_rows builds their common cases from the builder
// it is given, and each test adds only its header-word cases. A last test extracts a name that
// uses all 12 bytes from each plug-in under both case rules.
archive_members two_members() { return {{"ONE.TXT", text_bytes("first member")}, {"TWO.BIN", {1, 2, 3, 4, 5}}}; }

// DOARC: records at 0, 16 and 32 (the terminator), offsets / 16 at 12, 28 and 44; the data from 48, each
// member padded to 16 bytes; 80 bytes in all.
TEST_F(directory_rules, doarc) {
    const archive_members m = two_members();
    const bytes b = doarc_archive(m);
    // One 16-byte member needs no padding. The member and the terminator make a 32-byte directory,
    // so the archive is 32 + 16 = 48 bytes, and the terminator's end offset is 48 / 16 = 3.
    const archive_members one = {{"A", bytes(16, 0x11)}};
    // B is empty, so it starts at 64, the same place an end offset of 64 / 16 = 4 points. The rows
    // accept this archive when the terminator's field is 0 and refuse it when the field holds the
    // end.
    const archive_members empty_last = {one[0], {"B", {}}};
    // ABCDEFGH.TXT uses all 12 name bytes and leaves no NUL, so this archive checks that the name
    // is read whole.
    const archive_members twelve = {{"ABCDEFGH.TXT", bytes(16, 0x22)}, m[1]};
    // Offsets in these rows are in 16-byte units. 0x10000004 x 16 wraps 32 bits to 0x40 = 64, the
    // second member's real start, so only a check made before the wrap refuses it. 6 x 16 = 96
    // passes the 80-byte end, 2 x 16 = 32 lies inside the 48-byte directory, and 3 repeats record
    // 0's offset 48.
    run("doarc-arc", {
        {"two members", b, ERR_OK, as_files(doarc_held(m))},
        {"48 bytes, the terminator's field 3", doarc_archive(one), ERR_OK, as_files(one)},
        {"48 bytes, the terminator's field 0", doarc_archive(one, 0), ERR_OK, as_files(one)},
        {"an empty last member at the end", doarc_archive(empty_last, 0), ERR_OK, as_files(empty_last)},
        {"a terminator named A and 0xBF", patched(b, [](bytes& x) { set_str(x, 32, "A\xBF"); }), ERR_OK,
         as_files(doarc_held(m))},
        {"a name of 12 characters, whole", doarc_archive(twelve), ERR_OK, as_files(doarc_held(twelve))},
        {"an empty last member before a terminator at the end", doarc_archive(empty_last), NO, {}},
        {"16 bytes", bytes(b.begin(), b.begin() + 16), NO, {}},
        {"not a multiple of 16", with_byte_appended(b), NO, {}},
        {"a terminator first", patched(b, [](bytes& x) { set_str(x, 0, std::string(12, '\0')); }), NO, {}},
        {"record 0's offset below 32", patched(b, [](bytes& x) { set_u32(x, 12, 1); }), NO, {}},
        {"an offset past the end", patched(b, [](bytes& x) { set_u32(x, 28, 6); }), NO, {}},
        {"an offset x 16 that wraps 32 bits", patched(b, [](bytes& x) { set_u32(x, 28, 0x10000004); }), NO, {}},
        {"a member at offset 0", patched(b, [](bytes& x) { set_u32(x, 28, 0); }), NO, {}},
        {"a member inside the directory", patched(b, [](bytes& x) { set_u32(x, 28, 2); }), NO, {}},
        {"members not rising", patched(b, [](bytes& x) { set_u32(x, 28, 3); }), NO, {}},
        {"a terminator with another offset", patched(b, [](bytes& x) { set_u32(x, 44, 4); }), NO, {}},
        {"a terminator before the directory's last slot", patched(b, [](bytes& x) {
             // Record 1 becomes a terminator with offset 0 while record 0 still points at 48,
             // which leaves the third 16-byte slot between the early terminator and the data.
             set_str(x, 16, std::string(12, '\0'));
             set_u32(x, 28, 0);
         }),
         NO, {}},
        {"no terminator", patched(b, [](bytes& x) { set_str(x, 32, "X"); }), NO, {}},
        {"two dots", doarc_archive({{"A.B.C", {1}}}), NO, {}},
        {"a directory part", doarc_archive({{"D\\X", {1}}}), NO, {}},
    });
}

// DOARC3 and DOARC2 share their records: at 2, 18 and 34 (the terminator), offsets at 14, 30 and 46; the data
// from 50; 67 bytes in all. The rows both formats share, then each one's header rows.
std::vector<row> counted_rows(bytes (*build)(const archive_members&, uint32_t)) {
    const archive_members m = two_members();
    // 2 header bytes and three 16-byte records make 50, and the 12 and 5 data bytes bring the
    // total to 67.
    const bytes b = build(m, 0);
    const archive_members twelve = {{"ABCDEFGH.TXT", {1}}, m[1]};
    // The smallest archive is 2 + 2 x 16 + 1 = 35 bytes, so cutting 2 bytes gives the refused 33.
    // Writing 49 at offset 14 puts member 0 one byte inside the 50-byte directory, and writing 67
    // at offset 30 leaves the second member empty at the end. Offset 34 + 11 is the terminator's
    // last name byte, so a terminator here must keep every name byte zero.
    return {
        {"two members", b, ERR_OK, as_files(m)},
        {"bytes after the last member", build(m, 3), ERR_OK, as_files(m)},
        {"a name of 12 characters, whole", build(twelve, 0), ERR_OK, as_files(twelve)},
        {"the smallest archive, 35 bytes", build({{"A", {1}}}, 0), ERR_OK, {{"A", {1}}}},
        {"33 bytes", cut(build({{"A", {1}}}, 0), 2), NO, {}},
        {"a terminator with a name byte", patched(b, [](bytes& x) { set_u8(x, 34 + 11, 'X'); }), NO, {}},
        {"an offset inside the directory", patched(b, [](bytes& x) { set_u32(x, 14, 49); }), NO, {}},
        {"two members at one offset", patched(b, [](bytes& x) { set_u32(x, 30, 50); }), NO, {}},
        {"a terminator past the end", patched(b, [](bytes& x) { set_u32(x, 46, 68); }), NO, {}},
        {"a member that is not the last ending at the end", patched(b, [](bytes& x) { set_u32(x, 30, 67); }), NO, {}},
        {"an empty name", patched(b, [](bytes& x) { set_u8(x, 2, 0); }), NO, {}},
        {"two dots", build({{"A.B.C", {1}}}, 0), NO, {}},
        {"a drive", build({{"C:X", {1}}}, 0), NO, {}},
    };
}

// The word at 0 counts records. The valid archive holds three, since 2 + 3 x 16 = 50. Five records
// would need 82 of the 67 bytes, and 0xFFFF reaches far past the end.
TEST_F(directory_rules, doarc3) {
    std::vector<row> rows = counted_rows(doarc3_archive);
    const bytes b = doarc3_archive(two_members());
    rows.push_back({"one record", patched(b, [](bytes& x) { set_u16(x, 0, 1); }), NO, {}});
    rows.push_back({"a directory reaching the end", patched(b, [](bytes& x) { set_u16(x, 0, 5); }), NO, {}});
    rows.push_back({"the largest count", patched(b, [](bytes& x) { set_u16(x, 0, 0xFFFF); }), NO, {}});
    run("doarc3-arc", rows);
}

// The word at 0 sizes the directory in bytes. The rows refuse 16, 49 (off the 16-byte grid) and 80
// (more than the 67-byte archive).
TEST_F(directory_rules, doarc2) {
    std::vector<row> rows = counted_rows(doarc2_archive);
    const bytes b = doarc2_archive(two_members());
    rows.push_back({"a directory of 16 bytes", patched(b, [](bytes& x) { set_u16(x, 0, 16); }), NO, {}});
    rows.push_back({"a directory off the record grid", patched(b, [](bytes& x) { set_u16(x, 0, 49); }), NO, {}});
    rows.push_back({"a directory as large as the archive", patched(b, [](bytes& x) { set_u16(x, 0, 80); }), NO, {}});
    run("doarc2-arc", rows);
}

// A name that fills its 12 bytes is found by its 12 characters under both case rules.
class names12 : public archive_test {};

TEST_F(names12, a_name_filling_its_field_is_found_whole) {
    // The first name fills its 12-byte field, so a lookup has to compare all 12 characters. The
    // second member gives the directory a neighbour.
    const archive_members m = {{"ABCDEFGH.TXT", bytes(16, 0x33)}, {"B", bytes(16, 0x44)}};
    for (const auto& [plugin_name, archive_bytes] :
         {std::pair<const char*, bytes>{"doarc-arc", doarc_archive(m)}, {"doarc3-arc", doarc3_archive(m)},
          {"doarc2-arc", doarc2_archive(m)}}) {
        SCOPED_TRACE(plugin_name);
        vmx::plugin* p = plugin(plugin_name);
        ASSERT_TRUE(p);
        const std::string archive = dir.write("names.DAT", archive_bytes);
        // Each pass starts by clearing the flags because the previous pass left CB_CASE_SENSITIVE
        // set. With 0 the lookup ignores case.
        host.cb()->flags = 0;
        extraction e = extract_one(p, archive, "abcdefgh.txt");
        EXPECT_EQ(e.result, ERR_OK);
        // The file is written under the name as asked, lowercase here, not under the stored name.
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"abcdefgh.txt", m[0].data}}));
        host.cb()->flags = CB_CASE_SENSITIVE;
        EXPECT_EQ(extract_one(p, archive, "abcdefgh.txt").result, ERR_NO_MEMBER);
        e = extract_one(p, archive, "ABCDEFGH.TXT");
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"ABCDEFGH.TXT", m[0].data}}));
        // Eleven characters form a prefix of the stored name and must not match it.
        EXPECT_EQ(extract_one(p, archive, "ABCDEFGH.TX").result, ERR_NO_MEMBER);
    }
}

}  // namespace
