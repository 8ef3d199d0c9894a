// The chained-record archives through their built plug-ins: the chain rules, members named by content (".GWD" by
// the GWD reader's own check), member directories created under the output folder (what may stand among them and
// names that would leave it are the cases of untrusted_archives_tests.cpp), the plus-10 members read back through
// their shortcuts, and damaged archives.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

#include "archive_samples.h"
#include "archive_test_util.h"
#include "chained_writer.h"
#include "gwd_writer.h"
#include "vmx_tool.h"

namespace {

// Refusal code used by every chain-rule case below.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// A 6 by 4 GWD container: 24 BGR pixels with varied values, an all-zero grey plane and a trailer.
// The plug-ins must recognise it by content, so members holding it are named ".GWD" whatever their
// stored name says.
bytes small_gwd() {
    bytes bgr;
    for (int i = 0; i < 6 * 4; i++) bgr.insert(bgr.end(), {(uint8_t)(i * 9), (uint8_t)(200 - i * 3), (uint8_t)(i * i)});
    return gwd_container(gwd_colour(6, 4, bgr), gwd_grey(6, 4, bytes(24, 0)), gwd_trailer(2));
}

// True only if stat succeeds and the path is a directory; a missing path gives false.
bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A 16-byte wave header is a wave; 15 bytes of it are not.
bytes wave_head(size_t n) {
    // "RIFF", a size of 8, "WAVE" and "fmt ". resize truncates as well as pads, so wave_head(15)
    // drops the final space and leaves a header the wave check must reject.
    bytes w = {'R', 'I', 'F', 'F', 8, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    w.resize(n, 0);
    return w;
}

// ---- typesdat2-arc

class typesdat2 : public archive_test {
protected:
    // records and names are member initialisers and are already built when SetUp writes DATA.DAT
    // from them.
    void SetUp() override {
        p = plugin("typesdat2-arc");
        ASSERT_TRUE(p);
        archive = dir.write("DATA.DAT", typesdat2_archive(records));
    }
    // Stored names and what they become; "\x95\x5C" is one double-byte character, not a separator.
    const std::vector<typesdat2_record> records = {
        {"CG\\EV\\A01.bmp", small_gwd()},
        {"SE\\hit.dat", sample_wave()},
        {"pic.xyz", sample_bitmap_8bit()},
        {"readme.txt", sample_text()},
        {"noext", small_gwd()},
        {"\x95\x5C.txt", wave_head(15)},
        {"SE/snd.a.b", wave_head(16)},
    };
    // The expected name of each record, by position. Backslashes become slashes. Content decides
    // the extension: the GWD stored as ".bmp" becomes ".GWD", ".dat" holding a wave becomes
    // ".WAV", and "noext" gains ".GWD". Text and the 15-byte head keep their names. In "snd.a.b"
    // only the last extension is replaced. The 0x5C trail byte of the double-byte character is not
    // treated as a separator.
    const std::vector<std::string> names = {"CG/EV/A01.GWD", "SE/hit.WAV", "pic.BMP",      "readme.txt",
                                            "noext.GWD",     "\x95\x5C.txt", "SE/snd.a.WAV"};
    vmx::plugin* p = nullptr;
    std::string archive;
};

// Every member must come out under its new name with its bytes unchanged, inside subfolders of the
// output folder.
TEST_F(typesdat2, members_named_by_content_into_their_directories) {
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, archive);
    ASSERT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want;
    for (size_t i = 0; i < records.size(); i++) want[names[i]] = records[i].data;
    EXPECT_EQ(e.files, want);
    // The two-level "CG\\EV" of the stored name must exist as real nested directories.
    EXPECT_TRUE(is_directory(e.out_dir + "CG/EV"));
}

TEST_F(typesdat2, finds_members_by_their_new_names) {
    // "written" is the one output path expected for the case, or null when the lookup must write
    // nothing.
    struct one {
        const char* name;
        bool case_sensitive;
        ERRCODE want;
        const char* written;
    } cases[] = {
        {"CG\\EV\\A01.GWD", true, ERR_OK, "CG/EV/A01.GWD"},
        {"cg\\ev\\a01.gwd", false, ERR_OK, "cg/ev/a01.gwd"},
        {"cg\\ev\\a01.gwd", true, ERR_NO_MEMBER, nullptr},
        {"CG\\EV\\A01.bmp", false, ERR_NO_MEMBER, nullptr},
        {"\x95\x5C.txt", true, ERR_OK, "\x95\x5C.txt"},
    };
    for (const one& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets or clears only the case flag, leaving any other flag bits as they were.
        if (c.case_sensitive)
            host.cb()->flags |= CB_CASE_SENSITIVE;
        else
            host.cb()->flags &= (uint8_t)~CB_CASE_SENSITIVE;
        // The written path follows the spelling asked for, not the stored one: asking
        // "cg\\ev\\a01.gwd" without case sensitivity writes "cg/ev/a01.gwd". The old stored name
        // "A01.bmp" is no longer a member.
        extraction e = extract_one(p, archive, c.name);
        EXPECT_EQ(e.result, c.want);
        if (c.written) {
            EXPECT_EQ(e.files.size(), 1u);
            EXPECT_TRUE(e.files.count(c.written));
        } else {
            EXPECT_TRUE(e.files.empty());
        }
    }
    host.cb()->flags &= (uint8_t)~CB_CASE_SENSITIVE;
}

TEST_F(typesdat2, shortcuts_name_each_member_where_it_lies) {
    host.cb()->flags |= CB_WRITE_SHORTCUTS;
    extraction e = extract_all(p, archive);
    host.cb()->flags &= (uint8_t)~CB_WRITE_SHORTCUTS;
    ASSERT_EQ(e.result, ERR_OK);
    // Before each record's data lie 10 header bytes and the name. The first record's 13-character
    // name puts its data at 10 + 13 = 23, and each following record starts right after the data
    // before it.
    uint32_t at = 0;
    for (size_t i = 0; i < records.size(); i++) {
        at += 10 + (uint32_t)records[i].name.size();
        EXPECT_EQ(text_of(e.files[names[i]]), shortcut_text(archive, at, records[i].data.size(), "typesdat2"))
            << names[i];
        at += (uint32_t)records[i].data.size();
    }
}

// A named archive that the rules must refuse.
struct chain_case {
    const char* name;
    bytes archive;
};

TEST_F(typesdat2, chain_rules) {
    const bytes good = typesdat2_archive({{"a.txt", text_bytes("abc")}});
    // In these cases the size word is at 0 and the name length at 8. Each case must be refused
    // both by is_supported and by extract_all, so extraction does not get past a check that
    // judging applies.
    std::vector<chain_case> cases = {
        {"only the terminator", bytes(9, 0)},
        {"name byte 0x1F", typesdat2_archive({{"a\x1F.txt", text_bytes("abc")}})},
        {"drive part", typesdat2_archive({{"C:a.txt", text_bytes("abc")}})},
        {"empty file name", typesdat2_archive({{"dir\\", text_bytes("abc")}})},
        {"data size 0", typesdat2_archive({{"a.txt", {}}})},
    };
    // One stray byte after the end marker is enough to refuse the whole archive.
    bytes b = good;
    b.push_back(0);
    cases.push_back({"a byte after the terminator", b});
    b = good;
    b[b.size() - 1] = 1;
    cases.push_back({"a terminator that is not 0", b});
    b = good;
    set_u16(b, 8, 0);
    cases.push_back({"name length 0", b});
    b = good;
    // The stored data is 3 bytes, so a size of 4 swallows the first byte of the end marker.
    set_u32(b, 0, 4);  // the data runs into the terminator
    cases.push_back({"data past the end", b});
    b = good;
    // With 32-bit arithmetic, offset plus this size would wrap to a small value and appear to lie
    // inside the file.
    set_u32(b, 0, 0xFFFFFFF0);
    cases.push_back({"data size that wraps", b});
    b = typesdat2_archive({{"a.txt", text_bytes("abc")}});
    b.resize(b.size() - 4);
    // The last 4 bytes are replaced by 8 zero bytes.
    b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0, 0});  // 8 bytes left: too few for a record, too many for the end
    cases.push_back({"a record begun with 11 bytes or fewer left", b});
    for (const chain_case& c : cases) {
        const std::string a = dir.write("RULE.DAT", c.archive);
        EXPECT_EQ(p->is_supported(a, 0, host.cb()), NO) << c.name;
        EXPECT_EQ(extract_all(p, a).result, NO) << c.name;
    }
    EXPECT_EQ(p->is_supported(dir.write("GOOD.DAT", good), 0, host.cb()), ERR_OK);
    // Name bytes from 0x80 on are allowed.
    EXPECT_EQ(p->is_supported(dir.write("HIGH.DAT", typesdat2_archive({{"\xE0\x40.txt", text_bytes("x")}})), 0,
                              host.cb()),
              ERR_OK);
}

// ---- bluebelldat-arc

class bluebell : public archive_test {
protected:
    // Loads bluebelldat-arc and writes BELL.DAT. Names are numbered after the archive's base name,
    // BELL-00001 onward.
    void SetUp() override {
        p = plugin("bluebelldat-arc");
        ASSERT_TRUE(p);
        archive = dir.write("BELL.DAT", bluebell_archive(records));
    }
    // Passes the host's callbacks to the plug-in's extract_shortcut, for reading a window of the
    // archive back.
    ERRCODE shortcut(const std::string& file, int offset, int size, const std::string& tail, bytes* out) {
        return p->extract_shortcut(file, offset, size, tail, host.cb(), out);
    }
    // Per the shortcut test, markers 0x0B and 0x0D mark a scrambled member whose shortcut carries
    // "D\n". Markers 0x00 and 0x01 store the data as is.
    const std::vector<bluebell_record> records = {
        {small_gwd(), 0x0B, 0, {}},
        {sample_text(), 0x00, 77, text_bytes("xyz")},
        {sample_wave(), 0x0D, 5, {}},
        {small_gwd(), 0x01, 1, {}},
        {wave_head(15), 0x0B, 0, {}},
    };
    // GWD and wave content gain their extensions. Text and the 15-byte head get none.
    const std::vector<std::string> names = {"BELL-00001.GWD", "BELL-00002", "BELL-00003.WAV", "BELL-00004.GWD",
                                            "BELL-00005"};
    vmx::plugin* p = nullptr;
    std::string archive;
};

// Judging succeeds even without host callbacks. Extraction gives each member's plain bytes
// whatever its marker. A lookup must include the extension that content gave the member, and a
// number past the last member matches nothing.
TEST_F(bluebell, members_unscrambled_and_named_by_content) {
    EXPECT_EQ(p->is_supported(archive, 0, nullptr), ERR_OK);
    extraction e = extract_all(p, archive);
    ASSERT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want;
    for (size_t i = 0; i < records.size(); i++) want[names[i]] = records[i].data;
    EXPECT_EQ(e.files, want);
    for (size_t i : {0u, 2u}) {
        extraction one = extract_one(p, archive, names[i]);
        EXPECT_EQ(one.result, ERR_OK);
        EXPECT_EQ(one.files[names[i]], records[i].data);
    }
    EXPECT_EQ(extract_one(p, archive, "BELL-00001").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(p, archive, "BELL-00006").result, ERR_NO_MEMBER);
}

// Reading a scrambled member back through extract_shortcut with the tail "D\n" must give the same
// plain bytes that extraction wrote.
TEST_F(bluebell, shortcuts_carry_the_tail_and_read_back) {
    host.cb()->flags |= CB_WRITE_SHORTCUTS;
    extraction e = extract_all(p, archive);
    host.cb()->flags &= (uint8_t)~CB_WRITE_SHORTCUTS;
    ASSERT_EQ(e.result, ERR_OK);
    for (size_t i = 0; i < records.size(); i++) {
        const bool scrambled = records[i].marker == 0x0B || records[i].marker == 0x0D;
        const uint32_t at = bluebell_data_offset(records, i), size = (uint32_t)records[i].data.size();
        EXPECT_EQ(text_of(e.files[names[i]]), shortcut_text(archive, at, size, "bluebelldat", scrambled ? "D\n" : ""));
        if (!scrambled) continue;
        bytes out;
        ASSERT_EQ(shortcut(archive, (int)at, (int)size, "D\n", &out), ERR_OK);
        EXPECT_EQ(out, records[i].data);
    }
}

// As with bid, only the exact tail "D\n" is accepted. A negative size, an offset past the end or a
// window one byte too long gives ERR_CORRUPT, and a missing archive gives ERR_OPEN.
TEST_F(bluebell, extract_shortcut_checks_the_tail_and_the_window) {
    const int at = (int)bluebell_data_offset(records, 0), size = (int)records[0].data.size();
    const int archive_size = (int)bluebell_archive(records).size();
    struct row {
        const char* name;
        int offset, size;
        std::string tail;
        ERRCODE want;
    } rows[] = {
        {"D and LF", at, size, "D\n", ERR_OK},
        {"D alone", at, size, "D", ERR_BAD_SHORTCUT},
        {"D, LF and more", at, size, "D\n\n", ERR_BAD_SHORTCUT},
        {"another letter", at, size, "C\n", ERR_BAD_SHORTCUT},
        {"no tail", at, size, "", ERR_BAD_SHORTCUT},
        {"window past the end", at, archive_size - at + 1, "D\n", ERR_CORRUPT},
        {"window past 2 GiB", at, -1, "D\n", ERR_CORRUPT},
        {"offset past the end", archive_size + 5, 1, "D\n", ERR_CORRUPT},
    };
    for (const row& r : rows) {
        bytes out;
        EXPECT_EQ(shortcut(archive, r.offset, r.size, r.tail, &out), r.want) << r.name;
    }
    bytes out;
    EXPECT_EQ(shortcut(dir.file("ABSENT.DAT"), at, size, "D\n", &out), ERR_OPEN);
}

TEST_F(bluebell, chain_rules) {
    // A minimal valid archive: one unscrambled three-byte member with marker 0, which the cases
    // below alter one field at a time.
    const bytes one = bluebell_archive({{text_bytes("abc"), 0, 9, {}}});
    std::vector<chain_case> cases = {
        {"marker 0x0B with D other than C - 1", bluebell_archive({{text_bytes("abc"), 0x0B, 9, {}}})},
        {"D of 0", [] {
             bytes b = bluebell_archive({{text_bytes("abc"), 0x00, 9, {}}});
             set_u32(b, 4, 0);
             return b;
         }()},
        {"F not 0", [&] {
             bytes b = one;
             set_u16(b, 14, 1);
             return b;
         }()},
        {"C of 1", [&] {
             bytes b = bluebell_archive({{{}, 0, 9, {}}});
             return b;
         }()},
        {"E reaching the end", [&] {
             bytes b = one;
             set_u16(b, 8, (uint32_t)b.size() - 16);
             return b;
         }()},
        {"data past the end", [&] {
             bytes b = one;
             set_u32(b, 0, 8);
             return b;
         }()},
        {"window of 16 bytes", bytes(16, 0)},
    };
    for (const chain_case& c : cases) {
        const std::string a = dir.write("RULE.DAT", c.archive);
        EXPECT_EQ(p->is_supported(a, 0, host.cb()), NO) << c.name;
    }
    // The unaltered one-member archive passes, and a marker of 0x0D is accepted with a D of 1234,
    // so the C - 1 rule applies only to 0x0B.
    EXPECT_EQ(p->is_supported(dir.write("GOOD.DAT", one), 0, host.cb()), ERR_OK);
    EXPECT_EQ(p->is_supported(dir.write("D0D.DAT", bluebell_archive({{text_bytes("abc"), 0x0D, 1234, {}}})), 0,
                              host.cb()),
              ERR_OK);
}

#ifdef VMX_TOOL

// The tool shows a GWD member stored plus 10 the same, extracted and through its shortcut.
TEST_F(bluebell, the_tool_shows_a_scrambled_gwd_member_through_its_shortcut_as_extracted) {
    // The four tool runs must happen in order, because both decodes read files that the two
    // extract runs wrote. The first decode goes through the shortcut and the second through the
    // extracted bytes.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"extract", "BELL.DAT", "-d", "data", "--plugin", "bluebelldat-arc"},
          {"extract", "BELL.DAT", "-d", "links", "--shortcuts", "--plugin", "bluebelldat-arc"},
          {"decode", "links/BELL-00001.GWD", "-o", "links.png"}, {"decode", "data/BELL-00001.GWD", "-o", "data.png"}}) {
        const tool_run r = run_with_plugins(args, dir.path());
        ASSERT_EQ(r.code, 0) << args[0] << " " << args[1] << ": " << r.err;
    }
    vmx::image a, b;
    std::string error;
    ASSERT_TRUE(vmx::read_png(dir.file("links.png"), &a, &error)) << error;
    ASSERT_TRUE(vmx::read_png(dir.file("data.png"), &b, &error)) << error;
    EXPECT_EQ(a.width, 6u);
    EXPECT_EQ(a.height, 4u);
    // Both PNGs are 6 by 4, the size of small_gwd, and their pixels must be equal.
    EXPECT_TRUE(a.pixels == b.pixels);
}

#endif

// ---- typesdat-arc

class typesdat : public archive_test {
protected:
    void SetUp() override {
        p = plugin("typesdat-arc");
        ASSERT_TRUE(p);
    }
    vmx::plugin* p = nullptr;
};

// Here a bitmap member gets no extension, unlike in typesdat2, and neither do the 15-byte head and
// the one-byte member. A lookup without the ".GWD" extension fails.
TEST_F(typesdat, members_named_by_content) {
    const std::vector<bytes> members = {small_gwd(), sample_wave(), sample_bitmap_8bit(), wave_head(15), {7}};
    const std::string a = dir.write("TYPES.DAT", typesdat_archive(members));
    extraction e = extract_all(p, a);
    ASSERT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"TYPES-00001.GWD", members[0]},
                                                    {"TYPES-00002.WAV", members[1]},
                                                    {"TYPES-00003", members[2]},
                                                    {"TYPES-00004", members[3]},
                                                    {"TYPES-00005", members[4]}}));
    extraction one = extract_one(p, a, "TYPES-00001.GWD");
    EXPECT_EQ(one.result, ERR_OK);
    EXPECT_EQ(one.files["TYPES-00001.GWD"], members[0]);
    EXPECT_EQ(extract_one(p, a, "TYPES-00001").result, ERR_NO_MEMBER);

    const bytes good = typesdat_archive({text_bytes("abc")});
    bytes extra = good;
    extra.push_back(0);
    // Only the end marker, a file of 8 bytes, a member of no bytes, or a byte after the end
    // marker: each is refused.
    for (const chain_case& c : std::vector<chain_case>{{"only the terminator", bytes(9, 0)},
                                                      {"window of 8 bytes", bytes(8, 0)},
                                                      {"data size 0", typesdat_archive({{}})},
                                                      {"a byte after the terminator", extra}}) {
        EXPECT_EQ(p->is_supported(dir.write("RULE.DAT", c.archive), 0, host.cb()), NO) << c.name;
    }
}

// A chain of minimal records: the entry block grows by doubling, so a quarter of a million records take no
// time to judge.
TEST_F(typesdat, a_long_chain_of_minimal_records_is_quick) {
    const size_t n = 250000;
    bytes a;
    // Each record is a size word of 1, a zero word and one data byte, 9 bytes in all. With a
    // 4-byte zero end marker that makes 250000 * 9 + 4 = 2,250,004 bytes.
    a.reserve(n * 9 + 4);
    for (size_t i = 0; i < n; i++) {
        put_u32le(a, 1);
        put_u32le(a, 0);
        put_u8(a, (uint8_t)i);
    }
    put_u32le(a, 0);
    const std::string file = dir.write("LONG.DAT", a);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
    // The limit is loose; it guards against judging time that grows faster than linearly with the
    // record count, not against a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Cut and changed archives of each plug-in give a code, never a crash or a file outside the output folder.
TEST(chained_damage, damaged_archives_give_a_code) {
    struct plugin_case {
        const char* plugin;
        bytes valid;
    } cases[] = {
        {"typesdat2-arc", typesdat2_archive({{"D\\a.gwd", small_gwd()}, {"b.txt", text_bytes("hello")}})},
        {"bluebelldat-arc", bluebell_archive({{small_gwd(), 0x0B, 0, {1, 2}}, {text_bytes("hello"), 0, 3, {}}})},
        {"typesdat-arc", typesdat_archive({small_gwd(), text_bytes("hello")})},
    };
    vmx::host host{{VMX_PLUGIN_DIR}};
    temp_dir dir;
    for (const plugin_case& c : cases) {
        SCOPED_TRACE(c.plugin);
        std::string error;
        vmx::plugin* p = host.load(std::string(VMX_PLUGIN_DIR) + "/" + c.plugin + ".vmx", &error);
        ASSERT_TRUE(p) << error;
        archive_damage how;
        how.cut_step = 3;
        how.flip_step = 2;
        sweep_damaged_archive(c.valid, how, [&](const bytes& b, const std::string& what) {
            SCOPED_TRACE(what);
            const std::string file = dir.write("X.DAT", b);
            const ERRCODE r = p->is_supported(file, 0, host.cb());
            EXPECT_TRUE(r == ERR_OK || r == NO) << r;
            // A fresh output folder for each variant keeps files from one attempt out of the next.
            temp_dir out;
            const ERRCODE x = p->extract_files(file, 0, out.path() + "/", host.cb());
            EXPECT_TRUE(x == ERR_OK || x == NO || x == ERR_WRITE) << x;
        });
    }
}

}  // namespace
