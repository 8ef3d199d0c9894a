// The Leaf PAK3 archive through its built plug-in: nibble-swapped names, the member forms, the byte-code LZ
// and its faults, names chosen by content (LeafGRP2 and LeafSPR2 members handed to their readers, sounds cut
// to their RIFF length), shortcut tails, and a truncation and byte-flip sweep.
#include "archive_samples.h"
#include "archive_plugin_test.h"
#include "leaf_tiles_writer.h"
#include "leafpak_writer.h"

namespace {

// A 12 by 8 LeafGRP2 picture of 96 colours: pixel i takes red i % 32, green three times its row i
// / 12 and blue 31 - i % 32. For example, pixel 13 is rgb15(13, 3, 18).
bytes grp2_picture() {
    std::vector<uint16_t> colour;
    for (int i = 0; i < 12 * 8; i++) colour.push_back(rgb15(i % 32, (i / 12) * 3, 31 - i % 32));
    return make_leafgrp2(12, 8, colour, nullptr);
}

bytes spr2_sprites() {
    // Two LeafSPR2 sprites: a red 4 by 3 block at 0,0 and a green 3 by 2 block at -2,1. Each
    // colour vector holds width times height entries, 12 and 6.
    return make_leafspr2({0, 1}, {{0, 0, 4, 3, std::vector<uint16_t>(12, rgb15(31, 0, 0))},
                                  {-2, 1, 3, 2, std::vector<uint16_t>(6, rgb15(0, 31, 0))}});
}

// A sound whose RIFF length says 100 bytes, in a member of 150.
bytes long_wave() {
    bytes b = sample_wave();
    b.resize(150, 0x42);
    // The RIFF size field at offset 4 counts the bytes after the 8-byte header, so 92 there makes
    // the sound 100 bytes long. The 50 bytes of 0x42 after it are what the plug-in must cut away.
    set_u32(b, 4, 92);
    return b;
}

// Every test runs against the plug-in loaded as "leafpak3-arc". records() and written() pair one
// eight-record archive with the six files its extraction should make.
class leafpak3 : public archive_plugin_test {
protected:
    void SetUp() override {
        use_plugin("leafpak3-arc");
    }

    const bytes text = sample_text();
    const bytes picture = sample_bitmap_8bit();
    std::vector<leafpak3_record> records() const {
        // The records cover each path: plain text, a wrapped member, an empty record, two packed
        // members (PACKED.BMP with 2 bytes past its code, FACE with none), a wrapped sprite set, a
        // nameless record and a sound longer than its RIFF length.
        return {{"README.TXT", text},
                {"WRAPPED", leafpak3_wrapped(picture)},
                {"UNUSED", {}},
                {"PACKED.BMP", leafpak3_packed(leafpak3_code(picture), (uint32_t)picture.size(), 2)},
                {"FACE", leafpak3_packed(leafpak3_code(grp2_picture()), (uint32_t)grp2_picture().size())},
                {"WALK", leafpak3_wrapped(spr2_sprites())},
                {"", text},
                {"VOICE", long_wave()}};
    }
    std::map<std::string, bytes> written() const {
        const bytes wave = long_wave();
        // FACE and WALK gain the extension their content names, VOICE gains .WAV and keeps only
        // its first 100 bytes. UNUSED and the nameless record yield no file.
        return {{"README.TXT", text},     {"WRAPPED", picture},         {"PACKED.BMP", picture},
                {"FACE.LeafGRP2", grp2_picture()}, {"WALK.LeafSPR2", spr2_sprites()},
                {"VOICE.WAV", bytes(wave.begin(), wave.begin() + 100)}};
    }
};

TEST_F(leafpak3, writes_each_member_in_its_form_under_the_name_its_content_asks_for) {
    const std::string file = dir.write("DATA.PAK", leafpak3_archive(records()));
    EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
    const extraction e = extract_all(p, file);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, written());
    // Each expected name is also extracted alone, so single-member lookup must find members under
    // their content-derived names too.
    for (const auto& [name, data] : written()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(extract_one(p, file, name).files, (std::map<std::string, bytes>{{name, data}}));
    }
}

TEST_F(leafpak3, names_come_back_from_their_swapped_nibbles) {
    bytes archive = leafpak3_archive({{"XYZ", text}});
    // The name field starts 2 bytes into the first record, and these three bytes overwrite "XYZ".
    // Swapping nibbles turns 0x14 into 0x41 'A', 0xE4 into 0x4E 'N', and 0x44 stays 'D', so the
    // member must come back as "AND".
    const size_t field = leafpak3_record_at(0) + 2;
    archive[field] = 0x14;
    archive[field + 1] = 0xE4;
    archive[field + 2] = 0x44;
    EXPECT_EQ(extract_all(p, dir.write("N.PAK", archive)).files, (std::map<std::string, bytes>{{"AND", text}}));
}

// The form of a member follows from its size Z and the length L in its first 20 bytes.
TEST_F(leafpak3, member_forms) {
    const bytes code = leafpak3_code(text);
    // Each row pairs the bytes stored in the archive with what extraction must write; where both
    // columns match, the member is kept whole. L sits at offset 12, as the "L above Z" row shows
    // by writing Z + 1 there.
    struct row {
        const char* what;
        bytes member;
        bytes written;
    } rows[] = {
        {"19 bytes", bytes(text.begin(), text.begin() + 19), bytes(text.begin(), text.begin() + 19)},
        {"wrapped: Z = L + 20", leafpak3_wrapped(text), text},
        {"wrapped, nothing inside", leafpak3_wrapped({}), {}},
        {"packed: Z = L", leafpak3_packed(code, (uint32_t)text.size()), text},
        {"packed: Z = L + 3", leafpak3_packed(code, (uint32_t)text.size(), 3), text},
        {"Z = L + 4 is stored whole", leafpak3_packed(code, (uint32_t)text.size(), 4),
         leafpak3_packed(code, (uint32_t)text.size(), 4)},
        {"L above Z is stored whole", [&] { bytes m = leafpak3_packed(code, (uint32_t)text.size()); set_u32(m, 12, (uint32_t)m.size() + 1); return m; }(),
         [&] { bytes m = leafpak3_packed(code, (uint32_t)text.size()); set_u32(m, 12, (uint32_t)m.size() + 1); return m; }()},
        {"Z below 36 is stored whole", bytes(text.begin(), text.begin() + 35), bytes(text.begin(), text.begin() + 35)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::vector<leafpak3_record> recs = {{"M.DAT", r.member}};
        const std::string file = dir.write("FORM.PAK", leafpak3_archive(recs));
        EXPECT_EQ(extract_all(p, file).files, (std::map<std::string, bytes>{{"M.DAT", r.written}}));
        bytes out;
        // The shortcut names the member's offset and stored size with the tail "C\n". It must
        // rebuild exactly what extraction wrote, including for the members kept whole.
        EXPECT_EQ(shortcut(file, (uint32_t)leafpak3_member_at(recs, 0), (uint32_t)r.member.size(), "C\n", &out), ERR_OK);
        EXPECT_EQ(out, r.written);
    }
}

TEST_F(leafpak3, byte_codes_and_their_faults) {
    // The rows fit this reading of the code. 0x80 + n copies the n literals that follow. A lead
    // byte's low five bits plus 2 give a run length: 0xA1 repeats 'q' 3 times, 0xDF repeats 'r' 33
    // times, 0xFE gives 32 zeros. FF n gives n + 2 zeros. A lead byte below 0x80 copies (b0 >> 2)
    // + 2 bytes from ((b0 & 3) << 8 | b1) back: 0x0C 0x02 takes 5 bytes from 2 back, 0x05 0x02
    // takes 3 from 258 back.
    struct row {
        const char* what;
        bytes code;
        uint32_t unpacked;
        ERRCODE expected;
        bytes written;
    } rows[] = {
        {"a copy from distance 0 at the start", {0x00, 0x00}, 2, ERR_OK, {0, 0}},
        {"FF 00: two zeros", {0xFF, 0x00}, 2, ERR_OK, {0, 0}},
        {"FF FF: 257 zeros", {0xFF, 0xFF}, 257, ERR_OK, bytes(257, 0)},
        {"E0: two zeros and no extra byte", {0xE0, 0x81, 'x'}, 3, ERR_OK, {0, 0, 'x'}},
        {"FE: 32 zeros", {0xFE}, 32, ERR_OK, bytes(32, 0)},
        {"an empty literal run", {0x80, 0x82, 'a', 'b'}, 2, ERR_OK, {'a', 'b'}},
        {"a byte run", {0xA1, 'q', 0xDF, 'r'}, 36, ERR_OK, [] { bytes b(3, 'q'); b.insert(b.end(), 33, 'r'); return b; }()},
        {"an overlapping copy", {0x82, 'a', 'b', 0x0C, 0x02}, 7, ERR_OK, {'a', 'b', 'a', 'b', 'a', 'b', 'a'}},
        {"a copy from 258 back", {0x82, 'a', 'b', 0xFF, 0xFE, 0x05, 0x02}, 261, ERR_OK, [] {
             bytes b = {'a', 'b'};
             b.insert(b.end(), 256, 0);
             b.insert(b.end(), {'a', 'b', 0});
             return b;
         }()},
        {"a copy from before the start", {0x81, 'a', 0x00, 0x02}, 3, ERR_CORRUPT, {}},
        {"a copy without its distance", {0x81, 'a', 0x00}, 3, ERR_CORRUPT, {}},
        {"a literal run cut short", {0x83, 'a', 'b'}, 3, ERR_CORRUPT, {}},
        {"a byte run without its byte", {0xA0}, 2, ERR_CORRUPT, {}},
        {"FF without its byte", {0xFF}, 2, ERR_CORRUPT, {}},
        {"a run past the end", {0xE2}, 3, ERR_CORRUPT, {}},
        {"a copy past the end", {0x82, 'a', 'b', 0x0C, 0x02}, 6, ERR_CORRUPT, {}},
        {"fewer bytes than U", {0xE0}, 3, ERR_CORRUPT, {}},
        {"a code byte left over", {0xE0, 0xE0}, 2, ERR_CORRUPT, {}},
        {"more than the code can give", {0xE0}, 130, ERR_CORRUPT, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // A plain first member comes before the coded one, so a fault in Z.DAT must still leave
        // FIRST.TXT written.
        const std::vector<leafpak3_record> recs = {{"FIRST.TXT", text}, {"Z.DAT", leafpak3_packed(r.code, r.unpacked)}};
        const std::string file = dir.write("CODE.PAK", leafpak3_archive(recs));
        const extraction e = extract_all(p, file);
        EXPECT_EQ(e.result, r.expected);
        std::map<std::string, bytes> want = {{"FIRST.TXT", text}};
        // Only a code that decodes fully adds Z.DAT; a faulty one must leave no partial file
        // behind.
        if (r.expected == ERR_OK) want["Z.DAT"] = r.written;
        EXPECT_EQ(e.files, want);
        bytes out;
        // ExtractShortcut on the same window must give the same verdict as full extraction,
        // whether the code is good or faulty.
        EXPECT_EQ(shortcut(file, (uint32_t)leafpak3_member_at(recs, 1), (uint32_t)recs[1].stored.size(), "C\n", &out), r.expected);
        if (r.expected == ERR_OK) {
            EXPECT_EQ(out, r.written);
        }
    }
    // A packed form whose L is below 36 names no code.
    bytes short_l(36, 0);
    // With Z of 36 and L of 34 the member falls in the packed range Z = L + 2. It must therefore
    // be refused as corrupt rather than kept whole.
    set_u32(short_l, 12, 34);
    const std::vector<leafpak3_record> recs = {{"S.DAT", short_l}};
    const std::string file = dir.write("SHORT.PAK", leafpak3_archive(recs));
    EXPECT_EQ(extract_all(p, file).result, ERR_CORRUPT);
    bytes out;
    EXPECT_EQ(shortcut(file, (uint32_t)leafpak3_member_at(recs, 0), 36, "C\n", &out), ERR_CORRUPT);
}

TEST_F(leafpak3, directory_rules) {
    // named() rebuilds the standard archive with record i renamed; field() patches a 32-bit value
    // at offset `at` inside record i.
    const auto named = [&](size_t i, const std::string& name) {
        std::vector<leafpak3_record> r = records();
        r[i].name = name;
        return leafpak3_archive(r);
    };
    const auto field = [&](size_t i, size_t at, uint32_t value) {
        bytes b = leafpak3_archive(records());
        set_u32(b, leafpak3_record_at(i) + at, value);
        return b;
    };
    const bytes good = leafpak3_archive(records());
    // The data area is the file less a 32-byte header and 32 bytes per record. With eight records
    // that is the size minus 288. An offset equal to it points exactly at the end of the data.
    const size_t area = good.size() - (32 + 32 * records().size());
    // The 16-bit record count sits at header offset 28. In a record, the offset is at 16 and the
    // size at 24. Patched fields in the unused and nameless records must be ignored.
    expect_judged("RULES.PAK", {
        {"as built", good, ERR_OK},
        {"32 bytes", bytes(good.begin(), good.begin() + 32), ERR_NOT_SUPPORTED},
        {"no records", [&] { bytes b = good; set_u16(b, 28, 0); return b; }(), ERR_NOT_SUPPORTED},
        {"a directory past the end", [&] { bytes b = good; set_u16(b, 28, 0xFFFF); return b; }(), ERR_NOT_SUPPORTED},
        {"no record in use", leafpak3_archive({{"", text}, {"A", {}}}), ERR_OK},
        {"two dots", named(0, "READ.ME.TXT"), ERR_NOT_SUPPORTED},
        {"a control character", named(0, "READ\x02.TXT"), ERR_NOT_SUPPORTED},
        {"a drive", named(0, "C:README"), ERR_NOT_SUPPORTED},
        {"a directory", named(0, "A\\README"), ERR_NOT_SUPPORTED},
        {"no base", named(0, ".TXT"), ERR_NOT_SUPPORTED},
        {"an offset at the end", field(0, 16, (uint32_t)area), ERR_NOT_SUPPORTED},
        {"a member past the end", field(7, 24, (uint32_t)long_wave().size() + 1), ERR_NOT_SUPPORTED},
        {"a member through 4 GiB", field(7, 24, 0xFFFFFFFFu), ERR_NOT_SUPPORTED},
        {"an unused record's fields", field(2, 16, 0xFFFFFFFFu), ERR_OK},
        {"a nameless record's fields", field(6, 24, 0xFFFFFFFFu), ERR_OK},
    });
}

TEST_F(leafpak3, one_member_is_found_by_the_name_its_content_gives) {
    // FACE holds a LeafGRP2 picture, TEXTFACE a text: only the picture answers to ".LeafGRP2".
    const std::string file =
        dir.write("DATA.PAK", leafpak3_archive({{"TEXTFACE", text}, {"FACE", leafpak3_wrapped(grp2_picture())}}));
    // Matching ignores case by default, and the member is returned under the name that was asked
    // for.
    EXPECT_EQ(extract_one(p, file, "face.leafgrp2").files, (std::map<std::string, bytes>{{"face.leafgrp2", grp2_picture()}}));
    EXPECT_EQ(extract_one(p, file, "TEXTFACE.LeafGRP2").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(p, file, "TEXTFACE").result, ERR_OK);
    // FACE is listed only under its content-derived name, so the bare name finds nothing, while
    // the text member keeps its own name.
    EXPECT_EQ(extract_one(p, file, "FACE").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(p, file, "FACE.LeafSPR2").result, ERR_NO_MEMBER);
    // With CB_CASE_SENSITIVE set, neither case mix matches "FACE.LeafGRP2".
    host.cb()->flags = CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(p, file, "face.LeafGRP2").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(p, file, "FACE.leafgrp2").result, ERR_NO_MEMBER);
}

// Shortcuts: every one carries "C\n"; wrapped and packed members name their whole record, a stored sound its
// RIFF length. Each reads back through ExtractShortcut, and the pictures through their readers.
TEST_F(leafpak3, shortcuts_read_back_and_hand_the_pictures_to_their_readers) {
    const std::vector<leafpak3_record> recs = records();
    const std::string file = dir.write("DATA.PAK", leafpak3_archive(recs));
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    const extraction s = extract_all(p, file);
    ASSERT_EQ(s.result, ERR_OK);
    // Each file name is paired with its record index; records 2 and 6 make no file.
    const std::vector<std::pair<std::string, size_t>> names = {{"README.TXT", 0}, {"WRAPPED", 1}, {"PACKED.BMP", 3},
                                                               {"FACE.LeafGRP2", 4}, {"WALK.LeafSPR2", 5}, {"VOICE.WAV", 7}};
    EXPECT_EQ(s.files.size(), names.size());
    for (const auto& [name, i] : names) {
        SCOPED_TRACE(name);
        // The sound's shortcut covers its 100-byte RIFF length, not the 150 bytes stored.
        const uint32_t size = name == "VOICE.WAV" ? 100 : (uint32_t)recs[i].stored.size();
        EXPECT_EQ(text_of(s.files.at(name)), shortcut_text(file, leafpak3_member_at(recs, i), size, "leafpak3", "C\n"));
        bytes out;
        EXPECT_EQ(shortcut(file, (uint32_t)leafpak3_member_at(recs, i), size, "C\n", &out), ERR_OK);
        EXPECT_EQ(out, written().at(name));
    }
    // Clearing the flags makes the second extraction write real data, so both outputs can be fed
    // to the picture readers.
    host.cb()->flags = 0;
    const extraction d = extract_all(p, file);
    for (const char* reader : {"leafgrp2-multi", "leafspr2-multi"}) {
        if (!built_or_skipped(reader)) continue;
        SCOPED_TRACE(reader);
        vmx::plugin* r = plugin(reader);
        // reader[4] is 'g' in "leafgrp2-multi" and 's' in "leafspr2-multi", which picks the member
        // each reader gets.
        const std::string name = reader[4] == 'g' ? "FACE.LeafGRP2" : "WALK.LeafSPR2";
        std::vector<vmx::picture> from_data, from_shortcut, original;
        ASSERT_EQ(r->get_multi_picture(d.out_dir + name, 0, host.cb(), &from_data), ERR_OK);
        ASSERT_EQ(r->get_multi_picture(s.out_dir + name, 0, host.cb(), &from_shortcut), ERR_OK);
        ASSERT_EQ(r->get_multi_picture(dir.write("orig-" + name, written().at(name)), 0, host.cb(), &original), ERR_OK);
        ASSERT_EQ(from_data.size(), original.size());
        ASSERT_EQ(from_shortcut.size(), original.size());
        for (size_t k = 0; k < original.size(); k++) {
            expect_same_picture(from_data[k], original[k]);
            expect_same_picture(from_shortcut[k], original[k]);
        }
    }
}

TEST_F(leafpak3, extract_shortcut_takes_only_its_tail_and_windows_inside_the_archive) {
    const std::vector<leafpak3_record> recs = records();
    const bytes archive = leafpak3_archive(recs);
    const std::string file = dir.write("DATA.PAK", archive);
    // The window is record 3, PACKED.BMP, whose rebuilt bytes must equal the bitmap passed as the
    // expected output.
    const uint32_t at = (uint32_t)leafpak3_member_at(recs, 3), size = (uint32_t)recs[3].stored.size();
    expect_shortcuts(file, {
        {"its tail", at, size, "C\n", ERR_OK},
        {"three bytes", at, size, "C\n\n", ERR_BAD_SHORTCUT},
        {"another letter", at, size, "L\n", ERR_BAD_SHORTCUT},
        {"an empty tail", at, size, "", ERR_BAD_SHORTCUT},
        {"a window past the end", at, (uint32_t)(archive.size() - at + 1), "C\n", ERR_CORRUPT},
        {"a window beyond the file", (uint32_t)archive.size() + 1, 4, "C\n", ERR_CORRUPT},
    }, picture);
}

// 15 bytes of repeats and zeros, matching the unpacked size 15 given to member B.
bytes runs() {
    bytes b = text_bytes("xxxxxyyyyy");
    b.insert(b.end(), 4, 0);
    b.push_back('q');
    return b;
}

TEST_F(leafpak3, truncated_or_damaged_archives_give_a_result_and_never_more) {
    const bytes small_text = text_bytes("abcabcabc zero: ");
    const std::vector<leafpak3_record> small = {{"A.TXT", small_text},
                                                {"B", leafpak3_packed(leafpak3_code(runs()), 15)},
                                                {"C", leafpak3_wrapped(text_bytes("inner"))}};
    // The offset and size come from the intact archive. On cut copies the window can reach past
    // the end, where only ERR_CORRUPT may come back.
    const uint32_t at = (uint32_t)leafpak3_member_at(small, 1), size = (uint32_t)small[1].stored.size();
    sweep(p, leafpak3_archive(small), "CUT.PAK", {ERR_OK, ERR_NOT_SUPPORTED, ERR_CORRUPT}, 1,
          [&](const std::string& file) {
              bytes out;
              const ERRCODE r = shortcut(file, at, size, "C\n", &out);
              EXPECT_TRUE(r == ERR_OK || r == ERR_CORRUPT) << r;
          });
}

}  // namespace
