// The size-table LZSS archive through its built plug-in: member wrappers and the names chosen by content,
// numbered names parsed back by ExtractOneFile, shortcut texts with their tails, ExtractShortcut's tail
// rules and size bound, members holding shortcut texts, and a truncation and byte-flip sweep.
#include <algorithm>
#include <cstring>

#include "archive_samples.h"
#include "archive_test_util.h"
#include "gencszpak_writer.h"
#include "lzss_writer.h"

namespace {

// NO stands for ERR_NOT_SUPPORTED, the result the plug-in gives for bytes it refuses as not its
// format, so the table rows below stay on one line each.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// Adds one newline only when the sample has an even length, so the result always has an odd
// length: a 40-byte sample becomes 41 bytes, and a 41-byte one is returned as it is.
bytes odd_text() {
    bytes t = sample_text();
    if (t.size() % 2 == 0) t.push_back('\n');
    return t;
}

// One archive holding every kind of member, with an empty slot among them.
struct mixed_archive {
    // Holds empty slots too, so its indices do not line up with the vectors below, which get one
    // entry per non-empty slot only.
    std::vector<bytes> slots;      // the stored members, as written
    std::vector<bytes> contents;   // what each non-empty slot unpacks to
    std::vector<std::string> names;  // its numbered name, from the archive name BOX.DAT
    std::vector<std::string> tails;  // its shortcut tail
    std::vector<uint32_t> offsets;   // its absolute offset
    std::vector<uint32_t> stored;    // its stored size
    bytes archive;

    // The member number is the count of non-empty members after this push, so the first is
    // BOX-00001 and empty slots never take a number. Stored members get an empty tail. Packed ones
    // get their letter, an LF, the unpacked size in decimal and an LF, so a 1078-byte type_a
    // member gets "A\n1078\n". The letter is looked up by the kind's integer value.
    void add(gencszpak_kind kind, const bytes& data, const std::string& extension) {
        static const char letters[] = {0, 'A', 'B', 'C'};
        slots.push_back(gencszpak_member(kind, data));
        contents.push_back(data);
        char name[32];
        snprintf(name, sizeof(name), "BOX-%05u%s", (unsigned)contents.size(), extension.c_str());
        names.push_back(name);
        tails.push_back(kind == gencszpak_kind::stored
                            ? ""
                            : std::string(1, letters[(int)kind]) + "\n" + std::to_string(data.size()) + "\n");
    }
    // Touches only slots, so an empty slot has no content, name, tail, offset or size, and
    // numbering runs on past it.
    void add_empty() { slots.push_back({}); }
    // Must run after the last add, since the offsets depend on the slot count. Data begins after a
    // 4-byte count and one 4-byte size per slot: with ten slots the first member sits at 4 + 40 =
    // 44. Empty slots add nothing to the running offset and record no entry.
    void finish() {
        archive = gencszpak_archive(slots);
        uint32_t at = 4 + 4 * (uint32_t)slots.size();
        for (const bytes& s : slots) {
            if (!s.empty()) {
                offsets.push_back(at);
                stored.push_back((uint32_t)s.size());
            }
            at += (uint32_t)s.size();
        }
    }
};

// Ten slots, two of them empty, give eight members named BOX-00001 to BOX-00008. Because of the
// empty slot, the type_b text is BOX-00002 and the sound is BOX-00003.WAV. The two texts get no
// extension, while a packed 24-bit bitmap still gets ".BMP".
mixed_archive make_mixed() {
    mixed_archive m;
    m.add(gencszpak_kind::type_a, sample_bitmap_8bit(), ".BMP");
    m.add_empty();
    m.add(gencszpak_kind::type_b, odd_text(), "");
    m.add(gencszpak_kind::type_c, sample_wave(), ".WAV");
    m.add_empty();
    m.add(gencszpak_kind::stored, text_bytes("a stored text member"), "");
    m.add(gencszpak_kind::stored, sample_bitmap_24bit(), ".BMP");
    m.add(gencszpak_kind::type_a, sample_wave(), ".WAV");
    m.add(gencszpak_kind::type_c, sample_bitmap_24bit(), ".BMP");
    m.add(gencszpak_kind::type_b, sample_bitmap_24bit(), ".BMP");
    m.finish();
    return m;
}

class gencszpak : public archive_test {
protected:
    void SetUp() override {
        p = plugin("gencszpak-arc");
        ASSERT_TRUE(p);
        // The archive file's stem, BOX, is the prefix of every member name.
        archive = dir.write("BOX.DAT", mixed.archive);
    }
    // Passes the offset and size to the plug-in as int, together with the host record, and lets
    // the plug-in fill out.
    ERRCODE shortcut(const std::string& file, uint32_t offset, uint32_t size, const std::string& tail,
                     bytes* out) {
        return p->extract_shortcut(file, (int)offset, (int)size, tail, host.cb(), out);
    }
    vmx::plugin* p = nullptr;
    mixed_archive mixed = make_mixed();
    std::string archive;
};

TEST_F(gencszpak, writes_each_member_unpacked_under_a_number_and_the_extension_of_its_content) {
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    // A null host record must be accepted as well.
    EXPECT_EQ(p->is_supported(archive, 0, nullptr), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want;
    // Only named members are expected, so the two empty slots write no file.
    for (size_t i = 0; i < mixed.names.size(); i++) want[mixed.names[i]] = mixed.contents[i];
    EXPECT_EQ(e.files, want);
}

TEST_F(gencszpak, shortcuts_of_packed_members_carry_the_wrapper_letter_and_the_unpacked_size) {
    // In shortcut mode each written file holds the text shortcut_text builds from the archive, the
    // member's offset and stored size, the plug-in name and its tail, not the member's content.
    host.cb()->flags |= CB_WRITE_SHORTCUTS;
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want;
    for (size_t i = 0; i < mixed.names.size(); i++)
        want[mixed.names[i]] =
            text_bytes(shortcut_text(archive, mixed.offsets[i], mixed.stored[i], "gencszpak", mixed.tails[i]));
    EXPECT_EQ(e.files, want);
    // Spells out the first tail by hand, so the letter and size format is checked without relying
    // on add.
    EXPECT_EQ(mixed.tails[0], "A\n" + std::to_string(sample_bitmap_8bit().size()) + "\n");

    // Every tail decodes back to the member's content through ExtractShortcut.
    for (size_t i = 0; i < mixed.names.size(); i++) {
        // Stored members carry no tail, so there is nothing to read back for them.
        if (mixed.tails[i].empty()) continue;
        SCOPED_TRACE(mixed.names[i]);
        bytes out;
        EXPECT_EQ(shortcut(archive, mixed.offsets[i], mixed.stored[i], mixed.tails[i], &out), ERR_OK);
        EXPECT_EQ(out, mixed.contents[i]);
    }
}

TEST_F(gencszpak, an_archive_inside_a_larger_file_names_absolute_offsets) {
    // 777 filler bytes of 0x11 come before the archive, so every position the plug-in reports must
    // include that start.
    bytes data(777 + mixed.archive.size(), 0x11);
    std::copy(mixed.archive.begin(), mixed.archive.end(), data.begin() + 777);
    const std::string file = dir.write("EMBED.BIN", data);
    EXPECT_EQ(p->is_supported(file, 777, host.cb()), ERR_OK);
    // The name prefix follows the file holding the archive, here EMBED.BIN, not the archive's own
    // position.
    extraction e = extract_one(p, file, "EMBED-00001.BMP", 777);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files["EMBED-00001.BMP"], mixed.contents[0]);

    host.cb()->flags |= CB_WRITE_SHORTCUTS;
    e = extract_one(p, file, "EMBED-00001.BMP", 777);
    EXPECT_EQ(text_of(e.files["EMBED-00001.BMP"]),
              shortcut_text(file, 777 + mixed.offsets[0], mixed.stored[0], "gencszpak", mixed.tails[0]));
    bytes out;
    EXPECT_EQ(shortcut(file, 777 + mixed.offsets[0], mixed.stored[0], mixed.tails[0], &out), ERR_OK);
    EXPECT_EQ(out, mixed.contents[0]);
}

// A name is found only if it has the archive's stem, a dash, exactly five digits from 1 to the
// member count, and the extension of that member's content. No directory or drive part is allowed,
// and the match ignores case unless the host asks otherwise.
TEST_F(gencszpak, finds_a_numbered_member_only_by_its_whole_name) {
    struct {
        const char* asked;
        ERRCODE expected;
        int member;  // index into the mixed archive's members on ERR_OK
    } rows[] = {
        {"BOX-00001.BMP", ERR_OK, 0},
        {"box-00001.bmp", ERR_OK, 0},
        {"BOX-00002", ERR_OK, 1},
        {"BOX-00003.WAV", ERR_OK, 2},  // the empty slots do not count
        {"BOX-00008.BMP", ERR_OK, 7},
        {"BOX-00009.BMP", ERR_NO_MEMBER, 0},
        {"BOX-00002.TXT", ERR_NO_MEMBER, 0},
        {"BOX-00001", ERR_NO_MEMBER, 0},
        {"BOX-00001.WAV", ERR_NO_MEMBER, 0},
        {"BOX-00010", ERR_NO_MEMBER, 0},
        {"BOX-00000.BMP", ERR_NO_MEMBER, 0},
        {"BOX-0001.BMP", ERR_NO_MEMBER, 0},
        {"BOX-000001.BMP", ERR_NO_MEMBER, 0},
        {"BOX-0000A.BMP", ERR_NO_MEMBER, 0},
        {"BOX_00001.BMP", ERR_NO_MEMBER, 0},
        {"BOXX-00001.BMP", ERR_NO_MEMBER, 0},
        {"X\\BOX-00001.BMP", ERR_NO_MEMBER, 0},
        {"X/BOX-00001.BMP", ERR_NO_MEMBER, 0},
        {"C:BOX-00001.BMP", ERR_NO_MEMBER, 0},
        {"", ERR_NO_MEMBER, 0},
        {".BMP", ERR_NO_MEMBER, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.asked);
        extraction e = extract_one(p, archive, r.asked);
        EXPECT_EQ(e.result, r.expected);
        if (r.expected == ERR_OK) {
            // The one file written carries the name as it was asked, so "box-00001.bmp" is written
            // in lower case.
            EXPECT_EQ(e.files, (std::map<std::string, bytes>{{r.asked, mixed.contents[r.member]}}));
        } else {
            EXPECT_TRUE(e.files.empty());
        }
    }

    // With CB_CASE_SENSITIVE the lower-case spellings that matched above no longer do, and only
    // the exact spelling is found.
    host.cb()->flags |= CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(p, archive, "box-00001.BMP").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(p, archive, "BOX-00001.bmp").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(p, archive, "BOX-00001.BMP").result, ERR_OK);
}

TEST_F(gencszpak, directory_rules) {
    // good holds two three-byte stored members around an empty slot. Each row below changes one
    // field of it or builds a new byte string.
    const bytes a = gencszpak_member(gencszpak_kind::stored, text_bytes("abc"));
    const bytes good = gencszpak_archive({a, {}, a});
    struct {
        const char* what;
        bytes archive;
        ERRCODE expected;
    } rows[] = {
        {"two members and an empty slot", good, ERR_OK},
        {"the smallest archive", gencszpak_archive({{'x'}}), ERR_OK},
        {"four bytes", bytes{1, 0, 0, 0}, NO},
        {"slot count 0", [&] { bytes b = good; set_u32(b, 0, 0); return b; }(), NO},
        {"a size table reaching the end", [&] { bytes b = good; set_u32(b, 0, 4); return b; }(), NO},
        {"a size table overflowing 32 bits", [&] { bytes b = good; set_u32(b, 0, 0x40000000); return b; }(), NO},
        {"a size past the data", [&] { bytes b = good; set_u32(b, 4, 7); return b; }(), NO},
        {"a huge size", [&] { bytes b = good; set_u32(b, 12, 0xFFFFFFFF); return b; }(), NO},
        {"sizes one short of the data", [&] { bytes b = good; b.push_back(0); return b; }(), NO},
        {"sizes one over the data", [&] { bytes b = good; b.pop_back(); return b; }(), NO},
        {"only empty slots", [&] { bytes b; put_u32le(b, 2); put_u32le(b, 0); put_u32le(b, 0); put_u8(b, 1); return b; }(), NO},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = dir.write("RULES.DAT", r.archive);
        EXPECT_EQ(p->is_supported(file, 0, host.cb()), r.expected);
        extraction e = extract_all(p, file);
        EXPECT_EQ(e.result, r.expected);
        if (r.expected != ERR_OK) {
            EXPECT_TRUE(e.files.empty());
        }
        // Asking for one member must give the same verdict as is_supported and extract_all.
        EXPECT_EQ(extract_one(p, file, "RULES-00001").result, r.expected);
    }
}

// A size table with more slots than any block of entries could hold: the table is judged before the entries are
// allocated, so a file that is no archive is refused as such, and one with few members among the slots is read.
TEST_F(gencszpak, size_tables_larger_than_any_block_are_judged_by_their_sizes) {
    // data_start is 4 + 4 × 0x04000000 = 268435460 bytes, so the file is built by sparse_file from
    // its listed pieces, not by writing it in full.
    const uint32_t slots = 0x04000000;  // with 32 bytes of entry each, past the largest block there is
    const uint64_t data_start = 4 + 4ull * slots;
    const bytes member = text_bytes("ten bytes!");
    bytes count, first_size, huge_size;
    put_u32le(count, slots);
    put_u32le(first_size, (uint32_t)member.size());
    put_u32le(huge_size, 0xFFFFFFFF);
    struct {
        const char* what;
        uint64_t size;
        std::vector<std::pair<uint64_t, bytes>> pieces;
        ERRCODE expected;
        std::map<std::string, bytes> files;
    } rows[] = {
        {"a first size past the data", data_start + 100, {{0, count}, {4, huge_size}}, NO, {}},
        {"one member among empty slots", data_start + member.size(), {{0, count}, {4, first_size}, {data_start, member}},
         ERR_OK, {{"BIG-00001", member}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = sparse_file(dir, "BIG.DAT", r.size, r.pieces);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(p->is_supported(file, 0, host.cb()), r.expected);
        extraction e = extract_all(p, file);
        EXPECT_EQ(e.result, r.expected);
        EXPECT_EQ(e.files, r.files);
        // Removes the large file after each row, so the next row is written afresh.
        unlink(file.c_str());
    }
}

// How a member's wrapper is recognised, shown by what is written and by the tail of its shortcut.
TEST_F(gencszpak, wrappers_are_recognised_in_order_and_anything_else_is_stored) {
    const bytes picture = sample_bitmap_8bit();
    const bytes wave = sample_wave();
    // The generic test packer refers to never-written ring positions for runs of zeros: implausible data.
    lzss_writer_params loose;
    loose.invert_flags = true;
    bytes implausible_b;
    // A 16-bit 1 and the 32-bit unpacked size come before the loosely packed bytes. The next
    // string has the 16-bit 1 only.
    put_u16le(implausible_b, 1);
    put_u32le(implausible_b, (uint32_t)picture.size());
    const bytes loose_packed = lzss_pack(picture, loose);
    implausible_b.insert(implausible_b.end(), loose_packed.begin(), loose_packed.end());
    bytes implausible_a;
    put_u16le(implausible_a, 1);
    implausible_a.insert(implausible_a.end(), loose_packed.begin(), loose_packed.end());

    // "payload" is 7 bytes, so the field set to 8 claims one byte more than the member holds.
    bytes wrong_c = gencszpak_member(gencszpak_kind::type_c, text_bytes("payload"));
    set_u32(wrong_c, 2, 8);  // d + 6 is not the stored size
    bytes b_with_other_size = gencszpak_member(gencszpak_kind::type_b, odd_text());
    // The size field now asks for two bytes more than the packed data unpacks to.
    set_u32(b_with_other_size, 2, (uint32_t)odd_text().size() + 2);

    struct {
        const char* what;
        bytes member;
        std::string name;
        bytes content;
        std::string tail;
    } rows[] = {
        {"type A", gencszpak_member(gencszpak_kind::type_a, picture), "W-00001.BMP", picture,
         "A\n" + std::to_string(picture.size()) + "\n"},
        {"type B", gencszpak_member(gencszpak_kind::type_b, odd_text()), "W-00001", odd_text(),
         "B\n" + std::to_string(odd_text().size()) + "\n"},
        {"type B of 100 bytes", gencszpak_member(gencszpak_kind::type_b, bytes(100, 'q')), "W-00001", bytes(100, 'q'),
         "B\n100\n"},
        {"type C", gencszpak_member(gencszpak_kind::type_c, text_bytes("payload")), "W-00001", text_bytes("payload"),
         "C\n7\n"},
        {"type C of no bytes", gencszpak_member(gencszpak_kind::type_c, {}), "W-00001", {}, "C\n0\n"},
        {"implausible LZSS after a size", implausible_b, "W-00001", implausible_b, ""},
        {"implausible LZSS", implausible_a, "W-00001", implausible_a, ""},
        {"a type C size that does not fit", wrong_c, "W-00001", wrong_c, ""},
        {"a type B size the data does not give", b_with_other_size, "W-00001", b_with_other_size, ""},
        {"a stored bitmap", picture, "W-00001.BMP", picture, ""},
        {"a stored bitmap without its magic", [&] { bytes b = picture; b[0] = 'X'; return b; }(), "W-00001.BMP",
         [&] { bytes b = picture; b[0] = 'X'; return b; }(), ""},
        {"a stored sound", wave, "W-00001.WAV", wave, ""},
        {"a 16-byte RIFF header only", bytes(wave.begin(), wave.begin() + 16), "W-00001",
         bytes(wave.begin(), wave.begin() + 16), ""},
        {"a RIFF file of another kind", [&] { bytes b = wave; set_str(b, 8, "AVI "); return b; }(), "W-00001",
         [&] { bytes b = wave; set_str(b, 8, "AVI "); return b; }(), ""},
        {"one byte", {0x01}, "W-00001", {0x01}, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = dir.write("W.DAT", gencszpak_archive({r.member}));
        // Reset on every row, because the end of the previous row left the shortcut flag set.
        host.cb()->flags = 0;
        extraction e = extract_all(p, file);
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{r.name, r.content}}));
        host.cb()->flags = CB_WRITE_SHORTCUTS;
        e = extract_all(p, file);
        // A one-slot archive's member always starts at 8, after the 4-byte count and one 4-byte
        // size.
        EXPECT_EQ(text_of(e.files[r.name]), shortcut_text(file, 8, r.member.size(), "gencszpak", r.tail));
    }
}

// A member's bytes are data: a shortcut text stored or packed in an archive names no other file's content.
TEST_F(gencszpak, a_shortcut_text_inside_a_member_is_never_followed) {
    const bytes picture = sample_bitmap_8bit();
    const std::string elsewhere = dir.write("secret.bmp", picture);
    // The same shortcut text, naming secret.bmp, is stored plainly and inside two packed wrappers.
    // Each must come out as the text itself.
    const bytes text = text_bytes(shortcut_text(elsewhere, 0, picture.size(), "x"));
    const std::string file = dir.write("LINKS.DAT", gencszpak_archive({gencszpak_member(gencszpak_kind::stored, text),
                                                                       gencszpak_member(gencszpak_kind::type_a, text),
                                                                       gencszpak_member(gencszpak_kind::type_c, text)}));
    extraction e = extract_all(p, file);
    EXPECT_EQ(e.result, ERR_OK);
    // The packed text is not a bitmap, so the member gets no extension, and the ".BMP" name below
    // is not found.
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"LINKS-00001", text}, {"LINKS-00002", text}, {"LINKS-00003", text}}));
    EXPECT_EQ(extract_one(p, file, "LINKS-00002.BMP").result, ERR_NO_MEMBER);

    // ExtractShortcut reads the member window as it is, too. Here the window holds a shortcut text, exactly as
    // long as the packed member it names, so that following it would unpack that member in its place.
    bytes data;
    // 200 bytes in a repeating pattern, packed as type A into a one-member archive at offset 8.
    for (int i = 0; i < 200; i++) data.push_back((uint8_t)(i * 7 % 251));
    const bytes target = gencszpak_member(gencszpak_kind::type_a, data);
    const std::string target_file = dir.write("TARGET.DAT", gencszpak_archive({target}));
    // A first text with an empty tail measures the length. The tail is then padded with 't' so the
    // shortcut text is exactly as long as the packed member, and only its content differs.
    std::string link = shortcut_text(target_file, 8, target.size(), "");
    ASSERT_LT(link.size(), target.size());
    link = shortcut_text(target_file, 8, target.size(), std::string(target.size() - link.size(), 't'));
    ASSERT_EQ(link.size(), target.size());
    const std::string linked = dir.write("LINKED.DAT", text_bytes(link));
    bytes out;
    // The real member decodes under the same tail and size.
    EXPECT_EQ(shortcut(target_file, 8, (uint32_t)target.size(), "A\n200\n", &out), ERR_OK);
    EXPECT_EQ(out, data);
    // The same window size and tail over the shortcut text must be refused, not answered with the
    // target's 200 bytes.
    EXPECT_EQ(shortcut(linked, 0, (uint32_t)link.size(), "A\n200\n", &out), NO);
}

TEST_F(gencszpak, extract_shortcut_accepts_only_its_own_tails_and_sizes_the_member_can_give) {
    // Indices 0, 1 and 2 of the mixed archive are its type A bitmap, its type B text and its type
    // C sound.
    const uint32_t a_off = mixed.offsets[0], a_size = mixed.stored[0];
    const uint32_t b_off = mixed.offsets[1], b_size = mixed.stored[1];
    const uint32_t c_off = mixed.offsets[2], c_size = mixed.stored[2];
    const bytes& a = mixed.contents[0];
    const bytes& b = mixed.contents[1];
    const bytes& c = mixed.contents[2];
    const std::string an = std::to_string(a.size()), bn = std::to_string(b.size()), cn = std::to_string(c.size());
    const std::string missing = dir.file("missing.dat");
    struct {
        const char* what;
        std::string file;
        uint32_t offset, size;
        std::string tail;
        ERRCODE expected;
        bytes data;
    } rows[] = {
        {"type A", archive, a_off, a_size, "A\n" + an + "\n", ERR_OK, a},
        {"type A without the final LF", archive, a_off, a_size, "A\n" + an, ERR_OK, a},
        {"type B", archive, b_off, b_size, "B\n" + bn + "\n", ERR_OK, b},
        {"type B without the final LF", archive, b_off, b_size, "B\n" + bn, ERR_OK, b},
        {"type C", archive, c_off, c_size, "C\n" + cn + "\n", ERR_OK, c},
        {"type C, asking for less", archive, c_off, c_size, "C\n10\n", ERR_OK, bytes(c.begin(), c.begin() + 10)},
        {"value 0", archive, a_off, a_size, "A\n0\n", ERR_BAD_SHORTCUT, {}},
        {"letter D", archive, a_off, a_size, "D\n" + an + "\n", ERR_BAD_SHORTCUT, {}},
        {"a lower-case letter", archive, a_off, a_size, "a\n" + an + "\n", ERR_BAD_SHORTCUT, {}},
        {"no LF after the letter", archive, a_off, a_size, "A" + an + "\n", ERR_BAD_SHORTCUT, {}},
        {"three bytes", archive, a_off, a_size, "A\n7", ERR_BAD_SHORTCUT, {}},
        {"empty", archive, a_off, a_size, "", ERR_BAD_SHORTCUT, {}},
        {"a letter in the digits", archive, a_off, a_size, "A\n1x2\n", ERR_BAD_SHORTCUT, {}},
        {"a minus sign", archive, a_off, a_size, "A\n-5\n", ERR_BAD_SHORTCUT, {}},
        {"a CR", archive, a_off, a_size, "A\n" + an + "\r\n", ERR_BAD_SHORTCUT, {}},
        {"bytes after the LF", archive, a_off, a_size, "A\n" + an + "\nX", ERR_BAD_SHORTCUT, {}},
        {"a second LF", archive, a_off, a_size, "A\n" + an + "\n\n", ERR_BAD_SHORTCUT, {}},
        {"no digits", archive, a_off, a_size, "A\n\nX", ERR_BAD_SHORTCUT, {}},
        {"more than an int", archive, a_off, a_size, "A\n99999999999\n", ERR_BAD_SHORTCUT, {}},
        {"one byte more than the data gives", archive, a_off, a_size, "A\n" + std::to_string(a.size() + 1) + "\n",
         NO, {}},
        {"more than the packed bytes can give", archive, a_off, a_size,
         "A\n" + std::to_string(9 * (a_size - 2) + 1) + "\n", NO, {}},
        {"the largest int", archive, a_off, a_size, "A\n2147483647\n", NO, {}},
        {"type B, more than its packed bytes can give", archive, b_off, b_size,
         "B\n" + std::to_string(9 * (b_size - 6) + 1) + "\n", NO, {}},
        {"type C, more than is stored", archive, c_off, c_size, "C\n" + std::to_string(c.size() + 1) + "\n", NO, {}},
        {"type B under the wrong size", archive, b_off, b_size, "B\n" + std::to_string(b.size() - 1) + "\n", NO, {}},
        {"type B read as type A", archive, b_off, b_size, "A\n" + bn + "\n", NO, {}},
        {"a stored member", archive, mixed.offsets[3], mixed.stored[3], "A\n5\n", NO, {}},
        {"a window past the end", archive, a_off, (uint32_t)mixed.archive.size(), "A\n" + an + "\n", ERR_OPEN, {}},
        {"an offset past the end", archive, (uint32_t)mixed.archive.size() + 1, 10, "A\n5\n", ERR_OPEN, {}},
        {"no archive", missing, a_off, a_size, "A\n" + an + "\n", ERR_OPEN, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Seeded with 0xEE, so on success the plug-in must replace the buffer, not append to it.
        bytes out{0xEE};
        EXPECT_EQ(shortcut(r.file, r.offset, r.size, r.tail, &out), r.expected);
        if (r.expected == ERR_OK) {
            EXPECT_EQ(out, r.data);
        }
    }

    // Without a host record.
    BYTE* data = nullptr;
    int size = 0;
    const std::string tail = "A\n" + an + "\n";
    EXPECT_EQ(p->exports().ExtractShortcut(archive.c_str(), (int)a_off, (int)a_size, tail.data(), (int)tail.size(),
                                           nullptr, &data, &size),
              ERR_OK);
    ASSERT_TRUE(data);
    EXPECT_EQ(bytes(data, data + size), a);
    free(data);
}

TEST_F(gencszpak, write_failures_and_cancels_keep_what_was_written) {
    const std::string out = new_out_dir();
    // A directory already stands where the second member's file would go, so writing it fails. The
    // first member's file stays on disk.
    ASSERT_TRUE(mkdir_p(out + mixed.names[1]));
    EXPECT_EQ(p->extract_files(archive, 0, out, host.cb()), ERR_WRITE);
    EXPECT_EQ(files_below(out), (std::map<std::string, bytes>{{mixed.names[0], mixed.contents[0]}}));

    host.cb()->flags |= CB_WRITE_SHORTCUTS;
    // An output directory that does not exist fails the write, both in shortcut mode and for one
    // member.
    EXPECT_EQ(p->extract_files(archive, 0, dir.file("missing") + "/", host.cb()), ERR_WRITE);
    host.cb()->flags = 0;
    EXPECT_EQ(p->extract_one_file(archive, 0, dir.file("missing") + "/", mixed.names[0], host.cb()), ERR_WRITE);
    EXPECT_EQ(p->extract_files(dir.file("absent.dat"), 0, new_out_dir(), host.cb()), ERR_OPEN);

    std::vector<int> reports;
    // Returning 1 stops the run, and here it stops at any report strictly between 0 and 100. After
    // the first of eight members the report is 1/8 of 100, truncated to 12. The run still reports
    // 100, and only the first file is kept.
    host.progress_observer = [&](int done, int) {
        reports.push_back(done);
        return done > 0 && done < 100 ? 1 : 0;
    };
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_CANCELLED);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{mixed.names[0], mixed.contents[0]}}));
    EXPECT_EQ(reports, (std::vector<int>{0, 12, 100}));

    // One member's writer reports its own run, which the host can stop too.
    reports.clear();
    // Extracting one member reports only 0 and 100.
    host.progress_observer = [&](int done, int) {
        reports.push_back(done);
        return 0;
    };
    e = extract_one(p, archive, mixed.names[0]);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(reports, (std::vector<int>{0, 100}));
    // An observer that always returns 1 stops even a one-member extraction.
    host.progress_observer = [](int, int) { return 1; };
    EXPECT_EQ(extract_one(p, archive, mixed.names[0]).result, ERR_CANCELLED);
}

TEST_F(gencszpak, truncated_or_damaged_archives_give_a_result_and_never_more) {
    // A smaller archive with one member of each wrapper keeps the sweep short.
    const bytes first = gencszpak_member(gencszpak_kind::type_a, text_bytes("aaaaaaaaaabbbbbbbbbbaaaaa"));
    const bytes good = gencszpak_archive({first, gencszpak_member(gencszpak_kind::type_b, text_bytes("hello hello hello")),
                                          gencszpak_member(gencszpak_kind::type_c, text_bytes("stored")),
                                          gencszpak_member(gencszpak_kind::stored, text_bytes("plain"))});
    // Four slots put the first member at 4 + 4 × 4 = 20.
    const uint32_t first_offset = 4 + 4 * 4, first_size = (uint32_t)first.size();
    const auto allowed = [](ERRCODE r) { return r == ERR_OK || r == ERR_NOT_SUPPORTED; };
    archive_damage how;
    how.masks = BOUNDS_AND_MIDDLE_BIT_MASKS;
    sweep_damaged_archive(good, how, [&](const bytes& damaged, const std::string& what) {
        SCOPED_TRACE(what);
        if (damaged.size() < good.size()) {
            const std::string file = dir.write("CUT.DAT", damaged);
            ERRCODE r = p->is_supported(file, 0, host.cb());
            // A cut file may also fail to open in is_supported. Every other outcome must be OK or
            // not-supported, never a crash or a stray file.
            EXPECT_TRUE(allowed(r) || r == ERR_OPEN);
            EXPECT_TRUE(allowed(extract_all(p, file).result));
            return;
        }
        const std::string file = dir.write("FLIP.DAT", damaged);
        EXPECT_TRUE(allowed(p->is_supported(file, 0, host.cb())));
        host.cb()->flags = 0;
        EXPECT_TRUE(allowed(extract_all(p, file).result));
        host.cb()->flags = CB_WRITE_SHORTCUTS;
        EXPECT_TRUE(allowed(extract_all(p, file).result));
        // The first member's shortcut over damaged bytes.
        for (const char* tail : {"A\n25\n", "B\n17\n", "C\n6\n"}) {
            bytes out;
            ERRCODE r = shortcut(file, first_offset, first_size, tail, &out);
            EXPECT_TRUE(r == ERR_OK || r == ERR_NOT_SUPPORTED) << tail;
        }
    });
    // Afterwards the directory holds only the output directories, the two sweep files and BOX.DAT
    // from SetUp, so no damaged input wrote anything else.
    for (const std::string& f : list_files(dir.path()))
        EXPECT_TRUE(f.rfind("out", 0) == 0 || f == "CUT.DAT" || f == "FLIP.DAT" || f == "BOX.DAT") << f;
}

}  // namespace
