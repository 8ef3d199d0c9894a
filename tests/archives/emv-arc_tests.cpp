// emv-arc through the host: entries written as "EMVs" G16 files that g16-pic decodes, as data and through
// shortcuts whose tail ExtractShortcut turns back into the same file; the entry walk; the names it answers to;
// the tails it accepts.
#include "archive_test_util.h"
#include "g24_family.h"

namespace {

// Every entry in the fixture is a 5-by-3 picture, so its own shortcut tail reads "E\n5\n3\n" and
// it unpacks to 5 × 3 = 15 words, or 30 bytes.
const uint16_t W = 5, H = 3;

// SetUp builds one archive of three entries and keeps the scenes, the codes and the archive bytes,
// so each test can work out offsets, expected G16 files and expected pictures by itself.
class emv : public archive_test {
protected:
    void SetUp() override {
        arc = plugin("emv-arc");
        reader = plugin("g16-pic");
        ASSERT_TRUE(arc && reader);
        for (uint32_t i = 0; i < 3; i++) {
            pixels.push_back(scene_words555(W, H, i + 1));
            codes.push_back(emv_code(W, H, pixels.back()));
        }
        contents = emv_archive(W, H, codes);
        archive = dir.write("MOVIE.EMV", contents);
    }

    // Where entry i starts, and its size (the 8-byte head and the code).
    uint32_t entry_offset(size_t i) const {
        // The entries follow a 26-byte archive header, so entry 0 starts at 26 and entry 2 starts
        // at 26 + (8 + codes[0].size()) + (8 + codes[1].size()).
        uint32_t at = 26;
        for (size_t k = 0; k < i; k++) at += 8 + (uint32_t)codes[k].size();
        return at;
    }
    uint32_t entry_size(size_t i) const { return 8 + (uint32_t)codes[i].size(); }
    // This is the G16 file that extraction should write for entry i: the stored code, wrapped by
    // g16_emvs at origin 0, 0 with the fixture's size.
    bytes member(size_t i) const { return g16_emvs(0, 0, W, H, codes[i]); }
    // For i = 0 this gives "MOVIE-00001.G16"; the fixed "0000" prefix yields five digits for the
    // fixture's three entries.
    static std::string name(size_t i) { return "MOVIE-0000" + std::to_string(i + 1) + ".G16"; }

    void expect_entry_picture(const std::string& path, size_t i) {
        vmx::picture pic;
        ASSERT_EQ(reader->get_picture(path, 0, host.cb(), &pic), ERR_OK) << path;
        expect_picture(pic, picture24(W, H, bgr_of_555(pixels[i]), 15));
    }

    vmx::plugin* arc = nullptr;
    vmx::plugin* reader = nullptr;
    std::vector<words> pixels;
    std::vector<bytes> codes;
    bytes contents;
    std::string archive;
};

// Plain extraction writes exactly the three numbered G16 files, byte for byte, and each one
// decodes to its entry's scene.
TEST_F(emv, entries_become_g16_files_that_decode) {
    EXPECT_EQ(arc->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(arc, archive);
    ASSERT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{name(0), member(0)}, {name(1), member(1)}, {name(2), member(2)}}));
    for (size_t i = 0; i < 3; i++) expect_entry_picture(e.out_dir + name(i), i);
}

TEST_F(emv, shortcuts_carry_the_size_and_come_back_as_the_same_file) {
    // With shortcuts on, each output file is a text that names the archive, the entry's window of
    // head and code, the plug-in "emv" and the width-height tail.
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    extraction e = extract_all(arc, archive);
    ASSERT_EQ(e.result, ERR_OK);
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(name(i));
        EXPECT_EQ(text_of(e.files[name(i)]), shortcut_text(archive, entry_offset(i), entry_size(i), "emv", "E\n5\n3\n"));
        bytes back;
        // The window and tail from the text go back to ExtractShortcut, which must rebuild the
        // same bytes that plain extraction writes.
        ASSERT_EQ(arc->extract_shortcut(archive, (int)entry_offset(i), (int)entry_size(i), "E\n5\n3\n", host.cb(), &back),
                  ERR_OK);
        EXPECT_EQ(back, member(i));
    }
    // The files on disk are still shortcut texts; they decode here because the host's shortcut
    // reader follows them.
    host.cb()->flags = 0;
    for (size_t i = 0; i < 3; i++) expect_entry_picture(e.out_dir + name(i), i);
    // With flags back at 0, asking for one name writes that entry's G16 bytes and no other file.
    extraction one = extract_one(arc, archive, name(1));
    EXPECT_EQ(one.files, (std::map<std::string, bytes>{{name(1), member(1)}}));

    // Without the host's reader the stream reads the entry's stored bytes, which are no G16 file.
    host.cb()->shortcut_reader = nullptr;
    vmx::picture pic;
    EXPECT_EQ(reader->get_picture(e.out_dir + name(0), 0, host.cb(), &pic), ERR_NOT_SUPPORTED);
}

TEST_F(emv, an_archive_inside_a_larger_file_names_absolute_offsets) {
    bytes bigger = contents;
    bigger.insert(bigger.begin(), 100, 0xEE);
    const std::string path = dir.write("BIG.EMV", bigger);
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    // The 100 tells the plug-in where the archive starts; member names come from the file name,
    // which is why entry 1 is "BIG-00002.G16".
    extraction e = extract_all(arc, path, 100);
    ASSERT_EQ(e.result, ERR_OK);
    // Shortcuts name file offsets, so entry 1's window starts at 100 + entry_offset(1).
    EXPECT_EQ(text_of(e.files["BIG-00002.G16"]), shortcut_text(path, 100 + entry_offset(1), entry_size(1), "emv", "E\n5\n3\n"));
    host.cb()->flags = 0;
    expect_entry_picture(e.out_dir + "BIG-00002.G16", 1);
}

// Each malformed archive below must be refused both by IsSupported and by extraction, and
// extraction must leave no file behind.
TEST_F(emv, entry_walk_rules) {
    // These lambdas copy the good archive with one header field changed; the cases use offset 0
    // for the width, 2 for the height and 4 for the entry count.
    auto with_u16 = [&](size_t at, uint32_t v) {
        bytes b = contents;
        set_u16(b, at, v);
        return b;
    };
    auto with_u32 = [&](size_t at, uint32_t v) {
        bytes b = contents;
        set_u32(b, at, v);
        return b;
    };
    // These are entry 0's 30 pixel bytes plus one more, so the code unpacks to 31 bytes where 30
    // are expected; the 29-byte case below is one byte short.
    bytes more = word_bytes(pixels[0]);
    more.push_back(1);
    // Entry 1 claims a length that takes the walk back 4 bytes, where a third entry's length is entry 1's
    // unread field and ends the walk at the end of the archive: added in 32 bits, the walk would pass.
    bytes back = emv_archive(W, H, {codes[0]});
    set_u16(back, 4, 3);
    // With entry 1 at P: its length 0xFFFFFFF4 is -12 in 32 bits, so the next entry starts at P +
    // 8 - 12 = P - 4. That entry's length field sits at P and reads 20, so it ends at P - 4 + 8 +
    // 20 = P + 24, which is exactly entry 1's head plus the 16 bytes appended below.
    put_u32le(back, 20);
    put_u32le(back, 0xFFFFFFF4);
    back.insert(back.end(), 16, 0x41);
    // "longer" has one stray byte after the last entry, and "shorter" cuts the last entry's code
    // by one byte.
    bytes longer = contents, shorter = contents;
    longer.push_back(0);
    shorter.pop_back();
    struct walk_case {
        const char* name;
        bytes archive;
    };
    const walk_case cases[] = {
        {"entries end a byte before the end", longer},
        {"entries end a byte after the end", shorter},
        {"an entry makes a byte more", emv_archive(W, H, {codes[0], g24_lzss(more)})},
        {"an entry makes a byte less", emv_archive(W, H, {g24_lzss(bytes(29, 1))})},
        {"a code length of 0", emv_archive(W, H, {codes[0], {}})},
        {"a code length that wraps", back},
        {"a code length past the end", with_u32(entry_offset(2) + 4, 0x7FFFFFFF)},
        {"width 0", with_u16(0, 0)},
        {"height 0x8000", with_u16(2, 0x8000)},
        {"no entries", with_u16(4, 0)},
        {"an entry more than there are", with_u16(4, 4)},
        {"an entry fewer than there are", with_u16(4, 2)},
        {"a header of 26 bytes", bytes(contents.begin(), contents.begin() + 26)},
        {"a head cut short", bytes(contents.begin(), contents.begin() + 30)},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("BAD.EMV", c.archive);
        EXPECT_EQ(arc->is_supported(path, 0, host.cb()), ERR_NOT_SUPPORTED);
        extraction e = extract_all(arc, path);
        EXPECT_EQ(e.result, ERR_NOT_SUPPORTED);
        EXPECT_TRUE(e.files.empty());
    }
}

// Names match without regard to case by default. A name needs exactly five digits, a number from 1
// to the entry count, the .G16 extension and no directory part.
TEST_F(emv, finds_a_member_by_its_numbered_name) {
    struct {
        const char* asked;
        ERRCODE expected;
        int entry;
    } rows[] = {
        {"MOVIE-00001.G16", ERR_OK, 0},          {"movie-00002.g16", ERR_OK, 1},
        {"MOVIE-00003.g16", ERR_OK, 2},          {"MOVIE-00004.G16", ERR_NO_MEMBER, 0},
        {"MOVIE-00000.G16", ERR_NO_MEMBER, 0},   {"MOVIE-0001.G16", ERR_NO_MEMBER, 0},
        {"MOVIE-00001.BMP", ERR_NO_MEMBER, 0},   {"MOVIE-00001", ERR_NO_MEMBER, 0},
        {"dir/MOVIE-00001.G16", ERR_NO_MEMBER, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.asked);
        extraction e = extract_one(arc, archive, r.asked);
        EXPECT_EQ(e.result, r.expected);
        // A found member is written under the name as asked, so a lowercase request produces a
        // lowercase file name.
        if (r.expected == ERR_OK)
            EXPECT_EQ(e.files, (std::map<std::string, bytes>{{r.asked, member(r.entry)}}));
        else
            EXPECT_TRUE(e.files.empty());
    }
    // The |= keeps the other flags; from here on, both the stem and the extension must match in
    // case.
    host.cb()->flags |= CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(arc, archive, "movie-00002.G16").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(arc, archive, "MOVIE-00002.g16").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(arc, archive, "MOVIE-00002.G16").result, ERR_OK);
}

// The tail is "E", then width and height, each ended by a LF that the last byte of the tail closes; the
// window must hold an entry and lie in the file.
TEST_F(emv, extract_shortcut_accepts_only_its_own_tails_and_windows) {
    const int at = (int)entry_offset(1), size = (int)entry_size(1);
    struct tail_case {
        const char* name;
        std::string tail;
        int offset, size;
        ERRCODE expected;
        uint16_t width, height;
    };
    // Width and height must each be 1 to 32767 in plain decimal; 4294967297 is 2^32 + 1 and would
    // read as 1 if it wrapped. The window must be larger than the 8-byte head, so 9 bytes is the
    // smallest window that passes.
    const tail_case cases[] = {
        {"its own", "E\n5\n3\n", at, size, ERR_OK, 5, 3},
        {"another size", "E\n640\n480\n", at, size, ERR_OK, 640, 480},
        {"the largest", "E\n32767\n32767\n", at, size, ERR_OK, 32767, 32767},
        {"a byte after the last LF", "E\n640\n480\nX", at, size, ERR_BAD_SHORTCUT, 0, 0},
        {"no last LF", "E\n640\n480", at, size, ERR_BAD_SHORTCUT, 0, 0},
        {"one number", "E\n640\n", at, size, ERR_BAD_SHORTCUT, 0, 0},
        {"width 0", "E\n0\n480\n", at, size, ERR_BAD_SHORTCUT, 0, 0},
        {"height 32768", "E\n640\n32768\n", at, size, ERR_BAD_SHORTCUT, 0, 0},
        {"a number that wraps 32 bits", "E\n4294967297\n1\n", at, size, ERR_BAD_SHORTCUT, 0, 0},
        {"a sign", "E\n+5\n3\n", at, size, ERR_BAD_SHORTCUT, 0, 0},
        {"another letter", "A\n5\n3\n", at, size, ERR_BAD_SHORTCUT, 0, 0},
        {"too short", "E\n5\n", at, size, ERR_BAD_SHORTCUT, 0, 0},
        {"empty", "", at, size, ERR_BAD_SHORTCUT, 0, 0},
        {"a window of 8 bytes", "E\n5\n3\n", at, 8, ERR_BAD_SHORTCUT, 0, 0},
        {"a window of 0 bytes", "E\n5\n3\n", at, 0, ERR_BAD_SHORTCUT, 0, 0},
        {"a window of 9 bytes", "E\n5\n3\n", at, 9, ERR_OK, 5, 3},
        {"a window past the end", "E\n5\n3\n", (int)entry_offset(2), (int)entry_size(2) + 1, ERR_CORRUPT, 0, 0},
        {"a window after the end", "E\n5\n3\n", (int)contents.size(), 9, ERR_CORRUPT, 0, 0},
        {"a window of 2 GiB", "E\n5\n3\n", at, 0x7FFFFFFF, ERR_CORRUPT, 0, 0},
        {"a window of 4 GiB - 1", "E\n5\n3\n", at, -1, ERR_CORRUPT, 0, 0},
    };
    for (const tail_case& c : cases) {
        SCOPED_TRACE(c.name);
        bytes out;
        EXPECT_EQ(arc->extract_shortcut(archive, c.offset, c.size, c.tail, host.cb(), &out), c.expected);
        if (c.expected == ERR_OK) {
            // The output wraps the window's bytes after the 8-byte head with the tail's width and
            // height, not the archive's, so "another size" yields a 640-by-480 G16 around entry
            // 1's code.
            const bytes code(contents.begin() + c.offset + 8, contents.begin() + c.offset + c.size);
            EXPECT_EQ(out, g16_emvs(0, 0, c.width, c.height, code));
        }
    }
    bytes out;
    EXPECT_EQ(arc->extract_shortcut(dir.file("GONE.EMV"), at, size, "E\n5\n3\n", host.cb(), &out), ERR_OPEN);
}

TEST_F(emv, write_failures_and_cancels_keep_what_was_written) {
    const std::string out = new_out_dir();
    // A directory made where entry 2's file would go makes that write fail; extraction returns
    // ERR_WRITE, and entry 1's file, already written, stays.
    ASSERT_TRUE(mkdir_p(out + name(1)));
    EXPECT_EQ(arc->extract_files(archive, 0, out, host.cb()), ERR_WRITE);
    EXPECT_EQ(files_below(out), (std::map<std::string, bytes>{{name(0), member(0)}}));
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    // An output directory that does not exist gives ERR_WRITE in shortcut mode and for a single
    // member, while a missing archive gives ERR_OPEN.
    EXPECT_EQ(arc->extract_files(archive, 0, dir.file("missing") + "/", host.cb()), ERR_WRITE);
    host.cb()->flags = 0;
    EXPECT_EQ(arc->extract_one_file(archive, 0, dir.file("missing") + "/", name(0), host.cb()), ERR_WRITE);
    EXPECT_EQ(arc->extract_files(dir.file("absent.emv"), 0, new_out_dir(), host.cb()), ERR_OPEN);

    std::vector<int> reports;
    // A non-zero answer cancels. Reports of 0 and 100 let the work go on, so the first report in
    // between cancels, and only entry 1's file is left.
    host.progress_observer = [&](int done, int) {
        reports.push_back(done);
        return done > 0 && done < 100 ? 1 : 0;
    };
    extraction e = extract_all(arc, archive);
    EXPECT_EQ(e.result, ERR_CANCELLED);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{name(0), member(0)}}));
    // An observer that always answers 1 cancels a single-member extraction in both plain and
    // shortcut mode.
    host.progress_observer = [](int, int) { return 1; };
    EXPECT_EQ(extract_one(arc, archive, name(0)).result, ERR_CANCELLED);
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    EXPECT_EQ(extract_one(arc, archive, name(0)).result, ERR_CANCELLED);
}

}  // namespace
