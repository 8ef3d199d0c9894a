// PAC LZSS archives through the built plug-in: members in the common LZSS, the table's rules, shortcut tails and
// ExtractShortcut.
#include "archive_samples.h"
#include "libidopac_writer.h"
#include "packed_test_util.h"

namespace {

// Every refusal in these tests is expected as ERR_NOT_SUPPORTED, named NO here for short.
const ERRCODE NO = ERR_NOT_SUPPORTED;

class libidopac : public one_plugin_test {
protected:
    libidopac() : one_plugin_test("libidopac-arc") {}
};

TEST_F(libidopac, members_extract_and_read_back_through_their_shortcuts) {
    const std::vector<libidopac_record> records = {libidopac_member("SUNSET.BMP", sample_bitmap_8bit()),
                                                   libidopac_member("README.TXT", sample_text()),
                                                   libidopac_member("NINETEEN_CHARS.TXT", sample_wave())};
    const std::map<std::string, bytes> want = {
        {"SUNSET.BMP", sample_bitmap_8bit()}, {"README.TXT", sample_text()}, {"NINETEEN_CHARS.TXT", sample_wave()}};
    const std::string archive = dir.write("MIXED.ARC", libidopac_archive(records));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, want);
    // The tails come back keyed by member name; a member's tail is "A\n" followed by its unpacked
    // size.
    const auto tails = read_back_shortcuts(p, archive, want);
    EXPECT_EQ(tails.at("README.TXT"), "A\n" + std::to_string(sample_text().size()) + "\n");
    // With shortcuts on, a lower-case request returns a shortcut file under the asked name. It
    // points at record 0's packed bytes.
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    EXPECT_EQ(text_of(extract_one(p, archive, "sunset.bmp").files.at("sunset.bmp")),
              shortcut_text(archive, libidopac_member_offset(records, 0), records[0].packed.size(), "libidopac",
                            "A\n" + std::to_string(sample_bitmap_8bit().size()) + "\n"));
}

// References placed by hand in layout 0: position b0 | (b1 & 0xF0) << 4, length (b1 & 0x0F) + 3.
TEST_F(libidopac, references_of_layout_0) {
    // Row 2 traced: flag 0x01 marks one literal 'a', written at ring position 0xFEE. Then 0xEE
    // 0xF3 reads from 0xEE | 0xF00 = 0xFEE for 3 + 3 = 6 bytes, giving seven 'a'. Row 1's flag
    // 0x00 starts with a reference and so reads the zero-filled ring.
    struct {
        const char* what;
        bytes code;
        bytes member;
    } rows[] = {
        {"before any output: the zero-filled ring", {0x00, 0x10, 0x01}, {0, 0, 0, 0}},
        {"a run from the first byte written", {0x01, 'a', 0xEE, 0xF3}, text_bytes("aaaaaaa")},
        {"back over two literals", {0x0B, 'x', 'y', 0xEE, 0xF2, 'z'}, text_bytes("xyxyxyxz")},
        {"the longest", {0x01, 'q', 0xEE, 0xFF}, bytes(19, 'q')},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The code is stored as the member's packed bytes, with the expected length as its
        // unpacked size.
        const std::string file = dir.write("ONE.ARC", libidopac_archive({{"M", r.code, (uint32_t)r.member.size()}}));
        EXPECT_EQ(extract_all(p, file).files, (std::map<std::string, bytes>{{"M", r.member}}));
    }
}

TEST_F(libidopac, members_that_do_not_unpack_exactly) {
    const libidopac_record good = libidopac_member("M", text_bytes("aaaaaaaaaabbbbbbbbbb"));
    struct {
        const char* what;
        uint32_t unpacked;
    } rows[] = {
        {"one byte short", good.unpacked_size + 1},
        {"code left over", good.unpacked_size - 1},
        {"more than 9 bytes per code byte", 9 * (uint32_t)good.packed.size() + 1},
        {"a size no block can hold", 0xFFFFFFFF},
    };
    // The packed bytes are the same in every row, so the member offset is the same too.
    const int at = (int)libidopac_member_offset({good}, 0);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = dir.write("BAD.ARC", libidopac_archive({{"M", good.packed, r.unpacked}}));
        extraction e = extract_all(p, file);
        EXPECT_EQ(e.result, NO);
        EXPECT_TRUE(e.files.empty());
        bytes out;
        // The shortcut tail carries the bad size, so ExtractShortcut must refuse just as full
        // extraction does.
        EXPECT_EQ(p->extract_shortcut(file, at, (int)good.packed.size(), "A\n" + std::to_string(r.unpacked) + "\n",
                                      host.cb(), &out),
                  NO);
    }
}

TEST_F(libidopac, table_rules) {
    // A's flag 0xFF makes all eight items literals, "alpha!!!"; B's 0x1F makes five literals,
    // "bravo".
    const std::vector<libidopac_record> two = {{"A.TXT", {0xFF, 'a', 'l', 'p', 'h', 'a', '!', '!', '!'}, 8},
                                               {"B", {0x1F, 'b', 'r', 'a', 'v', 'o'}, 5}};
    const bytes good = libidopac_archive(two);
    // A 4-byte count comes first, then one 32-byte record per member: 20 name bytes, the unpacked
    // size at 20, the packed size at 24 and the offset at 28.
    const uint32_t data_start = 4 + 64, w = (uint32_t)good.size();
    auto with = [&](size_t at, int width, uint32_t v) { return patched(good, at, width, v); };
    auto named = [&](const std::string& name) {
        std::vector<libidopac_record> r = two;
        r[0].name = name;
        return libidopac_archive(r);
    };
    const std::map<std::string, bytes> both = {{"A.TXT", text_bytes("alpha!!!")}, {"B", text_bytes("bravo")}};
    const std::map<std::string, bytes> none;
    const std::vector<rule_row> rows = {
        {"two records", good, ERR_OK, both},
        {"two records of one member", [&] { bytes x = with(32 + 4 + 20, 4, 8); set_u32(x, 32 + 4 + 24, 9);
                                            set_u32(x, 32 + 4 + 28, data_start); return x; }(), ERR_OK,
         {{"A.TXT", text_bytes("alpha!!!")}, {"B", text_bytes("alpha!!!")}}},
        {"N 0", with(0, 4, 0), NO, none},
        {"a table reaching the end", with(0, 4, (w - 4) / 32 + 1), NO, none},
        {"a table past 32 bits", with(0, 4, 0x08000000), NO, none},
        {"an empty name", with(4, 1, 0), NO, none},
        {"byte 19 not 0", with(4 + 19, 1, 'x'), NO, none},
        {"unpacked size 0", with(4 + 20, 4, 0), NO, none},
        {"packed size 0", with(4 + 24, 4, 0), NO, none},
        {"packed size past the data area", with(4 + 24, 4, w - data_start + 1), NO, none},
        {"an offset inside the table", with(4 + 28, 4, data_start - 1), NO, none},
        {"an offset at the end", with(4 + 28, 4, w), NO, none},
        {"a member past the end", with(32 + 4 + 28, 4, w - 4), NO, none},
        {"two dots", named("A.B.C"), NO, none},
        {"a slash", named("X/A"), NO, none},
        {"a drive", named("C:A"), NO, none},
        {"a control byte", named("A\x1b"), NO, none},
        {"no file part", named(".TXT"), NO, none},
    };
    expect_verdicts(p, "RULES.ARC", rows);
    // One record needs 37 bytes of window; a member of one byte (a flag byte alone) makes nothing, so it cannot
    // unpack, but the table is read.
    const bytes smallest = libidopac_archive({{"M", {0x01}, 1}});
    // 37 bytes is the 4-byte count, one 32-byte record and a single code byte.
    ASSERT_EQ(smallest.size(), 37u);
    EXPECT_EQ(p->is_supported(dir.write("SMALL.ARC", smallest), 0, host.cb()), ERR_OK);
    EXPECT_EQ(extract_all(p, dir.file("SMALL.ARC")).result, NO);
    for (size_t cut : {1, 2}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(p->is_supported(dir.write("SMALL.ARC", bytes(smallest.begin(), smallest.end() - (long)cut)), 0,
                                  host.cb()),
                  NO);
    }
}

TEST_F(libidopac, extract_one_file_and_extract_shortcut_tails) {
    const std::vector<libidopac_record> records = {libidopac_member("SAME", text_bytes("first first")),
                                                   libidopac_member("same", text_bytes("second"))};
    const std::string archive = dir.write("TWICE.ARC", libidopac_archive(records));
    check_first_of_name(p, archive, text_bytes("first first"), text_bytes("second"));
    const int at = (int)libidopac_member_offset(records, 0), size = (int)records[0].packed.size();
    // The unpacked size is 11. The trailing newline is optional, while zero, a sign, 2^32, extra
    // text or another letter is refused.
    check_tails(p, archive, at, size,
                {{"A\n11\n", ERR_OK}, {"A\n11", ERR_OK}, {"A\n0\n", ERR_BAD_SHORTCUT}, {"C\n11\n", ERR_BAD_SHORTCUT},
                 {"A\n11\nA", ERR_BAD_SHORTCUT}, {"A\n+11\n", ERR_BAD_SHORTCUT}, {"A\n4294967296\n", ERR_BAD_SHORTCUT}},
                text_bytes("first first"));

    bytes out;
    // A window 100 bytes longer than the member runs past the archive's end.
    EXPECT_EQ(p->extract_shortcut(archive, at, size + 100, "A\n11\n", host.cb(), &out), ERR_CORRUPT);
}

TEST_F(libidopac, truncated_or_damaged_archives_give_a_result_and_never_more) {
    sweep(p, libidopac_archive({libidopac_member("P", text_bytes("packed packed packed")), libidopac_member("Q", text_bytes("qq"))}),
          {ERR_OK, ERR_NOT_SUPPORTED, ERR_NO_MEMORY, ERR_WRITE});
}

}  // namespace
