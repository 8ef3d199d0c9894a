// The Elf DAT archive through its built plug-in: the directory rules, the packed code (and what it does with
// copies that reach outside), GP4 members named ".GP4" in each header placement and shown by gp4-pic, numbered
// names parsed back, shortcut tails and ExtractShortcut's checks, and a damaged-input sweep.
#include <cstdlib>
#include <cstring>

#include "archive_samples.h"
#include "archive_test_util.h"
#include "elfdat_writer.h"
#include "gp4_writer.h"
#include "vmx_tool.h"

namespace {

// Shorthand for the refusal code used in the rule tables.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// A 16×10 picture drawn at x 8. Its 16 palette words vary each channel with the entry index.
gp4_fields small_fields() {
    gp4_fields f;
    f.width = 16;
    f.height = 10;
    f.x = 8;
    for (unsigned j = 0; j < 16; j++) f.palette[j] = gp4_palette_word(j, j / 2, 15 - j);
    return f;
}

// 160 colour indices, row by row, each (x/4 + y/3) % 16; for example x 5, y 4 gives (1 + 1) % 16 =
// 2.
bytes small_pixels() {
    bytes p;
    for (uint32_t y = 0; y < 10; y++)
        for (uint32_t x = 0; x < 16; x++) p.push_back((uint8_t)((x / 4 + y / 3) % 16));
    return p;
}

// Every GP4 member uses this same encoded stream, so all of them must decode to the same picture
// whatever header they carry.
bytes gp4_stream_bytes() { return gp4_encode(small_pixels(), 16, 10); }

// One archive holding stored and packed members of every kind, named SCENE.DAT.
struct mixed_archive {
    // Entries given to elfdat_archive. contents holds what extraction must produce, extensions
    // holds the suffix each numbered name gets, and offsets holds where each member's stored bytes
    // start, filled by finish.
    std::vector<elfdat_member> members;
    std::vector<bytes> contents;
    std::vector<std::string> extensions;
    std::vector<uint32_t> offsets;
    bytes archive;

    // A packed member stores elfdat_pack's output but expects the original data back. An offset of
    // 0 lets the writer place the member.
    void add(const bytes& data, bool packed, const std::string& extension, uint32_t offset = 0) {
        elfdat_member m;
        m.stored = packed ? elfdat_pack(data) : data;
        m.packed = packed;
        m.offset = offset;
        members.push_back(m);
        contents.push_back(data);
        extensions.push_back(extension);
    }
    // The number is 1-based and five digits wide; for example i 2 with ".GP4" gives
    // SCENE-00003.GP4.
    std::string name(size_t i) const {
        char n[32];
        snprintf(n, sizeof(n), "SCENE-%05u%s", (unsigned)i + 1, extensions[i].c_str());
        return n;
    }
    // Only packed members carry a tail: "C\n", the unpacked size and "\n". Stored members give an
    // empty string.
    std::string tail(size_t i) const {
        return members[i].packed ? "C\n" + std::to_string(contents[i].size()) + "\n" : "";
    }
    // Builds the archive and repeats the writer's placement. Members with offset 0 follow one
    // another from the data start, while explicit offsets are taken as they are and do not move
    // the running position. finish appends to offsets, so it must be cleared before finish is
    // called again.
    void finish() {
        archive = elfdat_archive(members);
        uint32_t next = elfdat_data_start((uint32_t)members.size());
        for (const elfdat_member& m : members) {
            offsets.push_back(m.offset ? m.offset : next);
            if (!m.offset) next += (uint32_t)m.stored.size();
        }
    }
};

// Seven members, stored and packed, including a plain GP4, GP4s with two signature headers, a GP4
// whose header sits at 200, and text members.
mixed_archive make_mixed() {
    const gp4_fields f = small_fields();
    mixed_archive m;
    m.add(gp4_file(f, gp4_stream_bytes()), false, ".GP4");
    m.add(sample_text(), true, "");
    m.add(gp4_signature_file("MIG98-Ver", f, gp4_stream_bytes()), true, ".GP4");
    m.add(text_bytes("a stored text member, long enough to be looked at"), false, "");
    m.add(gp4_offset_file(200, f, gp4_stream_bytes()), false, ".GP4");
    m.add(gp4_file(f, gp4_stream_bytes()), true, ".GP4");
    m.add(gp4_signature_file("Kivolaru", f, gp4_stream_bytes()), false, ".GP4");
    m.finish();
    // An eighth member: the middle of the fourth, placed explicitly (the data area starts 8 bytes later with
    // one more directory entry).
    m.members.push_back({bytes(m.contents[3].begin() + 8, m.contents[3].begin() + 20), false, m.offsets[3] + 8 + 8});
    // The eighth member is stored, so its expected content is its stored bytes.
    m.contents.push_back(m.members.back().stored);
    m.extensions.push_back("");
    // finish would otherwise append eight more offsets to the seven already there.
    m.offsets.clear();
    m.finish();
    return m;
}

// The mixed archive is rebuilt for each test and written as SCENE.DAT, whose stem gives every
// member name.
class elfdat : public archive_test {
protected:
    void SetUp() override {
        p = plugin("elfdat-arc");
        ASSERT_TRUE(p);
        archive = dir.write("SCENE.DAT", mixed.archive);
    }
    // The offset and size go through int, so a value such as 0xFFFFFFF0 reaches the plug-in as a
    // negative size.
    ERRCODE shortcut(const std::string& file, uint32_t offset, uint32_t size, const std::string& tail, bytes* out) {
        return p->extract_shortcut(file, (int)offset, (int)size, tail, host.cb(), out);
    }
    vmx::plugin* p = nullptr;
    mixed_archive mixed = make_mixed();
    std::string archive;
};

TEST_F(elfdat, writes_each_member_unpacked_under_its_number_with_gp4_named_in_every_placement) {
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    // The verdict must not need the callback; a null one gives the same answer.
    EXPECT_EQ(p->is_supported(archive, 0, nullptr), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want;
    // Every member, including the one placed inside another's bytes, is expected under its
    // numbered name with its unpacked content.
    for (size_t i = 0; i < mixed.contents.size(); i++) want[mixed.name(i)] = mixed.contents[i];
    EXPECT_EQ(e.files, want);
}

TEST_F(elfdat, gp4_members_are_shown_by_the_gp4_reader) {
    vmx::plugin* reader = plugin("gp4-pic");
    ASSERT_TRUE(reader);
    extraction e = extract_all(p, archive);
    ASSERT_EQ(e.result, ERR_OK);
    vmx::picture want;
    // Member 0 is a stored GP4 with the plain header, and its decoded picture is the reference the
    // others must match.
    ASSERT_EQ(reader->get_picture(e.out_dir + mixed.name(0), 0, host.cb(), &want), ERR_OK);
    for (size_t i = 0; i < mixed.contents.size(); i++) {
        // Only members named .GP4 are decoded; the text members are skipped.
        if (mixed.extensions[i] != ".GP4") continue;
        SCOPED_TRACE(mixed.name(i));
        vmx::picture pic;
        ASSERT_EQ(reader->get_picture(e.out_dir + mixed.name(i), 0, host.cb(), &pic), ERR_OK);
        expect_same_picture(pic, want);
    }
}

TEST_F(elfdat, shortcuts_name_the_stored_bytes_and_packed_ones_carry_the_unpacked_size) {
    // The flag is added to the ones already set, not put in their place.
    host.cb()->flags |= CB_WRITE_SHORTCUTS;
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want;
    for (size_t i = 0; i < mixed.contents.size(); i++)
        want[mixed.name(i)] = text_bytes(shortcut_text(archive, mixed.offsets[i], mixed.members[i].stored.size(),
                                                       "elfdat", mixed.tail(i)));
    EXPECT_EQ(e.files, want);
    // Checks the tail form itself, so that an error in tail cannot also hide in the expected
    // shortcut texts.
    EXPECT_EQ(mixed.tail(1), "C\n" + std::to_string(sample_text().size()) + "\n");

    for (size_t i = 0; i < mixed.contents.size(); i++) {
        // Stored members have no tail; only packed ones are read back through extract_shortcut.
        if (!mixed.members[i].packed) continue;
        SCOPED_TRACE(mixed.name(i));
        bytes out;
        EXPECT_EQ(shortcut(archive, mixed.offsets[i], (uint32_t)mixed.members[i].stored.size(), mixed.tail(i), &out),
                  ERR_OK);
        EXPECT_EQ(out, mixed.contents[i]);
    }
}

TEST_F(elfdat, an_archive_inside_a_larger_file_names_absolute_offsets) {
    // 333 filler bytes of 0x11 come before the archive, so only the base offset passed to the
    // plug-in can find it.
    bytes data(333 + mixed.archive.size(), 0x11);
    std::copy(mixed.archive.begin(), mixed.archive.end(), data.begin() + 333);
    const std::string file = dir.write("EMBED.BIN", data);
    EXPECT_EQ(p->is_supported(file, 333, host.cb()), ERR_OK);
    // The name comes from the file stem EMBED, not from SCENE.DAT.
    extraction e = extract_one(p, file, "EMBED-00003.GP4", 333);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files["EMBED-00003.GP4"], mixed.contents[2]);
    host.cb()->flags |= CB_WRITE_SHORTCUTS;
    e = extract_one(p, file, "EMBED-00003.GP4", 333);
    // Shortcut offsets are positions in the whole file: 333 plus the member's offset within the
    // archive.
    EXPECT_EQ(text_of(e.files["EMBED-00003.GP4"]),
              shortcut_text(file, 333 + mixed.offsets[2], mixed.members[2].stored.size(), "elfdat", mixed.tail(2)));
}

TEST_F(elfdat, finds_each_member_by_its_numbered_name_under_both_case_rules) {
    for (size_t i = 0; i < mixed.contents.size(); i++) {
        for (bool lower : {false, true}) {
            std::string asked = mixed.name(i);
            if (lower)
                for (char& c : asked) c = (char)tolower((unsigned char)c);
            SCOPED_TRACE(asked);
            // Reset on each pass, because the line below leaves case sensitivity on.
            host.cb()->flags = 0;
            extraction e = extract_one(p, archive, asked);
            EXPECT_EQ(e.result, ERR_OK);
            EXPECT_EQ(e.files, (std::map<std::string, bytes>{{asked, mixed.contents[i]}}));
            host.cb()->flags = CB_CASE_SENSITIVE;
            // With case sensitivity, only the exact upper-case spelling is found.
            EXPECT_EQ(extract_one(p, archive, asked).result, lower ? ERR_NO_MEMBER : ERR_OK);
        }
    }
    host.cb()->flags = 0;
    // Refused names: a suffix on member 2, which has none; no suffix on member 1, which is a GP4;
    // number 9, past the eight members; number 0; four digits; a directory prefix; another stem;
    // an empty name.
    for (const char* asked : {"SCENE-00002.GP4", "SCENE-00001", "SCENE-00009", "SCENE-00000.GP4", "SCENE-0001.GP4",
                              "X/SCENE-00001.GP4", "SCENES-00001.GP4", ""}) {
        SCOPED_TRACE(asked);
        extraction e = extract_one(p, archive, asked);
        EXPECT_EQ(e.result, ERR_NO_MEMBER);
        EXPECT_TRUE(e.files.empty());
    }
    // The number 0 is refused before the archive is opened.
    EXPECT_EQ(extract_one(p, dir.file("ABSENT.DAT"), "ABSENT-00000").result, ERR_NO_MEMBER);
    // A well-formed number reaches the open step and fails there, which shows that number 0 was
    // refused from the name alone.
    EXPECT_EQ(extract_one(p, dir.file("ABSENT.DAT"), "ABSENT-00001").result, ERR_OPEN);
}

// One-member archive with writer placement (offset 0).
bytes with_member(const bytes& stored, bool packed) { return elfdat_archive({{stored, packed, 0}}); }

TEST_F(elfdat, directory_rules) {
    const bytes text = text_bytes("0123456789");
    const bytes good = elfdat_archive({{text, false, 0}, {text, false, 0}});  // 258 + 16 + 20 = 294 bytes
    const uint32_t d2 = elfdat_data_start(2);
    // A literal followed by a long copy that lacks its length byte.
    elfdat_code cut_copy;
    cut_copy.literal('a');
    cut_copy.cut_long_copy(1);
    // Two literals and a copy of length 3 from distance 1.
    elfdat_code half_copy;
    half_copy.literal('a');
    half_copy.literal('b');
    half_copy.copy(1, 3);
    bytes one_byte_left = half_copy.data();
    one_byte_left.pop_back();  // the copy has only d left, which is ignored
    // Overwrites entry i's 32-bit word, which holds the offset, and its 16-bit stored size.
    auto entry = [&](bytes b, int i, uint32_t word, uint32_t size) {
        set_u32(b, 258 + 4 + 6 * i, word);
        set_u16(b, 258 + 4 + 6 * i + 4, size);
        return b;
    };
    struct {
        const char* what;
        bytes archive;
        ERRCODE expected;
    } rows[] = {
        {"two members", good, ERR_OK},
        {"266 bytes", [] { bytes b = elfdat_archive({{bytes(1, 'x'), false, 0}}); b.resize(266); return b; }(), NO},
        {"267 bytes, one member of one byte", elfdat_archive({{bytes(1, 'x'), false, 0}}), ERR_OK},
        {"count 0", [&] { bytes b = good; set_u16(b, 256, 0); return b; }(), NO},
        {"a directory reaching the end", [&] { bytes b = good; set_u16(b, 256, 5); return b; }(), NO},
        {"stored size 0", entry(good, 1, d2 + 10, 0), NO},
        {"a stored size past the data area", entry(good, 0, d2, 21), NO},
        {"an offset below the data", entry(good, 0, d2 - 1, 10), NO},
        {"an offset at the end", entry(good, 1, d2 + 20, 1), NO},
        {"a member past the end", entry(good, 1, d2 + 11, 10), NO},
        {"overlapping members", entry(good, 1, d2 + 5, 10), ERR_OK},
        {"members in reverse order", entry(entry(good, 0, d2 + 10, 10), 1, d2, 10), ERR_OK},
        {"a packed member missing its last length byte", with_member(cut_copy.data(), true), NO},
        {"a packed member whose last copy has one byte", with_member(one_byte_left, true), ERR_OK},
        {"a packed member giving nothing", with_member(bytes(1, 0xFF), true), NO},
    };
    // Writes each row as RULES.DAT and checks its verdict.
    expect_verdicts(p, "RULES.DAT", rows);
}

// Every entry of a full directory naming one packed member of 64 KB: the member is judged once for all of
// them, and the archive gets the verdict that member gets. An entry naming fewer of the same bytes is a member
// of its own, judged on its own.
TEST_F(elfdat, a_member_named_by_every_entry_is_judged_as_that_member) {
    bytes content;
    // 57800 bytes that do not repeat in short runs, all coded as literals.
    for (uint32_t i = 0; i < 57800; i++) content.push_back((uint8_t)(i * 7 + i / 251));
    elfdat_code code;
    for (uint8_t c : content) code.literal(c);
    const uint32_t whole = (uint32_t)code.data().size();  // 57800 literals under 7225 flag bytes
    code.cut_long_copy(1);  // three bytes more: a copy without its length byte breaks what reaches it
    const bytes stored = code.data();
    // The whole packed member must fit the 16-bit size field of an entry.
    ASSERT_LE(stored.size(), 65535u);

    // Every entry names the first `size` bytes of the member, entry 2 the first `second`.
    const uint32_t n = 65535, at = elfdat_data_start(n);
    const auto shared = [&](uint32_t size, uint32_t second) {
        bytes b(256, 0xA5);
        put_u16le(b, n);
        b.resize(258 + 2 * n, 0x77);
        for (uint32_t i = 0; i < n; i++) {
            // Every entry has the same word: the data start with bit 24 set, the bit set for this
            // packed member.
            put_u32le(b, at | 1u << 24);
            put_u16le(b, i == 1 ? second : size);
        }
        b.insert(b.end(), stored.begin(), stored.end());
        return b;
    };
    // Every entry names the whole code, except index 1, which names only the first 9 stored bytes.
    const std::string good = dir.write("SHARED.DAT", shared(whole, 9));
    EXPECT_EQ(p->is_supported(good, 0, host.cb()), ERR_OK);
    // The last entry, number 65535, yields all 57800 bytes.
    EXPECT_EQ(extract_one(p, good, "SHARED-65535").files, (std::map<std::string, bytes>{{"SHARED-65535", content}}));
    // 9 stored bytes are one flag byte and 8 literals, so entry 2 decodes to the first 8 content
    // bytes.
    EXPECT_EQ(extract_one(p, good, "SHARED-00002").files,
              (std::map<std::string, bytes>{{"SHARED-00002", bytes(content.begin(), content.begin() + 8)}}));

    struct {
        const char* what;
        uint32_t size, second;
        ERRCODE expected;
    } rows[] = {
        {"every entry broken", (uint32_t)stored.size(), (uint32_t)stored.size(), NO},
        {"the second entry broken", whole, (uint32_t)stored.size(), NO},
        {"all but the second broken", (uint32_t)stored.size(), whole, NO},
        {"the second entry shorter", whole, 9, ERR_OK},
    };
    // A broken size in either the shared entries or the single distinct entry refuses the whole
    // archive.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(p->is_supported(dir.write("SHARED.DAT", shared(r.size, r.second)), 0, host.cb()), r.expected);
    }
}

TEST_F(elfdat, the_packed_code_copies_from_its_own_output_and_reads_zeros_outside_it) {
    struct {
        const char* what;
        std::vector<std::pair<int, uint32_t>> commands;  // (kind, value): 0 literal byte, 1 copy (distance, 3), 2
                                                          // long copy (distance, length byte 40)
        bytes want;
    } rows[] = {
        {"literals", {{0, 'a'}, {0, 'b'}}, text_bytes("ab")},
        {"an overlapping copy repeats", {{0, 'a'}, {0, 'b'}, {1, 1}}, text_bytes("abbbb")},
        {"a copy two back", {{0, 'a'}, {0, 'b'}, {1, 2}}, text_bytes("ababa")},
        {"distance 0 copies the block's zeros", {{0, 'a'}, {1, 0}, {0, 'z'}}, bytes{'a', 0, 0, 0, 'z'}},
        {"a copy reaching before the start reads zeros", {{0, 'a'}, {0, 'b'}, {1, 3}}, bytes{'a', 'b', 0, 'a', 'b'}},
        {"a far copy reads nothing but zeros", {{0, 'q'}, {1, 4095}}, bytes{'q', 0, 0, 0}},
        {"a long copy", {{0, 'x'}, {2, 1}}, bytes(41, 'x')},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        elfdat_code code;
        for (const auto& c : r.commands) {
            if (c.first == 0)
                code.literal((uint8_t)c.second);
            else if (c.first == 1)
                code.copy(c.second, 3);
            else
                code.long_copy(c.second, 40);
        }
        // The name comes from the file stem: CODE-00001.
        const std::string file = dir.write("CODE.DAT", with_member(code.data(), true));
        extraction e = extract_all(p, file);
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"CODE-00001", r.want}}));
    }

    // Decoding stops at the size the stored bytes give, in the middle of a flag byte: copies of length 0 after
    // the last byte change nothing.
    elfdat_code code;
    code.literal('k');
    code.long_copy(1, 0);
    code.long_copy(1, 0);
    const std::string file = dir.write("ZERO.DAT", with_member(code.data(), true));
    EXPECT_EQ(extract_all(p, file).files, (std::map<std::string, bytes>{{"ZERO-00001", bytes{'k'}}}));
}

TEST_F(elfdat, extract_shortcut_checks_the_tail_the_window_and_the_claimed_size) {
    // Member 1 is the packed sample text at its placed offset.
    const uint32_t at = mixed.offsets[1], stored = (uint32_t)mixed.members[1].stored.size();
    const std::string size = std::to_string(mixed.contents[1].size());
    struct {
        const char* what;
        std::string tail;
        uint32_t offset, stored;
        ERRCODE expected;
    } rows[] = {
        {"C, LF, digits, LF", "C\n" + size + "\n", at, stored, ERR_OK},
        {"no final LF", "C\n" + size, at, stored, ERR_OK},
        {"three bytes", "C\n7", at, stored, ERR_BAD_SHORTCUT},
        {"value 0", "C\n0\n", at, stored, ERR_BAD_SHORTCUT},
        {"a byte after the LF", "C\n" + size + "\nx", at, stored, ERR_BAD_SHORTCUT},
        {"two LFs", "C\n" + size + "\n\n", at, stored, ERR_BAD_SHORTCUT},
        {"another letter", "D\n" + size + "\n", at, stored, ERR_BAD_SHORTCUT},
        {"a sign", "C\n-" + size + "\n", at, stored, ERR_BAD_SHORTCUT},
        {"past 32 bits", "C\n4294967296\n", at, stored, ERR_BAD_SHORTCUT},
        {"32 bits, far more than the bytes give", "C\n4294967295\n", at, stored, ERR_CORRUPT},
        {"one byte more than the bytes give", "C\n" + std::to_string(mixed.contents[1].size() + 1) + "\n", at, stored,
         ERR_CORRUPT},
        {"one byte less", "C\n" + std::to_string(mixed.contents[1].size() - 1) + "\n", at, stored, ERR_CORRUPT},
        {"a window past the end of the file", "C\n" + size + "\n", (uint32_t)mixed.archive.size() - 4, stored,
         ERR_CORRUPT},
        {"a window starting past the end", "C\n" + size + "\n", (uint32_t)mixed.archive.size() + 10, stored,
         ERR_CORRUPT},
        {"a negative size", "C\n" + size + "\n", at, 0xFFFFFFF0u, ERR_CORRUPT},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        bytes out;
        EXPECT_EQ(shortcut(archive, r.offset, r.stored, r.tail, &out), r.expected);
        if (r.expected == ERR_OK) {
            // Only accepted shortcuts are checked for output.
            EXPECT_EQ(out, mixed.contents[1]);
        }
    }
    bytes out;
    // A valid tail on a file that does not exist fails at opening.
    EXPECT_EQ(shortcut(dir.file("ABSENT.DAT"), at, stored, "C\n" + size + "\n", &out), ERR_OPEN);
}

TEST_F(elfdat, damaged_archives_give_a_code) {
    const bytes valid = mixed.archive;
    archive_damage how;
    // Cuts are taken every 7 bytes, and byte flips start at 256 and repeat every 5 bytes.
    how.cut_step = 7;
    how.flip_from = 256;
    how.flip_step = 5;
    // Each inner list holds the answers allowed for one kind of damage.
    expect_damage_answers(p, valid, ".DAT", how, {{ERR_OK, NO, ERR_OPEN}, {ERR_OK, NO, ERR_OPEN}, {ERR_OK, NO}});
}

#ifdef VMX_TOOL

// Runs the command-line tool: it extracts once as data and once as shortcuts, then decodes both
// forms of each packed GP4 member and compares the pixels.
TEST_F(elfdat, the_tool_shows_a_packed_gp4_member_through_its_shortcut_as_extracted) {
    // Runs the tool in the test directory. A nonzero exit is reported with the command and its
    // error output.
    const auto vmx = [&](const std::vector<std::string>& args) {
        const tool_run r = run_with_plugins(args, dir.path());
        EXPECT_EQ(r.code, 0) << args[0] << " " << args[1] << ": " << r.err;
        return r.code;
    };
    ASSERT_EQ(vmx({"extract", "SCENE.DAT", "-d", "data", "--plugin", "elfdat-arc"}), 0);
    ASSERT_EQ(vmx({"extract", "SCENE.DAT", "-d", "links", "--shortcuts", "--plugin", "elfdat-arc"}), 0);
    // Indices 2 and 5 are the two packed .GP4 members.
    for (size_t i : {2u, 5u}) {
        SCOPED_TRACE(mixed.name(i));
        const std::string text = text_of(read_file(dir.file("links/" + mixed.name(i))));
        // A shortcut file must end with the member's size tail.
        ASSERT_GE(text.size(), mixed.tail(i).size());
        EXPECT_EQ(text.substr(text.size() - mixed.tail(i).size()), mixed.tail(i));
        ASSERT_EQ(vmx({"decode", "links/" + mixed.name(i), "-o", "links.png"}), 0);
        ASSERT_EQ(vmx({"decode", "data/" + mixed.name(i), "-o", "data.png"}), 0);
        vmx::image a, b;
        std::string error;
        ASSERT_TRUE(vmx::read_png(dir.file("links.png"), &a, &error)) << error;
        ASSERT_TRUE(vmx::read_png(dir.file("data.png"), &b, &error)) << error;
        // The size comes from small_fields.
        EXPECT_EQ(a.width, 16u);
        EXPECT_EQ(a.height, 10u);
        EXPECT_TRUE(a.pixels == b.pixels);
    }
}

#endif

}  // namespace
