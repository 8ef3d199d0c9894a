// The whole-archive LZSS archive through its built plug-in: the directory rules, the archive-wide choice between
// packed and stored members, numbered names with the extension of their content (".TIM" handed to tim-pic),
// shortcut tails read back through ExtractShortcut and the readers, and a truncation and byte-flip sweep.
#include <cstring>
#include <ctime>
#include <filesystem>

#include "archive_samples.h"
#include "archive_plugin_test.h"
#include "gensspak_writer.h"
#include "tim_writer.h"

namespace {

// Builds a TIM file through tim_file: mode 1, one 256-entry table, units 8 and height 12, with 12
// rows of 16 bytes, 192 bytes in all.
bytes small_tim() {
    tim_fields s;
    s.mode = 1;
    s.tables = {std::vector<uint16_t>(256)};
    for (size_t i = 0; i < 256; i++) s.tables[0][i] = tim_word((uint32_t)i & 31, (uint32_t)(i >> 3) & 31, 31 - ((uint32_t)i & 31));
    s.units = 8;
    s.height = 12;
    for (uint32_t y = 0; y < 12; y++)
        for (uint32_t x = 0; x < 16; x++) s.rows.push_back((uint8_t)(x * 16 + y));
    return tim_file(s);
}

class gensspak : public archive_plugin_test {
protected:
    void SetUp() override {
        use_plugin("gensspak-arc");
    }
    // The contents, in offset order, and the names they are written under from GAME.LPK.
    const std::vector<bytes> contents = {small_tim(), sample_bitmap_8bit(), text_bytes("plain text, no kind"),
                                         sample_wave()};
    // Names are numbered in offset order from the stem GAME. Only contents recognised by kind get
    // an extension, so the plain text gets none.
    const std::vector<std::string> names = {"GAME-00001.TIM", "GAME-00002.BMP", "GAME-00003", "GAME-00004.WAV"};
    // Packs each content on its own with gensspak_pack.
    std::vector<bytes> packed() const {
        std::vector<bytes> m;
        for (const bytes& c : contents) m.push_back(gensspak_pack(c));
        return m;
    }
    // Maps each name to the unpacked content that extraction should write.
    std::map<std::string, bytes> written() const {
        std::map<std::string, bytes> w;
        for (size_t i = 0; i < names.size(); i++) w[names[i]] = contents[i];
        return w;
    }
};

// Listed out of order, numbered by offset, unpacked, named by content; shortcuts carry the unpacked size.
TEST_F(gensspak, packed_members_are_unpacked_and_named_by_their_content) {
    const std::vector<bytes> members = packed();
    // The directory lists the members in the order 0, 3, 1, 2. Names still follow offset order.
    const std::string file = dir.write("GAME.LPK", gensspak_archive(members, {0, 3, 1, 2}));
    EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
    const extraction e = extract_all(p, file);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, written());

    host.cb()->flags = CB_WRITE_SHORTCUTS;
    const extraction s = extract_all(p, file);
    ASSERT_EQ(s.result, ERR_OK);
    for (size_t i = 0; i < names.size(); i++) {
        SCOPED_TRACE(names[i]);
        // gensspak_member_at gives the member's offset. The tail is "L", an LF, the unpacked size
        // and an LF.
        const uint32_t at = (uint32_t)gensspak_member_at(members, i), size = (uint32_t)members[i].size();
        const std::string tail = "L\n" + std::to_string(contents[i].size()) + "\n";
        EXPECT_EQ(text_of(s.files.at(names[i])), shortcut_text(file, at, size, "gensspak", tail));
        bytes out;
        EXPECT_EQ(shortcut(file, at, size, tail, &out), ERR_OK);
        EXPECT_EQ(out, contents[i]);
    }
    host.cb()->flags = 0;
    // Matching ignores case, and the file is written under the spelling asked.
    EXPECT_EQ(extract_one(p, file, "game-00004.wav").files, (std::map<std::string, bytes>{{"game-00004.wav", sample_wave()}}));

    // The ".TIM" member is tim-pic's, extracted and through its shortcut.
    expect_reader_sees("tim-pic", e.out_dir + names[0], contents[0]);
    expect_reader_sees("tim-pic", s.out_dir + names[0], contents[0]);
}

// One member that is no LZSS makes every member stored, also those that would unpack; stored members that all
// happen to pass the dry run are unpacked.
TEST_F(gensspak, the_dry_run_decides_for_the_whole_archive) {
    std::vector<bytes> members = packed();
    members.push_back({0x00, 0x10});  // a flag byte of references, then half of one
    // The bad member fails the dry run, so every member, including the four packed ones, is
    // written as stored and without an extension.
    const std::string file = dir.write("MIXED.LPK", gensspak_archive(members));
    extraction e = extract_all(p, file);
    EXPECT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> stored;
    for (size_t i = 0; i < members.size(); i++) {
        char name[32];
        snprintf(name, sizeof(name), "MIXED-%05u", (unsigned)i + 1);
        stored[name] = members[i];
    }
    EXPECT_EQ(e.files, stored);
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    e = extract_all(p, file);
    EXPECT_EQ(text_of(e.files.at("MIXED-00001")),
              shortcut_text(file, gensspak_member_at(members, 0), members[0].size(), "gensspak"));

    // Eight literals after an all-literal flag byte: stored bytes that read as LZSS.
    host.cb()->flags = 0;
    const bytes looks_packed = {0xFF, 'R', 'I', 'F', 'F', 1, 2, 3, 4};
    e = extract_all(p, dir.write("LOOKS.DAT", gensspak_archive({looks_packed})));
    // The 0xFF flag byte marks eight literals, so the member unpacks to those eight bytes. A bare
    // RIFF start gets no ".WAV".
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"LOOKS-00001", {'R', 'I', 'F', 'F', 1, 2, 3, 4}}}));
}

TEST_F(gensspak, directory_rules) {
    const std::vector<bytes> members = {gensspak_pack(text_bytes("one")), gensspak_pack(text_bytes("two two")),
                                        gensspak_pack(text_bytes("three"))};
    const bytes good = gensspak_archive(members);
    // Returns a copy of good with directory entry i, at 8 × i, set to a 4-byte offset and a 4-byte
    // size.
    const auto record = [&](size_t i, uint32_t offset, uint32_t size) {
        bytes b = good;
        set_u32(b, 8 * i, offset);
        set_u32(b, 8 * i + 4, size);
        return b;
    };
    const uint32_t at1 = (uint32_t)gensspak_member_at(members, 1), at2 = (uint32_t)gensspak_member_at(members, 2);
    const uint32_t s1 = (uint32_t)members[1].size(), s2 = (uint32_t)members[2].size();
    // The rows require members to cover the data exactly, from the directory's end to the file's
    // end, with nonzero sizes and no gap, overlap or shared offset. The last row's offset plus
    // 0xFFFFFFFF must not wrap around 32 bits.
    expect_judged("RULES.DAT", {
        {"as built", good, ERR_OK},
        {"8 bytes", bytes(good.begin(), good.begin() + 8), ERR_NOT_SUPPORTED},
        {"a first offset of 0", record(0, 0, (uint32_t)members[0].size()), ERR_NOT_SUPPORTED},
        {"a first offset not a multiple of 8", record(0, 25, (uint32_t)members[0].size() - 1), ERR_NOT_SUPPORTED},
        {"a first offset past the window", record(0, (uint32_t)good.size() + 8, 1), ERR_NOT_SUPPORTED},
        {"a size of 0", record(1, at1, 0), ERR_NOT_SUPPORTED},
        {"an offset inside the directory", record(1, 16, s1), ERR_NOT_SUPPORTED},
        {"a gap", record(1, at1 + 1, s1 - 1), ERR_NOT_SUPPORTED},
        {"an overlap", record(1, at1 - 1, s1 + 1), ERR_NOT_SUPPORTED},
        {"equal offsets", record(2, at1, s1), ERR_NOT_SUPPORTED},
        {"the last member short of the end", record(2, at2, s2 - 1), ERR_NOT_SUPPORTED},
        {"the last member past the end", record(2, at2, s2 + 1), ERR_NOT_SUPPORTED},
        {"a member through 4 GiB", record(2, at2, 0xFFFFFFFFu), ERR_NOT_SUPPORTED},
    });
}

TEST_F(gensspak, one_member_is_found_by_its_number_and_the_extension_of_its_content) {
    const std::string file = dir.write("GAME.LPK", gensspak_archive(packed()));
    struct row {
        std::string name;
        ERRCODE expected;
    } rows[] = {
        {"GAME-00001.TIM", ERR_OK}, {"game-00002.bmp", ERR_OK}, {"GAME-00003", ERR_OK}, {"GAME-00004.WAV", ERR_OK},
        {"GAME-00004.BMP", ERR_NO_MEMBER}, {"GAME-00004", ERR_NO_MEMBER}, {"GAME-00003.TXT", ERR_NO_MEMBER},
        {"GAME-00005", ERR_NO_MEMBER}, {"GAME-00000.TIM", ERR_NO_MEMBER}, {"GAME-0001.TIM", ERR_NO_MEMBER},
        {"OTHER-00001.TIM", ERR_NO_MEMBER}, {"DIR\\GAME-00001.TIM", ERR_NO_MEMBER},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(extract_one(p, file, r.name).result, r.expected);
    }
    host.cb()->flags = CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(p, file, "game-00002.bmp").result, ERR_NO_MEMBER);
}

TEST_F(gensspak, extract_shortcut_takes_only_its_own_tails_and_windows_inside_the_archive) {
    const std::vector<bytes> members = packed();
    const bytes archive = gensspak_archive(members);
    const std::string file = dir.write("GAME.LPK", archive);
    const uint32_t at = (uint32_t)gensspak_member_at(members, 2), size = (uint32_t)members[2].size();
    // u is the unpacked size of the plain-text member.
    const std::string u = std::to_string(contents[2].size());
    expect_shortcuts(file, {
        {"its own tail", at, size, "L\n" + u + "\n", ERR_OK},
        {"without the LF", at, size, "L\n" + u, ERR_OK},
        {"three bytes", at, size, "L\n1", ERR_BAD_SHORTCUT},
        {"a byte after the LF", at, size, "L\n" + u + "\n\n", ERR_BAD_SHORTCUT},
        {"a LF right after the letter", at, size, "L\n\n" + u, ERR_BAD_SHORTCUT},
        {"zero", at, size, "L\n0\n", ERR_BAD_SHORTCUT},
        {"another letter", at, size, "C\n" + u + "\n", ERR_BAD_SHORTCUT},
        {"a non-digit", at, size, "L\n1x\n", ERR_BAD_SHORTCUT},
        {"above 32 bits", at, size, "L\n4294967296\n", ERR_BAD_SHORTCUT},
        {"more than the code can give", at, size, "L\n" + std::to_string(9 * size + 1) + "\n", ERR_NOT_SUPPORTED},
        {"one byte more", at, size, "L\n" + std::to_string(contents[2].size() + 1) + "\n", ERR_NOT_SUPPORTED},
        {"a window past the end", at, (uint32_t)(archive.size() - at + 1), "L\n" + u + "\n", ERR_CORRUPT},
        {"a window beyond the file", (uint32_t)archive.size() + 1, 3, "L\n3\n", ERR_CORRUPT},
    }, contents[2]);
}

// The directory is sorted in N log N: a hundred thousand members listed backwards are read at once.
TEST_F(gensspak, a_large_directory_is_sorted_quickly) {
    const size_t n = 100000;
    // Each member is a flag byte of 0x01 and one literal 'x'. They are listed as 0 and then n − 1
    // down to 1, almost reversed.
    std::vector<bytes> members(n, bytes{0x01, 'x'});  // each one literal
    std::vector<size_t> listed = {0};
    for (size_t i = n - 1; i > 0; i--) listed.push_back(i);
    const std::string file = dir.write("MANY.DAT", gensspak_archive(members, listed));
    // The process's CPU time, which a loaded machine does not stretch as it does the wall clock.
    const std::clock_t start = std::clock();
    EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
    EXPECT_LT((double)(std::clock() - start) / CLOCKS_PER_SEC, 10.0);
}

TEST_F(gensspak, truncated_or_damaged_archives_give_a_result_and_never_more) {
    const std::vector<bytes> members = {gensspak_pack(text_bytes("aaaaaaaaaabbbbbbbbbbaaaaa")),
                                        gensspak_pack(text_bytes("hello hello"))};
    const uint32_t at = (uint32_t)gensspak_member_at(members, 0), size = (uint32_t)members[0].size();
    // The shortcut callback runs on each damaged copy. Its first member's window, asked for 25
    // bytes, may also give ERR_CORRUPT.
    sweep(p, gensspak_archive(members), "CUT.DAT", {ERR_OK, ERR_NOT_SUPPORTED}, 1, [&](const std::string& file) {
        bytes out;
        const ERRCODE r = shortcut(file, at, size, "L\n25\n", &out);
        EXPECT_TRUE(r == ERR_OK || r == ERR_NOT_SUPPORTED || r == ERR_CORRUPT) << r;
    });
}

}  // namespace
