// The BID archive through its built plug-in: swapped members restored, their shortcut texts with the tail "A\n"
// served by ExtractShortcut, the round trip as a viewer makes it (also through the vmx tool), and the directory's
// rules.
#include "assorted_test.h"
#include "archive_samples.h"
#include "table_archive_writer.h"
#include "vmx_tool.h"

namespace {

// Refusal code shared by the directory-rule rows below.
const ERRCODE NO = ERR_NOT_SUPPORTED;
// The bitmap reader that opens both the plain bitmap and the shortcut written for the swapped one;
// the viewer test and the tool test expect the same picture from each.
const char* const READER = "bbm-pic";


// Fixture that loads bid-arc and writes a six-member DATA.BID in which VOICE.SIN, X.BMP and
// song.Sin are stored nibble-swapped, while Y.BMP, SHORT.BMP and README.TXT are stored as given.
class bid : public assorted_archive_test {
protected:
    void SetUp() override {
        use_plugin("bid-arc");
        bmp = sample_bitmap_8bit();
        // A swapped bitmap header cut to 54 bytes: too short to count as swapped.
        const bytes swapped = nibble_swapped(bmp);
        // The extraction test expects this member back exactly as stored, and its shortcut has no
        // tail, so 54 swapped bytes are not taken for a swapped bitmap.
        short_header = bytes(swapped.begin(), swapped.begin() + 54);
        // The lower-case "song.Sin" is expected back restored like "VOICE.SIN", and the unswapped
        // Y.BMP is expected unchanged.
        members = {{"VOICE.SIN", nibble_swapped(filled("voice", 40))},
                   {"X.BMP", nibble_swapped(bmp)},
                   {"Y.BMP", bmp},
                   {"SHORT.BMP", short_header},
                   {"song.Sin", nibble_swapped(text_bytes("la"))},
                   {"README.TXT", sample_text()}};
        archive = dir.write("DATA.BID", bid_archive(members));
    }
    // Where member k lies in the archive.
    uint32_t offset_of(size_t k) const {
        // Data begins after an 8-byte header and one 24-byte directory record per member, then the
        // members follow in order; with these six members member 0 lies at 8 + 6 * 24 = 152, and
        // member k at 152 plus the stored sizes of the members before it.
        uint32_t at = 8 + 24 * (uint32_t)members.size();
        for (size_t i = 0; i < k; i++) at += (uint32_t)members[i].data.size();
        return at;
    }

    bytes bmp, short_header;
    archive_members members;
    std::string archive;
};

// Extraction must undo the swap only where the archive stored a member swapped; every other
// member, the short header included, comes back byte for byte.
TEST_F(bid, swapped_members_are_written_restored_and_the_others_as_stored) {
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    const extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"VOICE.SIN", filled("voice", 40)},
                                                     {"X.BMP", bmp},
                                                     {"Y.BMP", bmp},
                                                     {"SHORT.BMP", short_header},
                                                     {"song.Sin", text_bytes("la")},
                                                     {"README.TXT", sample_text()}}));
    // Names match regardless of case unless CB_CASE_SENSITIVE is set, and the member found must
    // equal the restored bitmap.
    expect_lookups(archive, {
        {"x.bmp", 0, ERR_OK},
        {"x.bmp", CB_CASE_SENSITIVE, ERR_NO_MEMBER},
        {"X.BMP", CB_CASE_SENSITIVE, ERR_OK},
        {"Z.BMP", 0, ERR_NO_MEMBER},
    }, &bmp);
}

TEST_F(bid, shortcuts_of_swapped_members_carry_the_tail_that_extract_shortcut_serves) {
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    // Only the swapped members' shortcut texts end in "A\n"; the plain Y.BMP and the 54-byte
    // SHORT.BMP point at their stored bytes with no tail.
    EXPECT_EQ(text_of(e.files["VOICE.SIN"]), shortcut_text(archive, offset_of(0), 40, "bid", "A\n"));
    EXPECT_EQ(text_of(e.files["X.BMP"]), shortcut_text(archive, offset_of(1), bmp.size(), "bid", "A\n"));
    EXPECT_EQ(text_of(e.files["Y.BMP"]), shortcut_text(archive, offset_of(2), bmp.size(), "bid"));
    EXPECT_EQ(text_of(e.files["SHORT.BMP"]), shortcut_text(archive, offset_of(3), 54, "bid"));

    // The archive's length, from which the windows that run past its end are built.
    const uint64_t size = read_file(archive).size();
    // extract_shortcut accepts only the exact tail "A\n"; any other tail is ERR_BAD_SHORTCUT. A
    // window that does not fit inside the archive is ERR_CORRUPT even with the right tail. For
    // example, an offset of size - bmp.size() + 1 makes the window end one byte past the last
    // byte.
    expect_shortcuts(archive,
                     {
                         {"the tail", offset_of(1), (uint32_t)bmp.size(), "A\n", ERR_OK},
                         {"no tail", offset_of(1), (uint32_t)bmp.size(), "", ERR_BAD_SHORTCUT},
                         {"one byte", offset_of(1), (uint32_t)bmp.size(), "A", ERR_BAD_SHORTCUT},
                         {"a second LF", offset_of(1), (uint32_t)bmp.size(), "A\n\n", ERR_BAD_SHORTCUT},
                         {"another letter", offset_of(1), (uint32_t)bmp.size(), "B\n", ERR_BAD_SHORTCUT},
                         {"a window one byte past the end", (uint32_t)(size - bmp.size() + 1), (uint32_t)bmp.size(),
                          "A\n", ERR_CORRUPT},
                         {"a window of gigabytes", 0, 0x7FFFFFF0, "A\n", ERR_CORRUPT},
                         {"a window past the end", (uint32_t)size, 1, "A\n", ERR_CORRUPT},
                     },
                     bmp);
    bytes none;
    // A shortcut into a file that does not exist fails with ERR_OPEN, not ERR_CORRUPT.
    EXPECT_EQ(shortcut(dir.file("GONE.BID"), 0, 4, "A\n", &none), ERR_OPEN);
}

// A viewer that follows the shortcut of the swapped X.BMP must see the restored bitmap, the same
// picture as the plain Y.BMP.
TEST_F(bid, a_viewer_opens_the_shortcut_of_a_swapped_bitmap_as_the_picture) {
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    const extraction e = extract_all(p, archive);
    ASSERT_EQ(e.result, ERR_OK);
    // The flags are cleared before the reads, so the reader runs with no shortcut-writing flag
    // set.
    host.cb()->flags = 0;
    expect_reader_sees(READER, e.out_dir + "X.BMP", bmp);
    expect_reader_sees(READER, e.out_dir + "Y.BMP", bmp);
}

TEST_F(bid, directory_rules) {
    const archive_members two = {{"A.TXT", text_bytes("abcd")}, {"B", text_bytes("efg")}};
    // D is 8 + 2 * 24 = 56, and the data of 4 + 3 bytes ends the file at 63. The second record's
    // words at 48 and 52 are, in these rows, the member's offset counted from D and its size.
    const bytes good = bid_archive(two);  // D = 56, 63 bytes
    const auto with_name = [](const std::string& name) { return bid_archive({{name, text_bytes("data")}}); };
    // Accepted: a second header word of 0 or 1, names of up to 15 characters, and members that
    // overlap. Refused: any other second word, a directory ending before its records or at the
    // file's end, names with a second dot, a path, a drive, a control byte or no characters,
    // members of zero bytes, and members starting at or running past the data's end.
    expect_judged("T.BID", {
        {"two members", good, ERR_OK},
        {"second word 1", bid_archive(two, 1), ERR_OK},
        {"second word 2", bid_archive(two, 2), NO},
        {"no records", set32(bytes(good.begin(), good.begin() + 12), 0, 8), NO},
        {"a directory of 30 bytes", set32(good, 0, 38), NO},
        {"a directory reaching the end", set32(good, 0, 63), NO},
        {"7 bytes", bytes(good.begin(), good.begin() + 7), NO},
        {"a name of 15 characters", with_name("ABCDEFGHIJK.TXT"), ERR_OK},
        {"a name of 16 characters", with_name("ABCDEFGHIJKL.TXT"), NO},
        {"two dots", with_name("A.B.TXT"), NO},
        {"a parent directory", with_name(".."), NO},
        {"a directory part", with_name("..\\A.TXT"), NO},
        {"a drive", with_name("C:A"), NO},
        {"a control byte", with_name("A\x1F"), NO},
        {"an empty name", with_name(""), NO},
        {"a member of no bytes", set32(good, 52, 0), NO},
        {"a member at the end of the data", set32(good, 48, 7), NO},
        {"a member running past the end", set32(good, 52, 4), NO},
        {"members overlapping", set32(good, 48, 0), ERR_OK},
    });
}

// Cut and altered copies of a two-member archive must each be accepted or refused, and never
// crash.
TEST_F(bid, damaged_archives_are_refused_or_read_within_their_bounds) {
    sweep(p, bid_archive({{"A.SIN", text_bytes("abcd")}, {"B", text_bytes("efg")}}), "CUT.BID",
          {ERR_OK, ERR_NOT_SUPPORTED}, 1, nullptr, {"DATA.BID"});
}

#ifdef VMX_TOOL

// Runs the vmx tool itself: it extracts shortcuts into "links", then decodes the plain bitmap and
// both shortcuts to PNG, and expects all three PNGs to be identical.
TEST_F(bid, the_tool_extracts_shortcuts_and_decodes_a_swapped_bitmap_through_its_own) {
    // The test is skipped rather than failed when the reader plug-in or the tool binary is absent.
    if (!plugin_built(READER) || !file_exists(VMX_TOOL)) GTEST_SKIP() << "needs " << READER << " and the tool";
    // Runs the tool in the temporary folder with the built plug-ins and yields only its exit code.
    const auto vmx = [&](const std::vector<std::string>& args) { return run_with_plugins(args, dir.path()).code; };
    ASSERT_EQ(vmx({"extract", archive, "-d", "links", "--shortcuts", "--plugin", "bid-arc"}), 0);
    EXPECT_EQ(text_of(read_file(dir.file("links/X.BMP"))), shortcut_text(archive, offset_of(1), bmp.size(), "bid", "A\n"));
    EXPECT_EQ(text_of(read_file(dir.file("links/Y.BMP"))), shortcut_text(archive, offset_of(2), bmp.size(), "bid"));
    dir.write("want.bmp", bmp);
    ASSERT_EQ(vmx({"decode", "want.bmp", "-o", "want.png", "--plugin", READER}), 0);
    ASSERT_EQ(vmx({"decode", "links/X.BMP", "-o", "got.png", "--plugin", READER}), 0);
    EXPECT_EQ(read_file(dir.file("got.png")), read_file(dir.file("want.png")));
    ASSERT_EQ(vmx({"decode", "links/Y.BMP", "-o", "plain.png", "--plugin", READER}), 0);
    EXPECT_EQ(read_file(dir.file("plain.png")), read_file(dir.file("want.png")));
}

#endif

}  // namespace
