// The LEAFPACK archive through its built plug-in: keys found by trial and key 0 of the ":M" form, the
// directory rules, names composed from base and extension, members unscrambled across chunks, shortcut tails
// read back through ExtractShortcut and a picture reader, and a truncation and byte-flip sweep.
#include "archive_samples.h"
#include "archive_plugin_test.h"
#include "leafpak_writer.h"

namespace {

class leafpak : public archive_plugin_test {
protected:
    // Each test runs against the leafpak-arc plug-in; p, host and dir come from
    // archive_plugin_test, since this fixture declares none of them.
    void SetUp() override {
        use_plugin("leafpak-arc");
    }
    // One sample set shared by every test here; the tests index members[0] to members[2], so it
    // must hold at least three members, and members[0] is the picture opened as SUNSET.BMP further
    // down.
    const archive_members members = sample_members();
};

// Every key, found by trial (plain form) or named by the form (":M", key 0): the members unscrambled, and
// shortcuts whose tail names the key.
TEST_F(leafpak, finds_the_key_and_writes_members_unscrambled_and_shortcuts_naming_it) {
    // Keys 0 through 6. Only key 0 is written in the marked form, so keys 1 to 6 must be found by
    // trial from the plain form.
    for (int key = 0; key <= 6; key++) {
        SCOPED_TRACE(key);
        leafpack_options o;
        o.key = key;
        o.marked = key == 0;
        const std::string file = dir.write("DATA.PAK", leafpack_archive(members, o));
        EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
        // Clears the shortcut flag that the previous iteration set, so this extraction writes the
        // members themselves.
        host.cb()->flags = 0;
        const extraction e = extract_all(p, file);
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, as_files(members));
        host.cb()->flags = CB_WRITE_SHORTCUTS;
        const extraction s = extract_all(p, file);
        // The tail is "D", LF, the key in decimal and LF; for example, key 3 gives "D\n3\n".
        const std::string tail = "D\n" + std::to_string(key) + "\n";
        for (size_t i = 0; i < members.size(); i++) {
            // The member's offset in the archive as the writer placed it, which the shortcut text
            // must name.
            const uint32_t at = (uint32_t)leafpack_member_at(members, o, i);
            EXPECT_EQ(text_of(s.files.at(members[i].name)),
                      shortcut_text(file, at, members[i].data.size(), "leafpak", tail));
            bytes out;
            // Reading the window back through ExtractShortcut with the tail must give the
            // unscrambled bytes, not the stored ones.
            EXPECT_EQ(shortcut(file, at, (uint32_t)members[i].data.size(), tail, &out), ERR_OK);
            EXPECT_EQ(out, members[i].data);
        }
    }
}

// A marked archive written with key 2 is refused, because the marked form is only accepted with
// key 0.
TEST_F(leafpak, a_marked_archive_takes_key_0_only) {
    leafpack_options o;
    o.marked = true;
    o.key = 2;
    EXPECT_EQ(p->is_supported(dir.write("M.PAK", leafpack_archive(members, o)), 0, host.cb()), ERR_NOT_SUPPORTED);
    // The count is stored with its bias.
    bytes b = leafpack_archive(members, leafpack_options{0, true, 0});
    // The options are key 0, marked and a zero pad, in the order this file uses elsewhere. Writing
    // 3 into the 16-bit field at offset 16 of this marked archive must make it be refused.
    set_u16(b, 16, 3);
    EXPECT_EQ(p->is_supported(dir.write("M.PAK", b), 0, host.cb()), ERR_NOT_SUPPORTED);
}

TEST_F(leafpak, names_are_composed_from_base_and_extension) {
    struct row {
        const char* what;
        std::string stored;  // base "." extension as the writer splits it
        // The byte that fills the rest of the base field when the base is shorter than it.
        char pad;
        std::string written;
    } rows[] = {
        {"a base padded with spaces", "ABC.BMP", ' ', "ABC.BMP"},
        {"a base padded with zeros", "ABC.BMP", 0, "ABC.BMP"},
        {"no extension", "ABC", ' ', "ABC"},
        {"8 and 3 characters", "ABCDEFGH.BMP", 0, "ABCDEFGH.BMP"},
        {"a short extension", "X.W", 0, "X.W"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        leafpack_options o;
        o.base_pad = r.pad;
        // Each row builds a one-member archive whose data is "data", so only the name can differ.
        const extraction e = extract_all(p, dir.write("N.PAK", leafpack_archive({{r.stored, text_bytes("data")}}, o)));
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{r.written, text_bytes("data")}}));
    }
}

TEST_F(leafpak, directory_rules) {
    // Rebuilds the default archive and rewrites bytes_n bytes of one field in record i. Records
    // are 24 bytes each and sit together at the end of the archive.
    const auto with_record = [&](const archive_members& m, size_t i, size_t field, uint32_t value, size_t bytes_n = 4) {
        bytes b = leafpack_archive(m);
        // Unscramble the record (the directory runs as one from key position 0), change it, scramble it again.
        bytes directory(b.end() - (long)(24 * m.size()), b.end());
        leafpack_scramble(directory, 1, false);
        // Writes low byte first; for example, 0x42434445 becomes 0x45, 0x44, 0x43, 0x42 at field
        // offset 8.
        for (size_t k = 0; k < bytes_n; k++) directory[24 * i + field + k] = (uint8_t)(value >> (8 * k));
        // The directory is scrambled again so that the plug-in, after unscrambling, reads the
        // edited value and not noise.
        leafpack_scramble(directory, 1, true);
        std::copy(directory.begin(), directory.end(), b.end() - (long)(24 * m.size()));
        return b;
    };
    const auto named = [&](const std::string& name) {
        archive_members m = members;
        m[1].name = name;
        return leafpack_archive(m);
    };
    const bytes good = leafpack_archive(members);
    // Where the directory starts: the archive size less 24 bytes per record. For example, a
    // 172-byte archive with three records has its directory at 100.
    const uint32_t m_end = (uint32_t)(good.size() - 24 * members.size());
    // Each row pairs a damaged archive with the result the plug-in must give. The edits show the
    // layout: the record count is at header offset 8 and the magic ends by byte 7. In each 24-byte
    // record, the extension is at 8, the offset at 12 and the size at 16. Offsets below 10 are
    // refused because data starts after the 10-byte header.
    expect_judged("RULES.PAK", {
        {"as built", good, ERR_OK},
        {"17 bytes", bytes(good.begin(), good.begin() + 17), ERR_NOT_SUPPORTED},
        {"another magic", [&] { bytes b = good; b[7] = 'C'; return b; }(), ERR_NOT_SUPPORTED},
        {"no records", [&] { bytes b = good; set_u16(b, 8, 0); return b; }(), ERR_NOT_SUPPORTED},
        {"a directory longer than the data area", [&] { bytes b = good; set_u16(b, 8, 0xFFFF); return b; }(),
         ERR_NOT_SUPPORTED},
        {"a size of 0", with_record(members, 1, 16, 0), ERR_NOT_SUPPORTED},
        {"an offset below 10", with_record(members, 0, 12, 9), ERR_NOT_SUPPORTED},
        {"an offset at the directory", with_record(members, 2, 12, m_end), ERR_NOT_SUPPORTED},
        {"a member into the directory", with_record(members, 2, 16, (uint32_t)members[2].data.size() + 1),
         ERR_NOT_SUPPORTED},
        {"two dots", named("A.B.TXT"), ERR_NOT_SUPPORTED},
        {"a control character", named("A\x01.TXT"), ERR_NOT_SUPPORTED},
        {"a drive", named("C:X.TXT"), ERR_NOT_SUPPORTED},
        {"a directory", named("D\\X.TXT"), ERR_NOT_SUPPORTED},
        {"no base", named(".TXT"), ERR_NOT_SUPPORTED},
        {"an extension without its terminator", with_record(members, 1, 8, 0x42434445), ERR_NOT_SUPPORTED},
    });
}

TEST_F(leafpak, a_large_member_is_unscrambled_across_its_chunks) {
    bytes big(70000);
    // A pattern with no short period, so a key position that goes wrong after a chunk boundary
    // shows up as a mismatch.
    for (size_t i = 0; i < big.size(); i++) big[i] = (uint8_t)(i * 7 + i / 251);
    leafpack_options o;
    o.key = 6;  // 22 bytes: 65536 is no multiple of its length
    const std::string file = dir.write("BIG.PAK", leafpack_archive({{"BIG.DAT", big}, {"SMALL.TXT", text_bytes("x")}}, o));
    // The lower-case request finds BIG.DAT, and the output keeps the name as it was asked for.
    EXPECT_EQ(extract_one(p, file, "big.dat").files, (std::map<std::string, bytes>{{"big.dat", big}}));
    bytes out;
    // Offset 10 is the first member, right after the header. Reading the whole 70000 bytes through
    // the shortcut also crosses the chunk boundary.
    EXPECT_EQ(shortcut(file, 10, (uint32_t)big.size(), "D\n6\n", &out), ERR_OK);
    EXPECT_EQ(out, big);
    // A base alone does not match SMALL.TXT; names must match in full.
    EXPECT_EQ(extract_one(p, file, "SMALL").result, ERR_NO_MEMBER);
    // With case sensitivity on, the lower-case request no longer matches BIG.DAT.
    host.cb()->flags = CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(p, file, "big.dat").result, ERR_NO_MEMBER);
}

TEST_F(leafpak, extract_shortcut_takes_only_its_own_tails_and_windows_inside_the_archive) {
    // Key 0 is a key: the tail is good, the bytes come out unscrambled with another key.
    {
        const bytes archive = leafpack_archive(members, leafpack_options{3, false, 0});
        const std::string file = dir.write("KEY0.PAK", archive);
        bytes out;
        // The archive is scrambled with key 3, yet the key 0 tail is still accepted and reads the
        // window without an error.
        EXPECT_EQ(shortcut(file, 10, (uint32_t)members[0].data.size(), "D\n0\n", &out), ERR_OK);
        EXPECT_NE(out, members[0].data);
    }
    leafpack_options o;
    o.key = 3;
    const bytes archive = leafpack_archive(members, o);
    const std::string file = dir.write("DATA.PAK", archive);
    // Member 2's offset and size. Every row below uses this window except the rows that widen or
    // move it.
    const uint32_t at = (uint32_t)leafpack_member_at(members, o, 2), size = (uint32_t)members[2].data.size();
    // The tail must be "D", LF, a number of at most 6 (leading zeros allowed) and exactly one
    // final LF. The last window row wraps: 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, and it must still
    // be refused. Rows that succeed must give members[2].data.
    expect_shortcuts(file, {
        {"its own tail", at, size, "D\n3\n", ERR_OK},
        {"leading zeros", at, size, "D\n003\n", ERR_OK},
        {"key 7", at, size, "D\n7\n", ERR_BAD_SHORTCUT},
        {"a large number", at, size, "D\n99999999999999999999\n", ERR_BAD_SHORTCUT},
        {"no final LF", at, size, "D\n33", ERR_BAD_SHORTCUT},
        {"no digits", at, size, "D\n\n\n", ERR_BAD_SHORTCUT},
        {"three bytes", at, size, "D\n\n", ERR_BAD_SHORTCUT},
        {"a byte after the LF", at, size, "D\n3\nx", ERR_BAD_SHORTCUT},
        {"a second number", at, size, "D\n3\n4\n", ERR_BAD_SHORTCUT},
        {"another letter", at, size, "C\n3\n", ERR_BAD_SHORTCUT},
        {"a window past the end", at, (uint32_t)(archive.size() - at + 1), "D\n3\n", ERR_CORRUPT},
        {"a window beyond the file", (uint32_t)archive.size() + 1, 1, "D\n3\n", ERR_CORRUPT},
        {"a window at 4 GiB", 0xFFFFFFF0u, 0x20, "D\n3\n", ERR_CORRUPT},
    }, members[2].data);
}

// A viewer opens a scrambled picture through its shortcut.
TEST_F(leafpak, a_scrambled_picture_opens_through_its_shortcut) {
    // Key 5 with bases padded by spaces.
    const std::string file = dir.write("PICS.PAK", leafpack_archive(members, leafpack_options{5, false, ' '}));
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    const extraction e = extract_all(p, file);
    ASSERT_EQ(e.result, ERR_OK);
    // The bbm-pic reader, given the shortcut file, must decode the same bytes as the unscrambled
    // member.
    expect_reader_sees("bbm-pic", e.out_dir + "SUNSET.BMP", members[0].data);
}

TEST_F(leafpak, truncated_or_damaged_archives_give_a_result_and_never_more) {
    const archive_members small = {{"A.TXT", text_bytes("first")}, {"B", text_bytes("second")}};
    // A sweep of cut and byte-flipped copies of the plain form with key 4. The plug-in must answer
    // each one with one of the listed results.
    sweep(p, leafpack_archive(small, leafpack_options{4, false, 0}), "CUT.PAK", {ERR_OK, ERR_NOT_SUPPORTED}, 1,
          [&](const std::string& file) {
              bytes out;
              // "first" is 5 bytes at offset 10, so this reads member A of each damaged copy,
              // which may succeed or be corrupt but nothing else.
              const ERRCODE r = shortcut(file, 10, 5, "D\n4\n", &out);
              EXPECT_TRUE(r == ERR_OK || r == ERR_CORRUPT) << r;
          });
    // The same sweep over the marked form, with no shortcut check.
    sweep(p, leafpack_archive(small, leafpack_options{0, true, 0}), "CUT.PAK", {ERR_OK, ERR_NOT_SUPPORTED});
}

}  // namespace
