// ALD archives through the built ald-arc: members with a valid header under their own names and data lengths,
// the others whole as ALD%05d.ALDs (also those whose name or length would be unsafe), the one-sector table of
// 85 entries, the first of two equal names under both case rules, the table rules and a damage sweep.
#include "archive_plugin_test.h"
#include "sector_archive_writer.h"

namespace {

// Runs the ald-arc plug-in over sector archives made by the writer and checks its verdicts and
// extracted files. archive() lays the blocks out behind a table of three-byte entries with a
// trailer of sixteen 0x77 bytes. whole() cuts block i back out as the plug-in writes a member it
// cannot name. The tests cover which headers name their members, duplicate names under both case
// rules, a full one-sector table, the table rules and a damage sweep.
class ald : public archive_plugin_test {
protected:
    void SetUp() override { use_plugin("ald-arc"); }

    sector_archive archive(const std::vector<bytes>& blocks) {
        sector_archive_layout layout;
        layout.entry_bytes = 3;
        layout.members = blocks;
        // The table rules below refuse a trailer even one byte longer or shorter than these 16.
        layout.trailer = bytes(16, 0x77);
        return build_sector_archive(layout);
    }
    // The whole padded block i, as an ALDs member is written.
    static bytes whole(const sector_archive& a, size_t i) {
        return bytes(a.file.begin() + a.offsets[i], a.file.begin() + a.offsets[i] + a.sizes[i]);
    }
};

TEST_F(ald, valid_headers_name_their_members_and_the_rest_are_written_whole) {
    const bytes sixteen = text_bytes("SIXTEEN_CHARS.AB");
    std::vector<bytes> blocks = {
        ald_block("FIRST.BMP", bytes(100, 1)),
        ald_block("SHORT.TXT", text_bytes("only these"), 32, 10),
        ald_block("EXACT.DAT", bytes(224, 3)),                    // L = block length - 32
        ald_block("LONG.DAT", bytes(224, 4), 32, 225),            // one byte too long
        ald_block("WRAP.DAT", bytes(10, 5), 32, 0xFFFFFFF0),      // L + 32 wraps
        ald_block("", bytes(10, 6)),                              // no name
        ald_block("..", bytes(10, 7)),
        ald_block("dir\\FILE.TXT", bytes(10, 8)),
        ald_block("C:FILE.TXT", bytes(10, 9)),
        ald_block("HEAD.TXT", bytes(10, 10), 31),                 // header length 31
        bytes(20, 11),                                            // shorter than a header
    };
    // Block 11's name field holds 16 bytes with no terminating zero, so that member too must be
    // written whole.
    blocks.push_back(ald_block("", bytes(10, 12)));
    std::copy(sixteen.begin(), sixteen.end(), blocks.back().begin() + 16);  // 16 bytes without a zero
    const sector_archive a = archive(blocks);
    const std::string file = dir.write("GAME.ALD", a.file);
    EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
    const extraction e = extract_all(p, file);
    ASSERT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want = {
        {"FIRST.BMP", bytes(100, 1)},
        {"SHORT.TXT", text_bytes("only these")},
        {"EXACT.DAT", bytes(224, 3)},
    };
    // Every block from index 3 on is written whole, named by its 1-based position: block 3,
    // LONG.DAT, becomes ALD00004.ALDs.
    for (size_t i = 3; i < blocks.size(); i++) {
        char name[32];
        snprintf(name, sizeof(name), "ALD%05u.ALDs", (unsigned)i + 1);
        want[name] = whole(a, i);
    }
    EXPECT_EQ(e.files, want);
    // A request in lowercase finds SHORT.TXT. ALD00001.ALDs is missing because block 0 goes out
    // under its own name, FIRST.BMP.
    EXPECT_EQ(extract_one(p, file, "ALD00004.ALDs").files, (std::map<std::string, bytes>{{"ALD00004.ALDs", whole(a, 3)}}));
    EXPECT_EQ(extract_one(p, file, "short.txt").files, (std::map<std::string, bytes>{{"short.txt", text_bytes("only these")}}));
    EXPECT_EQ(extract_one(p, file, "ALD00001.ALDs").result, ERR_NO_MEMBER);
}

TEST_F(ald, the_first_of_two_equal_names_under_both_case_rules) {
    const sector_archive a = archive({ald_block("Pic.bmp", bytes(5, 1)), ald_block("PIC.BMP", bytes(5, 2)),
                                      ald_block("Pic.bmp", bytes(5, 3))});
    const std::string file = dir.write("DUP.ALD", a.file);
    struct row {
        uint8_t flags;
        const char* request;
        uint8_t content;
    };
    // Without case sensitivity both spellings get block 0. With it, Pic.bmp still gets block 0
    // rather than block 2, PIC.BMP gets block 1, and pic.bmp matches nothing.
    for (const row& r : {row{0, "PIC.BMP", 1}, row{0, "pic.bmp", 1}, row{CB_CASE_SENSITIVE, "Pic.bmp", 1},
                         row{CB_CASE_SENSITIVE, "PIC.BMP", 2}}) {
        SCOPED_TRACE(r.request);
        host.cb()->flags = r.flags;
        EXPECT_EQ(extract_one(p, file, r.request).files, (std::map<std::string, bytes>{{r.request, bytes(5, r.content)}}));
    }
    host.cb()->flags = CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(p, file, "pic.bmp").result, ERR_NO_MEMBER);
    // The flags go back to 0 so later requests compare without case.
    host.cb()->flags = 0;
}

TEST_F(ald, a_one_sector_table_of_85_rising_entries_ends_after_its_last) {
    // Entries 1..85: 84 blocks of a sector each; the table's last byte is not an entry.
    bytes f(256, 0);
    // Entry i is the little-endian sector number i + 1. The 85 entries fill 255 bytes, and byte
    // 255 (0xAB) is never read as an entry.
    for (uint32_t i = 0; i < 85; i++) {
        f[3 * i] = (uint8_t)(i + 1);
        f[255] = 0xAB;
    }
    // The 84 blocks lie between consecutive entries, so the file is 256 + 84 * 256 bytes plus the
    // 16-byte trailer.
    for (uint32_t i = 0; i < 84; i++) {
        bytes block(256, (uint8_t)i);
        f.insert(f.end(), block.begin(), block.end());
    }
    f.resize(f.size() + 16, 0);
    const std::string file = dir.write("FULL.ALD", f);
    EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
    const extraction e = extract_all(p, file);
    ASSERT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files.size(), 84u);
    EXPECT_EQ(e.files.at("ALD00084.ALDs"), bytes(256, 83));
    // One more byte makes the trailer 17 bytes, and the archive is refused.
    f.push_back(0);
    EXPECT_EQ(p->is_supported(dir.write("FULL.ALD", f), 0, host.cb()), ERR_NOT_SUPPORTED);
}

TEST_F(ald, table_rules) {
    const sector_archive a = archive({ald_block("A.TXT", bytes(10, 1)), ald_block("B.TXT", bytes(300, 2))});
    // Writes entry i as a three-byte little-endian sector number.
    auto with_entry = [&](size_t i, uint32_t v) {
        bytes b = a.file;
        for (int k = 0; k < 3; k++) b[3 * i + k] = (uint8_t)(v >> 8 * k);
        return b;
    };
    bytes longer = a.file;
    longer.push_back(0);
    bytes shorter = a.file;
    shorter.pop_back();
    expect_judged("T.ALD", {
        {"the archive as built", a.file, ERR_OK},
        {"a trailer of 17 bytes", longer, ERR_NOT_SUPPORTED},
        {"a trailer of 15 bytes", shorter, ERR_NOT_SUPPORTED},
        {"e0 = 0", with_entry(0, 0), ERR_NOT_SUPPORTED},
        {"a table past the archive", with_entry(0, 100), ERR_NOT_SUPPORTED},
        {"e0 of 2^23 sectors", with_entry(0, 0x800000), ERR_NOT_SUPPORTED},
        {"entries that do not rise", with_entry(2, 2), ERR_NOT_SUPPORTED},
        {"an entry after the first 0", with_entry(5, 9), ERR_NOT_SUPPORTED},
        {"no member", with_entry(1, 0), ERR_NOT_SUPPORTED},
        {"below one sector", bytes(a.file.begin(), a.file.begin() + 255), ERR_NOT_SUPPORTED},
    });
}

TEST_F(ald, damaged_archives_give_a_result) {
    const sector_archive a = archive({ald_block("A.TXT", bytes(10, 1)), bytes(40, 2), ald_block("C.TXT", bytes(3, 3))});
    // This is a three-block archive whose middle block has no header; each damaged copy may only
    // be accepted or refused.
    sweep(p, a.file, "D.ALD", {ERR_OK, ERR_NOT_SUPPORTED}, 5);
}

}  // namespace
