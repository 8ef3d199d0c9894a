// The SGS, path-entry and HyPack archives through their built plug-ins: directory rules, member directories
// created under the output folder (what may stand among them and names that would leave it are the cases of
// untrusted_archives_tests.cpp), the packed codes and what they refuse, packed members read back through their
// shortcuts, and damaged archives.
#include <sys/stat.h>

#include "archive_samples.h"
#include "archive_test_util.h"
#include "path_archive_writer.h"

namespace {

// The code a plug-in gives when it refuses an archive; expect_refused wants it from both the quick
// check and the full extraction.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// True only when stat succeeds and the mode is a directory, so a missing path or a regular file
// both give false.
bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs of repeated text give the packers copies to make, then 300 more bytes: 'x' at every i that
// is a multiple of 7, else 'a' + i % 5, e.g. i = 0 gives 'x', i = 1 gives 'b', i = 6 gives 'b'.
bytes repeating_text() {
    bytes b = text_bytes("abcabcabcabcabc, the same again: abcabcabcabcabc; and once more abcabcabcabcabcabcabc.");
    for (int i = 0; i < 300; i++) b.push_back((uint8_t)(i % 7 == 0 ? 'x' : 'a' + i % 5));
    return b;
}

// One archive a plug-in must refuse, with a name that is printed when it is not refused.
struct rule_case {
    const char* name;
    bytes archive;
};

class path_archive : public archive_test {
protected:
    // A plug-in missing by that name is marked as a failure with EXPECT_TRUE, which lets the test
    // go on rather than stopping it.
    vmx::plugin* load(const char* name) {
        vmx::plugin* p = plugin(name);
        EXPECT_TRUE(p);
        return p;
    }
    // Every case is written over the same RULE.DAT and must be refused both by is_supported and by
    // a full extraction, so a rule kept by only one of the two paths still fails here.
    void expect_refused(vmx::plugin* p, const std::vector<rule_case>& cases) {
        for (const rule_case& c : cases) {
            const std::string a = dir.write("RULE.DAT", c.archive);
            EXPECT_EQ(p->is_supported(a, 0, host.cb()), NO) << c.name;
            EXPECT_EQ(extract_all(p, a).result, NO) << c.name;
        }
    }
};

// ---- sognadat-arc

TEST_F(path_archive, sgs_members_into_their_directories) {
    vmx::plugin* p = load("sognadat-arc");
    // The third field marks a packed member. The 18-character name is the longest the directory
    // takes (byte 18 of a name must be 0). The expected map keeps "\x95\x5C.txt" as one file, so a
    // 0x5C after 0x95 is not read as a separator.
    const std::vector<sgs_member> members = {{"CG\\EV\\A.txt", repeating_text(), true},
                                             {"top.bin", sample_bitmap_8bit(), false},
                                             {"ABCDEFGHIJKLMNOPQR", sample_text(), true},
                                             {"\x95\x5C.txt", text_bytes("kanji"), false}};
    // Filled with each member's data offset in the archive, which the shortcut texts must carry.
    std::vector<uint32_t> offsets;
    const bytes archive = sgs_archive(members, &offsets);
    const std::string a = dir.write("SGS.DAT", archive);
    // A null callback is accepted by the quick check.
    EXPECT_EQ(p->is_supported(a, 0, nullptr), ERR_OK);
    extraction e = extract_all(p, a);
    ASSERT_EQ(e.result, ERR_OK);
    // Backslashes in member names become '/' in the paths written under the output folder.
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"CG/EV/A.txt", members[0].data},
                                                    {"top.bin", members[1].data},
                                                    {"ABCDEFGHIJKLMNOPQR", members[2].data},
                                                    {"\x95\x5C.txt", members[3].data}}));
    EXPECT_TRUE(is_directory(e.out_dir + "CG/EV"));
    extraction one = extract_one(p, a, "cg\\ev\\a.TXT");
    EXPECT_EQ(one.result, ERR_OK);
    EXPECT_EQ(one.files["cg/ev/a.TXT"], members[0].data);

    // With this flag each member is written as shortcut text instead of its data. The flag is
    // cleared right after, so later extractions in this test write data again.
    host.cb()->flags |= CB_WRITE_SHORTCUTS;
    e = extract_all(p, a);
    host.cb()->flags &= (uint8_t)~CB_WRITE_SHORTCUTS;
    ASSERT_EQ(e.result, ERR_OK);
    // The packed size is recomputed so the expected window (offset, stored size) can be built. A
    // packed member's shortcut adds "C\n" and its unpacked size, while the stored top.bin has no
    // such tail.
    const bytes packed0 = sgs_pack(members[0].data);
    EXPECT_EQ(text_of(e.files["CG/EV/A.txt"]),
              shortcut_text(a, offsets[0], packed0.size(), "sognadat",
                            "C\n" + std::to_string(members[0].data.size()) + "\n"));
    EXPECT_EQ(text_of(e.files["top.bin"]), shortcut_text(a, offsets[1], members[1].data.size(), "sognadat"));
    bytes out;
    // The tail is given here without its final newline and is still accepted.
    EXPECT_EQ(p->extract_shortcut(a, (int)offsets[0], (int)packed0.size(),
                                  "C\n" + std::to_string(members[0].data.size()), host.cb(), &out),
              ERR_OK);
    EXPECT_EQ(out, members[0].data);
    // Tails that do not parse or are out of range (size 0, a size past 32 bits, a letter other
    // than C) give ERR_BAD_SHORTCUT. Tails that parse but disagree with the stored bytes or the
    // file give ERR_CORRUPT; for example, the window one byte longer than archive.size() - offset
    // reaches past the file's end.
    struct row {
        const char* name;
        int offset, size;
        std::string tail;
        ERRCODE want;
    } rows[] = {
        {"one byte more than the code makes", (int)offsets[0], (int)packed0.size(),
         "C\n" + std::to_string(members[0].data.size() + 1) + "\n", ERR_CORRUPT},
        {"more than 8 bytes a stored byte", (int)offsets[0], (int)packed0.size(),
         "C\n" + std::to_string(packed0.size() * 8 + 1) + "\n", ERR_CORRUPT},
        {"a stored byte left over", (int)offsets[0], (int)packed0.size() + 1,
         "C\n" + std::to_string(members[0].data.size()) + "\n", ERR_CORRUPT},
        {"window past the end", (int)offsets[0], (int)(archive.size() - offsets[0] + 1), "C\n5\n", ERR_CORRUPT},
        {"size 0", (int)offsets[0], (int)packed0.size(), "C\n0\n", ERR_BAD_SHORTCUT},
        {"size past 32 bits", (int)offsets[0], (int)packed0.size(), "C\n4294967296\n", ERR_BAD_SHORTCUT},
        {"another letter", (int)offsets[0], (int)packed0.size(), "D\n5\n", ERR_BAD_SHORTCUT},
    };
    // out is reused across rows; only the result codes are compared.
    for (const row& r : rows) EXPECT_EQ(p->extract_shortcut(a, r.offset, r.size, r.tail, host.cb(), &out), r.want) << r.name;
}

// Hand-made packed members: the code's ends, its copies and what breaks a member.
TEST_F(path_archive, sgs_packed_code) {
    vmx::plugin* p = load("sognadat-arc");
    // A hand-made code with its unpacked size. An empty want means the member must be refused.
    struct code_case {
        const char* name;
        bytes stored;
        uint32_t unpacked;
        bytes want;  // empty: broken
    } cases[] = {
        // 0x40: literal, copy. A copy of 3 from 1 back after one literal fills the output exactly.
        {"a copy that fills the output", {0x40, 'q', 0x01, 0x20}, 4, {'q', 'q', 'q', 'q'}},
        {"a flag byte whose last bits are never used", {0x00, 'a', 'b'}, 2, {'a', 'b'}},
        {"a copy from before the start", {0x40, 'q', 0x02, 0x00}, 2, {}},
        {"a copy past the unpacked size", {0x40, 'q', 0x01, 0x20}, 3, {}},
        {"a stored byte left over", {0x00, 'a', 'b', 'c'}, 2, {}},
        {"a copy cut inside its two bytes", {0x40, 'q', 0x01}, 2, {}},
    };
    for (const code_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper builds a valid one-member packed archive of zeros, whose header and directory
        // are kept and whose data is replaced.
        bytes a = sgs_archive({{"m.bin", bytes(c.unpacked, 0), true}});
        // Replace the packed bytes and sizes by the hand-made ones.
        const uint32_t data_start = 48;
        a.resize(data_start);
        a.insert(a.end(), c.stored.begin(), c.stored.end());
        set_u32(a, 16 + 20, (uint32_t)c.stored.size());
        set_u32(a, 16 + 24, c.unpacked);
        const std::string file = dir.write("CODE.DAT", a);
        extraction e = extract_all(p, file);
        // A broken code makes this plug-in refuse the whole archive with NO, while the same bytes
        // given through a shortcut give ERR_CORRUPT. Tracing the first case: 1 literal 'q' plus a
        // copy of 3 gives 4 bytes, exactly the unpacked size; with an unpacked size of 3 the same
        // copy overshoots.
        EXPECT_EQ(e.result, c.want.empty() ? NO : ERR_OK);
        if (!c.want.empty()) {
            EXPECT_EQ(e.files["m.bin"], c.want);
        }
        bytes out;
        EXPECT_EQ(p->extract_shortcut(file, (int)data_start, (int)c.stored.size(),
                                      "C\n" + std::to_string(c.unpacked) + "\n", host.cb(), &out),
                  c.want.empty() ? ERR_CORRUPT : ERR_OK);
    }
}

TEST_F(path_archive, sgs_directory_rules) {
    vmx::plugin* p = load("sognadat-arc");
    // One stored 20-byte member. Its data starts at 48, so the table ends there and the file is 68
    // bytes.
    const bytes good = sgs_archive({{"a.txt", text_bytes("0123456789abcdefghij"), false}});
    // A copy of good with one byte (width 1) or one little 32-bit value replaced at the given
    // offset.
    auto changed = [&](size_t at, uint32_t v, int width) {
        bytes b = good;
        if (width == 1) set_u8(b, at, v);
        else set_u32(b, at, v);
        return b;
    };
    // Offset 12 holds the entry count, so 2 entries make the table reach past the single member.
    // An offset of 47 falls inside the 48 bytes of header and table. A stored size of 21 reaches
    // past the 20 data bytes, and 0xFFFFFFF0 plus 20 wraps 32 bits.
    expect_refused(p, {
                          {"47 bytes", bytes(good.begin(), good.begin() + 47)},
                          {"signature", changed(11, '1', 1)},
                          {"no entries", changed(12, 0, 4)},
                          {"table reaching the end", changed(12, 2, 4)},
                          {"byte 18 of the name", changed(16 + 18, 'x', 1)},
                          {"name byte 0x1F", changed(16 + 1, 0x1F, 1)},
                          {"empty name", changed(16, 0, 1)},
                          {"stored size 0", changed(16 + 20, 0, 4)},
                          {"offset inside the table", changed(16 + 28, 47, 4)},
                          {"member past the end", changed(16 + 20, 21, 4)},
                          {"offset that wraps", changed(16 + 28, 0xFFFFFFF0, 4)},
                          {"drive", sgs_archive({{"C:a.txt", text_bytes("x"), false}})},
                      });
    // The untouched archive is accepted, so every refusal above comes from its single edit.
    EXPECT_EQ(p->is_supported(dir.write("G.DAT", good), 0, host.cb()), ERR_OK);
}

// ---- egodat-arc

TEST_F(path_archive, egodat_members_into_their_directories) {
    vmx::plugin* p = load("egodat-arc");
    // The third field is how many bytes follow the name's zero inside the entry.
    const std::vector<egodat_member> members = {{"BG\\NIGHT\\SKY.BMP", sample_bitmap_24bit(), 0},
                                                {"readme.txt", sample_text(), 5},
                                                {"\x95\x5C.dat", text_bytes("kanji"), 0}};
    const std::string a = dir.write("EGO.DAT", egodat_archive(members));
    EXPECT_EQ(p->is_supported(a, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, a);
    ASSERT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"BG/NIGHT/SKY.BMP", members[0].data},
                                                    {"readme.txt", members[1].data},
                                                    {"\x95\x5C.dat", members[2].data}}));
    extraction one = extract_one(p, a, "BG\\NIGHT\\SKY.BMP");
    EXPECT_EQ(one.result, ERR_OK);
    EXPECT_EQ(one.files["BG/NIGHT/SKY.BMP"], members[0].data);
    // Only the full path matches, so the base name alone gives ERR_NO_MEMBER.
    EXPECT_EQ(extract_one(p, a, "SKY.BMP").result, ERR_NO_MEMBER);
}

TEST_F(path_archive, egodat_directory_rules) {
    vmx::plugin* p = load("egodat-arc");
    const bytes good = egodat_archive({{"a.txt", text_bytes("hello"), 0}, {"b.txt", text_bytes("world"), 0}});
    auto changed = [&](size_t at, uint32_t v, int width) {
        bytes b = good;
        if (width == 1) set_u8(b, at, v);
        else set_u32(b, at, v);
        return b;
    };
    // Each entry here is 12 bytes of length, offset and size plus "a.txt" and its zero: 18 bytes.
    // The directory size sits in the first 4 bytes, so entries start at 4 and data at 40.
    const uint32_t a_size = 2 * 18;
    // 12 + 6 + 239 = 257 bytes, one past what is allowed.
    bytes long_entry = egodat_archive({{"a.txt", text_bytes("hello"), 245 - 6}});  // L = 257
    // "a.txt", its zero and one more byte, which is the entry's last: not 0, though the name ended before it.
    bytes last_byte_set = egodat_archive({{"a.txt", text_bytes("hello"), 1}});
    // The entry is 12 + 6 + 1 = 19 bytes long, so its last byte sits at 4 + 18.
    set_u8(last_byte_set, 4 + 18, 'z');
    // Examples: an offset of 39 lies inside the 40 bytes before the data. A size of 11 for "hello"
    // at 40 ends at 51, past the 50-byte file.
    expect_refused(p, {
                          {"3 bytes", bytes(3, 8)},
                          {"directory of 7 bytes", changed(0, 7, 4)},
                          {"directory past the end", changed(0, (uint32_t)good.size(), 4)},
                          {"entries 3 bytes short of the directory", changed(0, a_size + 3, 4)},
                          {"entry of 12 bytes", changed(4, 12, 4)},
                          {"entry longer than the directory", changed(4, a_size + 1, 4)},
                          {"entry of 257 bytes", long_entry},
                          {"last byte of an entry not 0", last_byte_set},
                          {"name byte 0x1F", changed(4 + 12, 0x1F, 1)},
                          {"offset inside the directory", changed(4 + 4, 39, 4)},
                          {"size 0", changed(4 + 8, 0, 4)},
                          {"member past the end", changed(4 + 8, 11, 4)},
                      });
    EXPECT_EQ(p->is_supported(dir.write("G.DAT", good), 0, host.cb()), ERR_OK);
}

// ---- kogadopak-arc

TEST_F(path_archive, hypack_members_stored_and_packed) {
    vmx::plugin* p = load("kogadopak-arc");
    // Members are name, extension, data and packed. The output name joins name and extension with
    // a dot, and an empty extension gives no dot.
    const std::vector<hypack_member> members = {{"ABCDEFGHIJKLMNOPQRSTU", "XYZ", repeating_text(), true},
                                                {"plain", "", sample_text(), false},
                                                {"\xE0\x40pic", "bmp", sample_bitmap_8bit(), true}};
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        std::vector<uint32_t> offsets;
        // The third argument is how many bytes follow the directory. Version 2 is given 39 here,
        // while 40 is refused in hypack_directory_rules.
        const bytes archive = hypack_archive(members, version, version == 2 ? 39 : 0, &offsets);
        const std::string a = dir.write("KOGA.PAK", archive);
        EXPECT_EQ(p->is_supported(a, 0, nullptr), ERR_OK);
        extraction e = extract_all(p, a);
        ASSERT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"ABCDEFGHIJKLMNOPQRSTU.XYZ", members[0].data},
                                                        {"plain", members[1].data},
                                                        {"\xE0\x40pic.bmp", members[2].data}}));
        host.cb()->flags |= CB_WRITE_SHORTCUTS;
        e = extract_all(p, a);
        host.cb()->flags &= (uint8_t)~CB_WRITE_SHORTCUTS;
        const bytes packed0 = hypack_pack(members[0].data);
        const std::string tail = "C\n" + std::to_string(members[0].data.size()) + "\n";
        // Directory offsets count from the data after the 16-byte header, hence the 16 added to
        // them.
        EXPECT_EQ(text_of(e.files["ABCDEFGHIJKLMNOPQRSTU.XYZ"]), shortcut_text(a, 16 + offsets[0], packed0.size(), "kogadopak", tail));
        EXPECT_EQ(text_of(e.files["plain"]), shortcut_text(a, 16 + offsets[1], members[1].data.size(), "kogadopak"));
        bytes out;
        EXPECT_EQ(p->extract_shortcut(a, 16 + (int)offsets[0], (int)packed0.size(), tail, host.cb(), &out), ERR_OK);
        EXPECT_EQ(out, members[0].data);
        // An unpacked size of stored size × 21846 + 1 is more than this code can produce from
        // those bytes, so it is refused.
        EXPECT_EQ(p->extract_shortcut(a, 16 + (int)offsets[0], (int)packed0.size(),
                                      "C\n" + std::to_string(packed0.size() * 21846 + 1), host.cb(), &out),
                  ERR_CORRUPT);
        // Starting past byte 16, a window as long as the whole file must run past its end.
        EXPECT_EQ(p->extract_shortcut(a, 16 + (int)offsets[0], (int)archive.size(), tail, host.cb(), &out),
                  ERR_CORRUPT);
        extraction one = extract_one(p, a, "plain");
        EXPECT_EQ(one.result, ERR_OK);
        EXPECT_EQ(one.files["plain"], members[1].data);
    }
}

TEST_F(path_archive, hypack_packed_code) {
    vmx::plugin* p = load("kogadopak-arc");
    // Little-endian 32-bit word; each case's code starts with one.
    auto word = [](uint32_t w) { return bytes{(uint8_t)w, (uint8_t)(w >> 8), (uint8_t)(w >> 16), (uint8_t)(w >> 24)}; };
    // Appends b to a copy of a.
    auto cat = [](bytes a, const bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct code_case {
        const char* name;
        bytes stored;
        uint32_t unpacked;
        bytes want;  // empty: broken
    } cases[] = {
        // Literal 'a', then a copy of 3 from 1 back (c = 0x20).
        {"a copy repeating the last byte", cat(word(0x40000000), {'a', 0x20}), 4, {'a', 'a', 'a', 'a'}},
        // A copy reaching 5 back after 1 byte: the bytes before the start read 0.
        {"a copy from before the start reads zeros", cat(word(0x40000000), {'a', 0x24}), 4, {'a', 0, 0, 0}},
        // h = 14 with a zero length byte: nothing, then a literal.
        {"a copy of length 0", cat(word(0x80000000), {0xE0, 0, 'z'}), 1, {'z'}},
        {"one stored byte unused", cat(word(0x00000000), {'a', 'b'}), 1, {}},
        {"a copy longer than what is left", cat(word(0x40000000), {'a', 0x30}), 4, {}},
        {"input ending inside a copy", cat(word(0x80000000), {0xF0, 5}), 5, {}},
    };
    for (const code_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built as a stored member, so its data sits right after the header and its directory
        // record starts at 16 + stored size. The unpacked size at +28 and the value 1 at +36 make
        // the plug-in decode the bytes.
        bytes a = hypack_archive({{"m", "bin", c.stored, false}});
        set_u32(a, 16 + c.stored.size() + 28, c.unpacked);
        set_u32(a, 16 + c.stored.size() + 36, 1);
        const std::string file = dir.write("CODE.PAK", a);
        extraction e = extract_all(p, file);
        // This plug-in reports a broken code as ERR_CORRUPT from the full extraction too, not as
        // NO.
        EXPECT_EQ(e.result, c.want.empty() ? ERR_CORRUPT : ERR_OK);
        if (!c.want.empty()) {
            EXPECT_EQ(e.files["m.bin"], c.want);
        }
        bytes out;
        EXPECT_EQ(p->extract_shortcut(file, 16, (int)c.stored.size(), "C\n" + std::to_string(c.unpacked) + "\n",
                                      host.cb(), &out),
                  c.want.empty() ? ERR_CORRUPT : ERR_OK);
        if (!c.want.empty()) {
            EXPECT_EQ(out, c.want);
        }
    }
}

TEST_F(path_archive, hypack_directory_rules) {
    vmx::plugin* p = load("kogadopak-arc");
    const bytes good = hypack_archive({{"a", "txt", text_bytes("hello"), false}});
    // The directory record follows the 16-byte header and the 5 bytes of "hello". In the record,
    // the name's zero for "a" is at +1, the extension starts at +21, and the offset, unpacked size
    // and stored size are at +24, +28 and +32.
    const size_t record = 16 + 5;
    auto changed = [&](size_t at, uint32_t v, int width) {
        bytes b = good;
        if (width == 1) set_u8(b, at, v);
        else set_u32(b, at, v);
        return b;
    };
    // Only versions 2 and 3 pass, and byte 6 must be 0. An offset of 5 equals the data length, and
    // an offset of 1 with 5 bytes ends at 6, past the data.
    expect_refused(p, {
                          {"version 1", changed(7, 1, 1)},
                          {"version 4", changed(7, 4, 1)},
                          {"byte 6 not 0", changed(6, 1, 1)},
                          {"no members", changed(12, 0, 4)},
                          {"40 bytes after the directory", hypack_archive({{"a", "txt", text_bytes("hello"), false}}, 2, 40)},
                          {"directory past the end", changed(12, 2, 4)},
                          {"name starting with 0", changed(record, 0, 1)},
                          {"name byte 0x1F", changed(record + 1, 0x1F, 1)},
                          {"a byte after the name's zero", changed(record + 5, 'x', 1)},
                          {"extension byte 0x01", changed(record + 21, 1, 1)},
                          {"stored member whose sizes differ", changed(record + 28, 6, 4)},
                          {"stored size 0", changed(record + 32, 0, 4)},
                          {"offset at the end of the data", changed(record + 24, 5, 4)},
                          {"member past the data", changed(record + 24, 1, 4)},
                          {"unpacked size 0", changed(record + 28, 0, 4)},
                      });
    // The untouched archive passes, so each refusal comes from its one edit.
    EXPECT_EQ(p->is_supported(dir.write("G.PAK", good), 0, host.cb()), ERR_OK);
}

TEST_F(path_archive, damaged_archives_give_a_code) {
    struct plugin_case {
        const char* plugin;
        bytes valid;
    } cases[] = {
        {"sognadat-arc", sgs_archive({{"D\\a.txt", repeating_text(), true}, {"b.txt", text_bytes("hello"), false}})},
        {"egodat-arc", egodat_archive({{"D\\a.txt", text_bytes("hello"), 2}, {"b.txt", text_bytes("world"), 0}})},
        {"kogadopak-arc", hypack_archive({{"a", "txt", repeating_text(), true}, {"b", "", text_bytes("hi"), false}}, 3)},
    };
    for (const plugin_case& c : cases) {
        SCOPED_TRACE(c.plugin);
        vmx::plugin* p = load(c.plugin);
        // cut_step and flip_step set how densely sweep_damaged_archive spreads its damaged
        // variants of the valid archive.
        archive_damage how;
        how.cut_step = 3;
        how.flip_step = 2;
        sweep_damaged_archive(c.valid, how, [&](const bytes& b, const std::string& what) {
            SCOPED_TRACE(what);
            const std::string file = dir.write("X.DAT", b);
            const ERRCODE r = p->is_supported(file, 0, host.cb());
            // A damaged archive may be accepted or refused, but the quick check may give no other
            // code.
            EXPECT_TRUE(r == ERR_OK || r == NO) << r;
            // A fresh output folder for each variant keeps files written by one variant out of the
            // next.
            temp_dir out;
            const ERRCODE x = p->extract_files(file, 0, out.path() + "/", host.cb());
            // Extraction may succeed, refuse, fail to write or report corruption; any other code
            // fails the test.
            EXPECT_TRUE(x == ERR_OK || x == NO || x == ERR_WRITE || x == ERR_CORRUPT) << x;
        });
    }
}

}  // namespace
