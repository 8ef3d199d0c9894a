// The Escude DAT archive through its built plug-in: members numbered in offset order and named by content, the
// table's rules, numbered names asked for by ExtractOneFile, and a table of a million records.
#include <chrono>

#include "assorted_test.h"
#include "archive_samples.h"
#include "table_archive_writer.h"

namespace {

const ERRCODE NO = ERR_NOT_SUPPORTED;


class escudedat : public assorted_archive_test {
protected:
    void SetUp() override { use_plugin("escudedat-arc"); }
};

// Names are numbered by where each member sits in the file, not by its place in the table. A
// member gets an extension only when its content is recognised: the 17-byte "MThd" member becomes
// .MID, while the 16-byte one and the RIFF member with the "fm_ " tag get none.
TEST_F(escudedat, members_are_numbered_by_offset_and_named_by_their_content) {
    // Stored in this order, listed in the table in another.
    const std::vector<bytes> members = {sample_bitmap_8bit(),          sample_wave(),
                                        filled("MThd", 17),            filled("MThd", 16),
                                        filled("RIFF....WAVEfm_ ", 40), sample_text()};
    const std::string archive = dir.write("SE.DAT", escude_archive(members, {4, 1, 5, 0, 3, 2}));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    const extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"SE-00001.BMP", members[0]},
                                                     {"SE-00002.WAV", members[1]},
                                                     {"SE-00003.MID", members[2]},
                                                     {"SE-00004", members[3]},
                                                     {"SE-00005", members[4]},
                                                     {"SE-00006", members[5]}}));

    // Shortcuts are plain windows into the archive.
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    extraction links = extract_one(p, archive, "SE-00002.WAV");
    EXPECT_EQ(links.result, ERR_OK);
    EXPECT_EQ(text_of(links.files["SE-00002.WAV"]),
              shortcut_text(archive, 12 + 8 * 6 + members[0].size(), members[1].size(), "escudedat"));
}

TEST_F(escudedat, extract_one_file_finds_a_member_by_number_and_extension) {
    const std::string archive = dir.write("Voice.DAT", escude_archive({sample_text(), sample_wave()}));
    // Names take the archive file's stem as given, "Voice". Member 1 is text with no extension and
    // member 2 is a wave, so a name must carry exactly the member's own extension, or none.
    expect_lookups(archive, {
        {"Voice-00002.WAV", 0, ERR_OK},
        {"VOICE-00002.wav", 0, ERR_OK},
        {"VOICE-00002.WAV", CB_CASE_SENSITIVE, ERR_NO_MEMBER},
        {"Voice-00002.WAV", CB_CASE_SENSITIVE, ERR_OK},
        {"Voice-00001", 0, ERR_OK},
        {"Voice-00001.WAV", 0, ERR_NO_MEMBER},
        {"Voice-00002", 0, ERR_NO_MEMBER},
        {"Voice-00003", 0, ERR_NO_MEMBER},
        {"Voice-00000", 0, ERR_NO_MEMBER},
        {"Voice-0001", 0, ERR_NO_MEMBER},
        {"sub/Voice-00001", 0, ERR_NO_MEMBER},
    });
}


TEST_F(escudedat, table_rules) {
    // Two members of 4 and 7 bytes at 28 and 32; the archive is 39 bytes.
    const bytes good = escude_archive({text_bytes("abcd"), text_bytes("efghijk")});
    // Layout as patched here: the count at 0, the marker at 4, member 0's offset and size at 8 and
    // 12, member 1's at 16 and 20, and the closing zero word at 24. A count of 0x20000000 gives
    // 2^32 table bytes, which is 0 in 32 bits. A gap before the first member passes (offset 29
    // plus size 3 ends at 32, where member 1 begins), but a gap between members does not.
    expect_judged("T.DAT", {
        {"two members", good, ERR_OK},
        {"listed out of order", escude_archive({text_bytes("abcd"), text_bytes("efghijk")}, {1, 0}), ERR_OK},
        {"21 bytes", escude_archive({text_bytes("a")}), ERR_OK},
        {"no members", set32(good, 0, 0), NO},
        {"a table reaching the end", set32(good, 0, 4), NO},
        {"a count whose table wraps in 32 bits", set32(good, 0, 0x20000000), NO},
        {"another marker", set32(good, 4, 0xFFFFFFFE), NO},
        {"a member starting inside the table", set32(set32(good, 8, 24), 12, 8), NO},
        {"a member of no bytes", set32(good, 20, 0), NO},
        {"a member starting at the end", set32(good, 16, 39), NO},
        {"a member running past the end", set32(good, 20, 8), NO},
        {"a non-zero word after the table", set32(good, 24, 1), NO},
        {"a gap between members", set32(good, 12, 3), NO},
        {"two members at one offset", set32(set32(good, 16, 28), 20, 11), NO},
        {"a last member ending short of the end", set32(good, 20, 6), NO},
        {"a first member after a gap", set32(set32(good, 8, 29), 12, 3), ERR_OK},
    });
}

TEST_F(escudedat, a_member_holding_a_shortcut_text_is_named_by_its_own_bytes) {
    // The text names a bitmap beside the archive; followed, it would give ".BMP".
    const std::string bitmap = dir.write("elsewhere.bmp", sample_bitmap_8bit());
    // The member's bytes are a shortcut text to a real bitmap; it is named by those bytes, as
    // "LINK-00001" with no extension, and is not followed.
    const bytes text = text_bytes(shortcut_text(bitmap, 0, sample_bitmap_8bit().size(), "escudedat"));
    const std::string archive = dir.write("LINK.DAT", escude_archive({text, sample_text()}));
    const extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"LINK-00001", text}, {"LINK-00002", sample_text()}}));
}

TEST_F(escudedat, a_table_of_a_million_records_listed_backwards_is_read_at_once) {
    const uint32_t n = 1000000;
    // Records are 8 bytes each, so data begins at 12 + 8,000,000 = 8,000,012, and 1-byte member i
    // sits at data_start + i.
    const uint32_t data_start = 12 + 8 * n;
    bytes b;
    put_u32le(b, n);
    put_u32le(b, 0xFFFFFFFFu);
    // i counts down from n - 1 to 0, so the first record names the last member and the last record
    // names member 0.
    for (uint32_t i = n; i-- > 0;) {
        put_u32le(b, data_start + i);
        put_u32le(b, 1);
    }
    put_u32le(b, 0);
    // The 0x5A bytes are the million 1-byte members, which makes the file 9,000,012 bytes long.
    b.resize((size_t)data_start + n, 0x5A);
    const std::string archive = dir.write("MANY.DAT", b);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    // An exchange sort takes hours here; generous for a loaded machine and the sanitizers.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // The last record listed is the first member.
    extraction first = extract_one(p, archive, "MANY-00001");
    EXPECT_EQ(first.result, ERR_OK);
    EXPECT_EQ(first.files["MANY-00001"], bytes{0x5A});
}

TEST_F(escudedat, damaged_archives_are_refused_or_read_within_their_bounds) {
    // sweep runs the plug-in over damaged copies of this archive; only these two results are
    // allowed.
    sweep(p, escude_archive({sample_wave(), filled("MThd", 20), text_bytes("x")}), "CUT.DAT",
          {ERR_OK, ERR_NOT_SUPPORTED});
}

}  // namespace
