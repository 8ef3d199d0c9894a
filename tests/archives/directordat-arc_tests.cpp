// directordat-arc through the host: the bitmap members of movies, casts and projectors in both byte orders, the
// palette and CLUT rules, each written file byte for byte, the directory refusals, shortcuts whose binary tails
// rebuild the file they stand for, and damaged files.
#include <algorithm>

#include "archive_test_util.h"
#include "director_writer.h"
#include "vmx_tool.h"

namespace {

// Shorthand for the code given when a file is refused as not this format.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// Reads 4 bytes at at in either order, and b.at throws if they run past the buffer: 01 02 03 04
// gives 0x01020304 big-endian and 0x04030201 little-endian.
uint32_t u32_in(const bytes& b, size_t at, bool little_endian) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= (uint32_t)b.at(at + i) << (little_endian ? 8 * i : 24 - 8 * i);
    return v;
}
// Writes v in the order u32_in reads, so reading it back gives v.
void set_u32_in(bytes& b, size_t at, uint32_t v, bool little_endian) {
    for (int i = 0; i < 4; i++) b.at(at + i) = (uint8_t)(v >> (little_endian ? 8 * i : 24 - 8 * i));
}

// The writer puts the mmap at 28; its entries start 24 bytes into its data.
constexpr size_t MMAP_AT = 28, MMAP_N = MMAP_AT + 8 + 8, MMAP_ENTRY0 = MMAP_AT + 8 + 24;
// The mmap's entries are 20 bytes each from byte 60, so entry 3 starts at 120 and entry 8 at 220;
// MMAP_N, at 44, is its entry count.
size_t entry_at(uint32_t index) { return MMAP_ENTRY0 + 20 * (size_t)index; }
// The chunk's file position is the word 8 bytes into its entry; every call below leaves
// little_endian false, so it reads big-endian.
size_t chunk_at(const bytes& file, uint32_t index, bool little_endian = false) {
    return u32_in(file, entry_at(index) + 8, little_endian);
}

// Makes n bytes stepping by 7 from first and wrapping past 255, so members made with different
// first bytes hold different data.
bytes rows_of(uint8_t first, size_t n) {
    bytes b;
    for (size_t i = 0; i < n; i++) b.push_back((uint8_t)(first + 7 * i));
    return b;
}

// The rectangle comes as top, left, bottom, right. The BITD data is 6 + first % 5 bytes, so first
// 40 gives 6 bytes and first 7 gives 8.
director_member bitmap(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t depth, int16_t palette,
                       uint8_t first) {
    director_member m;
    m.top = top, m.left = left, m.bottom = bottom, m.right = right;
    m.depth = depth;
    m.palette = palette;
    m.bitd = rows_of(first, 6 + first % 5);
    return m;
}
director_member palette_member(const bytes& clut) {
    director_member m;
    m.type = director_member::kind::palette;
    m.clut = clut;
    return m;
}

// What one written member holds.
bytes chunk_file(const director_member& m, uint32_t depth, int32_t palette_id, const bytes& clut = {}) {
    // The written header takes the rectangle as left, top, right, bottom. Depth and palette are
    // what the plug-in is expected to write, which can differ from the member's own.
    return bitd_chunk_file({m.left, m.top, m.right, m.bottom, depth, palette_id}, m.bitd, clut);
}

// A small movie: slot 0 a palette member with a CLUT, slot 1 an 8-bit bitmap using it. Chunk indices: 3 KEY*,
// 4 CAS*, 5 and 6 the palette's CASt and CLUT, 7 and 8 the bitmap's CASt and BITD.
director_movie small_movie() {
    // The bitmap's palette 1 is the number of the first slot, the palette member, so its file
    // carries that CLUT.
    director_movie m;
    m.members = {palette_member(director_clut({0x102030, 0x405060})), bitmap(1, 2, 3, 5, 8, 1, 40)};
    return m;
}

// name("MOVIE", 1) gives "MOVIE-00001.BITD": the archive's base name and the written bitmap's
// number, counted from 1 in five digits.
std::string name(const std::string& base, int number) {
    char n[64];
    snprintf(n, sizeof(n), "%s-%05d.BITD", base.c_str(), number);
    return n;
}

class director_archives : public archive_test {
protected:
    // Both plug-ins must load; the picture reader decodes written members so that a file and its
    // shortcut are compared as pictures.
    void SetUp() override {
        arc = plugin("directordat-arc");
        reader = plugin("directordats-pic");
        ASSERT_TRUE(arc && reader);
    }

    // Uses EXPECT rather than ASSERT, so a failed decode is reported and an empty picture
    // returned.
    vmx::picture picture_of(const std::string& file) {
        vmx::picture pic;
        EXPECT_EQ(reader->get_picture(file, 0, host.cb(), &pic), ERR_OK) << file;
        return pic;
    }

    vmx::plugin* arc = nullptr;
    vmx::plugin* reader = nullptr;
};

TEST_F(director_archives, bitmap_members_are_numbered_in_cast_order_with_their_palettes_in_both_byte_orders) {
    const bytes clut = director_clut({0x112233, 0x445566, 0x778899});
    for (bool little_endian : {false, true}) {
        SCOPED_TRACE(little_endian ? "XFIR" : "RIFX");
        director_movie m;
        m.little_endian = little_endian;
        // Members 5 to 17: the Sord's lowest number is the first slot's.
        m.sord = {9, 5, 12};
        // The big-endian file stores Sord entries in 2 bytes and the little-endian one in 4, and
        // both are read.
        m.sord_width = little_endian ? 4 : 2;
        director_member thumbnail_first = bitmap(0, 0, 4, 4, 8, 0, 1);
        thumbnail_first.other_child_first = true;
        director_member other;
        other.type = director_member::kind::other;
        director_member long_layout = bitmap(-3, -300, 7, 10, 2, 40, 2);
        long_layout.layout = 0x00000001;
        long_layout.x = 4;
        director_member short_layout = bitmap(1, 1, 2, 2, 8, 5, 3);
        short_layout.layout = 0x00000001;
        short_layout.palette_field = false;
        director_member one_bit = bitmap(0, 0, 9, 16, 8, 5, 4);
        one_bit.layout = 0x00180000;
        director_member unknown = bitmap(0, 0, 9, 16, 8, 5, 5);
        unknown.layout = 0x12345678;
        m.members = {
            palette_member(clut),           // 5
            bitmap(10, 20, 30, 60, 8, 5, 6),  // 6: the palette member's CLUT
            bitmap(0, 0, 2, 3, 4, -3, 7),   // 7: a built-in palette, no CLUT
            palette_member({}),             // 8: a palette member without a CLUT
            bitmap(0, 0, 2, 3, 8, 8, 8),    // 9: so palette 0
            bitmap(0, 0, 2, 3, 16, 5, 9),   // 10: above 8 bits, never a CLUT
            thumbnail_first,                // 11: its first child is no BITD
            other,                          // 12: no children
            long_layout,                    // 13: palette 40 lies past the slots
            short_layout,                   // 14: depth 1, no palette
            one_bit,                        // 15: depth 1, no palette
            unknown,                        // 16: nothing read
            bitmap(0, 0, 1, 1, 8, 3, 10),   // 17: palette 3 lies below the first slot
        };
        // Nine of the thirteen members get a file, numbered in slot order. The two palette
        // members, the member of another kind and the one whose first child is no BITD get none,
        // and the unknown layout gets its BITD data with every header field zero. Palette 5, the
        // first slot, brings its CLUT. Palette 8, a palette member without a CLUT, becomes 0, as
        // do those of members above 8 bits or of depth 1. Palettes 40 and 3, outside the slots,
        // and the built-in -3 are kept without a CLUT.
        const std::vector<bytes> expected = {
            chunk_file(m.members[1], 8, 5, clut), chunk_file(m.members[2], 4, -3),
            chunk_file(m.members[4], 8, 0),       chunk_file(m.members[5], 16, 0),
            chunk_file(m.members[8], 2, 40),      chunk_file(m.members[9], 1, 0),
            chunk_file(m.members[10], 1, 0),      bitd_chunk_file({0, 0, 0, 0, 0, 0}, m.members[11].bitd, {}),
            chunk_file(m.members[12], 8, 3)};
        const std::string path = dir.write(little_endian ? "CAST.CXT" : "MOVIE.DIR", director_file(m));
        EXPECT_EQ(arc->is_supported(path, 0, host.cb()), ERR_OK);
        const extraction e = extract_all(arc, path);
        ASSERT_EQ(e.result, ERR_OK);
        ASSERT_EQ(e.files.size(), expected.size());
        for (size_t i = 0; i < expected.size(); i++)
            EXPECT_EQ(e.files.at(name(little_endian ? "CAST" : "MOVIE", (int)i + 1)), expected[i]) << i + 1;
    }
}

TEST_F(director_archives, a_projector_numbers_the_members_of_its_movies_in_order_and_passes_over_other_files) {
    for (bool little_endian : {false, true}) {
        SCOPED_TRACE(little_endian ? "XFIR" : "RIFX");
        director_movie first = small_movie(), palettes_only, last;
        first.little_endian = palettes_only.little_endian = last.little_endian = little_endian;
        first.members.push_back(bitmap(0, 0, 3, 3, 24, 0, 50));
        palettes_only.members = {palette_member(director_clut({0x010203}))};
        last.members = {bitmap(5, 5, 6, 9, 1, 0, 60)};
        last.form = "MC95";
        director_movie projector_in_projector = last;
        projector_in_projector.form = "APPL";
        // The projector holds four movies and one other file, and numbering runs across movies:
        // first's two bitmaps are 1 and 2 and last's is 3. The other file, the palette-only movie
        // and the one of form APPL add nothing.
        const bytes projector = director_projector_of(
            little_endian, {{true, first, {}},
                            {false, {}, text_bytes("MZ not a movie at all, but longer than a header")},
                            {true, palettes_only, {}},
                            {true, projector_in_projector, {}},
                            {true, last, {}}});
        const std::string path = dir.write("GAME.EXE", projector);
        EXPECT_EQ(arc->is_supported(path, 0, host.cb()), ERR_OK);
        const extraction e = extract_all(arc, path);
        ASSERT_EQ(e.result, ERR_OK);
        const std::map<std::string, bytes> expected = {
            {name("GAME", 1), chunk_file(first.members[1], 8, 1, first.members[0].clut)},
            {name("GAME", 2), chunk_file(first.members[2], 24, 0)},
            {name("GAME", 3), chunk_file(last.members[0], 1, 0)}};
        EXPECT_EQ(e.files, expected);
    }
}

TEST_F(director_archives, members_sharing_one_bitd_chunk_are_all_written) {
    director_movie m;
    director_member second = bitmap(0, 0, 7, 7, 4, 0, 0), third = bitmap(1, 1, 2, 2, 8, -1, 0);
    second.shared_bitd = third.shared_bitd = 0;
    m.members = {bitmap(0, 0, 2, 2, 8, 0, 30), second, third};
    // These copies come after m.members is filled, so they shape only the expected files. Both
    // sharing members are expected with member 0's BITD data under their own depth and palette,
    // while the copies in m.members keep their own data.
    second.bitd = third.bitd = m.members[0].bitd;
    const extraction e = extract_all(arc, dir.write("SHARE.DIR", director_file(m)));
    ASSERT_EQ(e.result, ERR_OK);
    const std::map<std::string, bytes> expected = {{name("SHARE", 1), chunk_file(m.members[0], 8, 0)},
                                                   {name("SHARE", 2), chunk_file(second, 4, 0)},
                                                   {name("SHARE", 3), chunk_file(third, 8, -1)}};
    EXPECT_EQ(e.files, expected);
}

TEST_F(director_archives, directories_that_break_a_rule_are_refused_with_the_code_of_their_chunk) {
    const bytes valid = director_file(small_movie());
    const size_t size = valid.size();
    // Words are written big-endian, the order chunk_at reads positions from this file in.
    auto patched = [&](size_t at, uint32_t v) {
        bytes b = valid;
        set_u32_in(b, at, v, false);
        return b;
    };
    auto tagged = [&](size_t at, const char* tag) {
        bytes b = valid;
        set_str(b, at, tag);
        return b;
    };
    // The bitmap's CASt gets the given layout, length and X field. With X at 10, layout 1 is
    // accepted at 10 + 37 bytes, ending before its depth, but is corrupt at 10 + 39, ending in its
    // palette, or at 10 + 21, short of its rectangle. Layout 001C0000 needs 34 bytes.
    auto cast_cut = [&](uint32_t layout, uint32_t length, uint16_t x) {
        director_movie m = small_movie();
        m.members[1].layout = layout;
        m.members[1].x = x;
        m.members[1].cast_length = length;
        return director_file(m);
    };
    auto with_sord = [&](uint16_t width, std::vector<uint16_t> numbers, bool short_sord) {
        director_movie m = small_movie();
        m.sord = numbers;
        m.sord_width = width;
        m.sord_short = short_sord;
        return director_file(m);
    };
    // A projector of one small movie whose word at MMAP_N is overwritten with n.
    auto bare_projector = [&](uint32_t n) {
        bytes b = director_projector_of(false, {{true, small_movie(), {}}});
        set_u32_in(b, MMAP_N, n, false);
        return b;
    };
    // BITD data starts 8 bytes after its chunk, so a length of size - bitd - 8 ends exactly at the
    // file's end and is accepted, while one byte more is corrupt.
    const size_t bitd = chunk_at(valid, 8), clut = chunk_at(valid, 6), cas = chunk_at(valid, 4),
                 keys = chunk_at(valid, 3), cast = chunk_at(valid, 7);
    struct row {
        const char* name;
        bytes file;
        ERRCODE expected;
    };
    // These cases refuse the file as not this format: a wrong form, a misplaced or mistagged mmap
    // or one of length 0, an mmap of three entries or whose fourth is not KEY*, a broken KEY*, or
    // 3-byte Sord entries. An mmap count of zero or past what the mmap holds is corrupt. A missing
    // CAS* or BITD entry, or a slot or first child past the mmap, gives ERR_NO_MEMBER. A chunk of
    // the wrong tag or running past the file is corrupt.
    const std::vector<row> rows = {
        {"the small movie", valid, ERR_OK},
        {"RIFF", tagged(0, "RIFF"), NO},
        {"form MV94", tagged(8, "MV94"), NO},
        {"no imap", tagged(12, "imaq"), NO},
        {"mmap placed past the end", patched(24, (uint32_t)size), NO},
        {"mmap placed in the last 7 bytes", patched(24, (uint32_t)size - 7), NO},
        {"mmap of another tag", tagged(MMAP_AT, "mmaq"), NO},
        {"mmap of length 0", patched(MMAP_AT + 4, 0), NO},
        {"mmap longer than the file", patched(MMAP_AT + 4, (uint32_t)size), NO},
        {"mmap without entries", patched(MMAP_N, 0), ERR_CORRUPT},
        {"mmap with more entries than it holds", patched(MMAP_N, 10), ERR_CORRUPT},
        {"mmap n near 2^32", patched(MMAP_N, 0xFFFFFFFF), ERR_CORRUPT},
        {"mmap of three entries", patched(MMAP_N, 3), NO},
        {"fourth entry not KEY*", tagged(entry_at(3), "KEY+"), NO},
        {"KEY* chunk of another tag", tagged(keys, "KEY+"), NO},
        {"KEY* without entries", patched(keys + 8 + 8, 0), NO},
        {"KEY* with more entries than it holds", patched(keys + 8 + 8, 5), NO},
        {"KEY* k near 2^32", patched(keys + 8 + 8, 0x80000000), NO},
        {"KEY* of 11 bytes", patched(keys + 4, 11), NO},
        {"no CAS* entry", tagged(entry_at(4), "CAS+"), ERR_NO_MEMBER},
        {"no BITD entry", tagged(entry_at(8), "BITE"), ERR_NO_MEMBER},
        {"KEY* names a CAS* child of another tag", patched(keys + 8 + 12, 5), ERR_CORRUPT},
        {"KEY* names a CAS* child past the mmap", patched(keys + 8 + 12, 99), ERR_CORRUPT},
        {"CAS* chunk of another tag", tagged(cas, "CAS+"), ERR_CORRUPT},
        {"CAS* of 6 bytes", patched(cas + 4, 6), ERR_CORRUPT},
        {"CAS* past the end", patched(cas + 4, (uint32_t)size), ERR_CORRUPT},
        {"the bitmap's slot names a chunk past the mmap", patched(cas + 8 + 4, 99), ERR_NO_MEMBER},
        {"the bitmap's CASt of another tag", tagged(cast, "CASu"), ERR_CORRUPT},
        {"the bitmap's CASt of length 0", patched(cast + 4, 0), ERR_CORRUPT},
        {"the bitmap's first child past the mmap", patched(keys + 8 + 12 + 12 * 2, 99), ERR_NO_MEMBER},
        {"layout 001C0000 without its palette", cast_cut(0x001C0000, 33, 0), ERR_CORRUPT},
        {"layout 001C0000 of 34 bytes", cast_cut(0x001C0000, 34, 0), ERR_OK},
        {"layout 1 ending in its palette", cast_cut(0x00000001, 10 + 39, 10), ERR_CORRUPT},
        {"layout 1 without its rectangle", cast_cut(0x00000001, 10 + 21, 10), ERR_CORRUPT},
        {"layout 1 ending before its depth", cast_cut(0x00000001, 10 + 37, 10), ERR_OK},
        {"layout 1 with X near 2^16", cast_cut(0x00000001, 40, 0xFFF0), ERR_CORRUPT},
        {"layout 00180000 without its rectangle", cast_cut(0x00180000, 17, 0), ERR_CORRUPT},
        {"a layout of 3 bytes", cast_cut(0x00180000, 3, 0), ERR_CORRUPT},
        {"BITD chunk of another tag", tagged(bitd, "BITE"), ERR_CORRUPT},
        {"BITD past the end", patched(bitd + 4, (uint32_t)(size - bitd - 7)), ERR_CORRUPT},
        {"BITD to the end", patched(bitd + 4, (uint32_t)(size - bitd - 8)), ERR_OK},
        {"BITD length near 2^32", patched(bitd + 4, 0xFFFFFFF8), ERR_CORRUPT},
        {"BITD placed past the end", patched(entry_at(8) + 8, (uint32_t)size - 4), ERR_CORRUPT},
        {"CLUT chunk of another tag", tagged(clut, "CLUU"), ERR_CORRUPT},
        {"CLUT length near 2^32", patched(clut + 4, 0xFFFFFFFF), ERR_CORRUPT},
        {"a Sord of 28 bytes", with_sord(2, {}, true), ERR_OK},
        {"a Sord of entries 4 bytes wide", with_sord(4, {1, 2}, false), ERR_OK},
        {"a Sord of entries 3 bytes wide", with_sord(3, {1, 2}, false), NO},
        {"a projector mmap of 3 entries", bare_projector(3), ERR_NO_MEMBER},
        {"a projector mmap without entries", bare_projector(0), NO},
        {"a projector mmap with more entries than it holds", bare_projector(5), NO},
    };
    // Both calls read the same file, rewritten for each row, and must give the row's code.
    for (const row& r : rows) {
        const std::string path = dir.write("ROW.DIR", r.file);
        EXPECT_EQ(arc->is_supported(path, 0, host.cb()), r.expected) << r.name;
        EXPECT_EQ(extract_all(arc, path).result, r.expected) << r.name << " (ExtractFiles)";
    }

    // A Sord chunk of another tag, and one whose length leaves no entry.
    bytes sord = with_sord(2, {1, 2}, false);
    // With a Sord, the mmap holds it at index 5; these two cases are checked through extraction
    // only.
    const size_t sord_at = chunk_at(sord, 5);
    set_str(sord, sord_at, "Sore");
    EXPECT_EQ(extract_all(arc, dir.write("SORD.DIR", sord)).result, NO);
    sord = with_sord(2, {1, 2}, false);
    set_u32_in(sord, sord_at + 4, 29, false);
    EXPECT_EQ(extract_all(arc, dir.write("SORD.DIR", sord)).result, NO);
}

TEST_F(director_archives, a_palette_slot_past_the_mmap_leaves_the_bitmap_without_a_clut) {
    director_movie m = small_movie();
    bytes file = director_file(m);
    // The first word of the CAS* data is slot 0's chunk index. Pointed past the mmap, the bitmap's
    // palette names nothing readable, so the bitmap is written with palette 0 and no CLUT and
    // extraction still succeeds.
    set_u32_in(file, chunk_at(file, 4) + 8, 99, false);  // slot 0: the palette member
    const extraction e = extract_all(arc, dir.write("MOVIE.DIR", file));
    ASSERT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files.at(name("MOVIE", 1)), chunk_file(m.members[1], 8, 0));
}

TEST_F(director_archives, members_are_found_again_by_name_under_both_case_rules) {
    const bytes file = director_file(small_movie());
    const std::string path = dir.write("MOVIE.DIR", file);
    const bytes expected = chunk_file(small_movie().members[1], 8, 1, small_movie().members[0].clut);
    EXPECT_EQ(extract_one(arc, path, "MOVIE-00001.BITD").files.at("MOVIE-00001.BITD"), expected);
    EXPECT_EQ(extract_one(arc, path, "movie-00001.bitd").result, ERR_OK);
    host.cb()->flags = CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(arc, path, "movie-00001.bitd").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(arc, path, "MOVIE-00001.BITD").result, ERR_OK);
    host.cb()->flags = 0;
    // Each name differs from the member's in its number, its extension or its base name, and none
    // is found.
    for (const char* wrong : {"MOVIE-00002.BITD", "MOVIE-00000.BITD", "MOVIE-00001.BMP", "MOVIE-00001", "SCENE-00001.BITD"})
        EXPECT_EQ(extract_one(arc, path, wrong).result, ERR_NO_MEMBER) << wrong;
}

TEST_F(director_archives, a_member_name_too_long_for_a_path_is_a_write_failure) {
    // The member's name alone is 240 + 11 = 251 characters; the test expects ERR_WRITE and no
    // written file.
    const std::string path = dir.write(std::string(240, 'M') + ".DIR", director_file(small_movie()));
    const extraction e = extract_all(arc, path);
    EXPECT_EQ(e.result, ERR_WRITE);
    EXPECT_TRUE(e.files.empty());
}

TEST_F(director_archives, shortcuts_carry_the_header_in_their_tail_and_rebuild_the_file_extraction_writes) {
    // The archive lies 777 bytes into its file; the rectangles hold NUL, CR and LF bytes, which the tail keeps.
    director_movie m = sample_director_movie(false);
    m.members[3].top = 0x0A0D;
    m.members[3].bottom = 0x0A0D + 5;
    m.members[4].left = 0x0D00;
    m.members[4].right = 0x0D00 + 13;
    const bytes movie = director_file(m);
    // All 777 bytes before the movie are 0x0A, and each call passes 777 as where the archive
    // starts.
    bytes file(777, 0x0A);
    file.insert(file.end(), movie.begin(), movie.end());
    const std::string path = dir.write("SCENE.DIR", file);
    const extraction data = extract_all(arc, path, 777);
    ASSERT_EQ(data.result, ERR_OK);
    // The flag turns extraction into writing shortcuts; one member's shortcut must match the one
    // the full run wrote.
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    const extraction shortcuts = extract_all(arc, path, 777);
    const extraction one = extract_one(arc, path, "SCENE-00003.BITD", 777);
    host.cb()->flags = 0;
    ASSERT_EQ(shortcuts.result, ERR_OK);
    ASSERT_EQ(shortcuts.files.size(), data.files.size());
    EXPECT_EQ(one.files.at("SCENE-00003.BITD"), shortcuts.files.at("SCENE-00003.BITD"));

    // The tail: "D\n" and the header with the data's window positions (BITD of the bitmap in slot s at index
    // 4 + 2s + 1 after the Sord at 5; the CLUT at 7).
    const bytes& first = data.files.at("SCENE-00003.BITD");
    const size_t bitd_chunk = chunk_at(movie, 5 + 2 * 3 + 1 + 1), clut_chunk = chunk_at(movie, 7);
    ASSERT_EQ(m.members[3].depth, 4);
    // The header holds slot 3's rectangle and depth, and each data position as its chunk's
    // position plus the 8-byte chunk header. It also holds the BITD and CLUT sizes, read from
    // bytes 12 and 20 of the extracted file.
    const bytes header = bitd_header_bytes({3, 0x0A0D, 16, 0x0A0D + 5, 4, 1}, (uint32_t)bitd_chunk + 8,
                                           u32_in(first, 12, true), (uint32_t)clut_chunk + 8, u32_in(first, 20, true));
    const std::string tail = "D\n" + text_of(header);
    EXPECT_EQ(text_of(shortcuts.files.at("SCENE-00003.BITD")), shortcut_text(path, 777, 0, "directordat", tail));

    for (const auto& [member, content] : data.files) {
        SCOPED_TRACE(member);
        const std::string text = text_of(shortcuts.files.at(member));
        // The tail is everything after "directordat\n", 12 characters. It must rebuild the
        // extracted bytes exactly, and both files must decode to the same picture.
        const std::string member_tail = text.substr(text.find("directordat\n") + 12);
        bytes rebuilt;
        EXPECT_EQ(arc->extract_shortcut(path, 777, 0, member_tail, host.cb(), &rebuilt), ERR_OK);
        EXPECT_EQ(rebuilt, content);
        expect_same_picture(picture_of(data.out_dir + member), picture_of(shortcuts.out_dir + member));
    }
#ifdef VMX_TOOL
    // And through the command line, as a user would: the same picture from the file and from its shortcut.
    std::vector<bytes> pngs;
    for (const std::string& from : {data.out_dir, shortcuts.out_dir}) {
        const std::string png = dir.file("bitd" + std::to_string(pngs.size()) + ".png");
        // The same member decoded from both output folders through the command-line tool must give
        // identical, non-empty PNG files.
        const tool_run r = run_with_plugins({"decode", from + "SCENE-00004.BITD", "-o", png}, dir.path());
        EXPECT_EQ(r.code, 0) << r.err;
        pngs.push_back(read_file(png));
    }
    EXPECT_FALSE(pngs[0].empty());
    EXPECT_EQ(pngs[0], pngs[1]);
#endif
}

TEST_F(director_archives, extract_shortcut_takes_only_its_own_tails_and_data_inside_the_archive) {
    const bytes movie = director_file(small_movie());
    const std::string path = dir.write("MOVIE.DIR", movie);
    // Both positions point past the chunk's 8-byte header at the data; small_movie's bitmap has 6
    // bytes of BITD data and its CLUT 12 bytes.
    const uint32_t bitd = (uint32_t)chunk_at(movie, 8) + 8, clut = (uint32_t)chunk_at(movie, 6) + 8;
    const bitd_fields f{2, 1, 5, 3, 8, 1};
    auto tail = [&](uint32_t bitd_offset, uint32_t bitd_size, uint32_t clut_offset, uint32_t clut_size) {
        return "D\n" + text_of(bitd_header_bytes(f, bitd_offset, bitd_size, clut_offset, clut_size));
    };
    const std::string good = tail(bitd, 6, clut, 12);
    const uint32_t size = (uint32_t)movie.size();
    struct row {
        const char* name;
        std::string file;
        int member_size;
        std::string tail;
        ERRCODE expected;
    };
    // A tail is "D\n" and a 48-byte header, 50 bytes exactly, and the member size must be 0. A
    // CLUT size needs a CLUT position, and BITD data ending at the file's end is accepted. One
    // more byte, a size wrapping 2^32, or even an empty CLUT placed past the end is corrupt.
    const std::vector<row> rows = {
        {"the member's tail", path, 0, good, ERR_OK},
        {"a size of 1", path, 1, good, ERR_BAD_SHORTCUT},
        {"a tail of 49 bytes", path, 0, good.substr(0, 49), ERR_BAD_SHORTCUT},
        {"a tail of 51 bytes", path, 0, good + "x", ERR_BAD_SHORTCUT},
        {"no tail", path, 0, "", ERR_BAD_SHORTCUT},
        {"a tail of another letter", path, 0, "A" + good.substr(1), ERR_BAD_SHORTCUT},
        {"a tail without its line end", path, 0, "D\r" + good.substr(2), ERR_BAD_SHORTCUT},
        {"a CLUT size without a CLUT", path, 0, tail(bitd, 6, 0, 12), ERR_BAD_SHORTCUT},
        {"no CLUT", path, 0, tail(bitd, 6, 0, 0), ERR_OK},
        {"BITD data to the end", path, 0, tail(bitd, size - bitd, 0, 0), ERR_OK},
        {"BITD data past the end", path, 0, tail(bitd, size - bitd + 1, 0, 0), ERR_CORRUPT},
        {"BITD data wrapping 2^32", path, 0, tail(bitd, 0xFFFFFFFF, 0, 0), ERR_CORRUPT},
        {"CLUT data past the end", path, 0, tail(bitd, 6, size - 2, 3), ERR_CORRUPT},
        {"CLUT placed past the end", path, 0, tail(bitd, 6, size + 1, 0), ERR_CORRUPT},
        {"no archive", dir.file("GONE.DIR"), 0, good, ERR_OPEN},
    };
    for (const row& r : rows) {
        bytes out;
        EXPECT_EQ(arc->extract_shortcut(r.file, 0, r.member_size, r.tail, host.cb(), &out), r.expected) << r.name;
    }
    bytes out;
    ASSERT_EQ(arc->extract_shortcut(path, 0, 0, good, host.cb(), &out), ERR_OK);
    // The good tail rebuilds the same bytes extraction writes for the bitmap.
    EXPECT_EQ(out, chunk_file(small_movie().members[1], 8, 1, small_movie().members[0].clut));
}

TEST_F(director_archives, damaged_movies_and_projectors_give_a_code_never_a_crash) {
    director_movie little = sample_director_movie(true);
    // Only the first four members of the little-endian sample are kept.
    little.members.resize(4);
    const std::vector<bytes> files = {director_file(small_movie()), director_file(little),
                                      director_projector_of(false, {{true, small_movie(), {}}})};
    // Damage may give any of these codes but no other and no crash, and the same list holds for
    // each of the three answers checked.
    const std::vector<ERRCODE> allowed = {ERR_OK, NO, ERR_CORRUPT, ERR_NO_MEMBER, ERR_NO_MEMORY};
    for (const bytes& valid : files) {
        archive_damage how;
        how.cut_step = 3;
        how.flip_step = 2;
        expect_damage_answers(arc, valid, ".DIR", how, {allowed, allowed, allowed});
    }
}

}  // namespace
