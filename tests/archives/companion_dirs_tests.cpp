// The archives whose directory lies in a companion file (".LST" beside blackpkgdat archives, ".HED" beside
// jastdat ones) through their built plug-ins: found by the reference host's lookup or by a callback of the
// test's own, their rules, and damaged companions.
#include <cstring>

#include "assorted_test.h"
#include "archive_samples.h"
#include "table_archive_writer.h"

namespace {

// Shorthand for the code both plug-ins give when they refuse an archive or its directory.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// What the test's own find_companion was asked for, and the path it answers ("" declines).
std::string g_wanted, g_answer;
// Records the path the plug-in asks for in g_wanted. It declines with 0 when g_answer is empty or
// over 259 characters, and otherwise copies g_answer with its terminator into found and returns 1.
int test_find_companion(const char* wanted, char* found, const _callbackinfo*) {
    g_wanted = wanted;
    // 259 characters and the terminator fill the 260 bytes that unterminated_find_companion
    // writes, so a longer answer is declined rather than copied.
    if (g_answer.empty() || g_answer.size() > 259) return 0;
    memcpy(found, g_answer.c_str(), g_answer.size() + 1);
    return 1;
}
// A host that fills the whole buffer without a terminator.
int unterminated_find_companion(const char*, char* found, const _callbackinfo*) {
    // The call still reports success; the test expects the plug-in to refuse the archive rather
    // than read this answer as a path.
    memset(found, 'x', 260);
    return 1;
}

class companion_archives : public assorted_archive_test {
protected:
    // Writes the archive and its directory beside it; the archive's path.
    std::string write_pair(const std::string& archive_name, const std::string& directory_name,
                           const companion_archive& c) {
        dir.write(directory_name, c.directory);
        return dir.write(archive_name, c.archive);
    }
    // A directory and how the plug-in must judge the archive beside it.
    struct directory_case {
        const char* what;
        bytes directory;
        ERRCODE expected;
    };
    // The archive stays as written and only the companion is rewritten before each call, so each
    // case is judged on its directory alone.
    void expect_directories_judged(const std::string& archive, const std::string& directory_name,
                                   const std::vector<directory_case>& cases) {
        for (const directory_case& c : cases) {
            SCOPED_TRACE(c.what);
            dir.write(directory_name, c.directory);
            EXPECT_EQ(p->is_supported(archive, 0, host.cb()), c.expected);
        }
    }
    // Every shorter cut of the directory and each of its bytes changed: the archive is refused or read within
    // its bounds, and nothing is written outside the output directories.
    void sweep_directory(const std::string& archive, const std::string& directory_name, const bytes& valid) {
        // Both calls must answer ERR_OK or the refusal code. Each extraction's output directory is
        // removed, so the final listing sees only files written elsewhere.
        const auto run = [&](const bytes& damaged, const std::string& what) {
            SCOPED_TRACE(what);
            dir.write(directory_name, damaged);
            const ERRCODE r = p->is_supported(archive, 0, host.cb());
            EXPECT_TRUE(r == ERR_OK || r == NO) << r;
            const extraction e = extract_all(p, archive);
            EXPECT_TRUE(e.result == ERR_OK || e.result == NO) << e.result;
            std::filesystem::remove_all(e.out_dir);
        };
        archive_damage how;
        how.masks = BOUNDS_MASKS;
        sweep_damaged_archive(valid, how, run);
        // rfind("out", 0) == 0 tests for the prefix "out"; any name other than the archive or its
        // companion is a member written outside its output directory.
        for (const std::string& f : list_files(dir.path()))
            EXPECT_TRUE(f.rfind("out", 0) == 0 || f == std::filesystem::path(archive).filename() || f == directory_name)
                << f;
    }
};

const archive_members three = {
    {"SUNSET.BMP", sample_bitmap_8bit()}, {"LEAVES.BMP", sample_bitmap_24bit()}, {"README.TXT", sample_text()}};

TEST_F(companion_archives, blackpkgdat_reads_its_directory_from_the_lst_beside_it) {
    use_plugin("blackpkgdat-arc");
    companion_archive c = blackpkg_archive(three);
    // A fourth record lists part of the first member again, after the others.
    c.directory.insert(c.directory.end(), c.directory.begin(), c.directory.begin() + 22);
    set_str(c.directory, 66, std::string("AGAIN.BMP\0", 10));
    set_u32(c.directory, 66 + 14, 10);
    set_u32(c.directory, 66 + 18, 20);
    // The host's lookup finds the companion whatever the case of its name.
    const std::string archive = write_pair("DATA.DAT", "data.lst", c);
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    const extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want = as_files(three);
    // The fourth record names 20 bytes from offset 10, and SUNSET.BMP's data starts the archive at
    // offset 0, so AGAIN.BMP is its bytes 10 to 29.
    want["AGAIN.BMP"] = bytes(three[0].data.begin() + 10, three[0].data.begin() + 30);
    EXPECT_EQ(e.files, want);

    // Names match whatever their case unless CB_CASE_SENSITIVE is set, and only whole: "LEAVES"
    // lacks the extension of "LEAVES.BMP".
    expect_lookups(archive, {
        {"leaves.bmp", 0, ERR_OK},
        {"leaves.bmp", CB_CASE_SENSITIVE, ERR_NO_MEMBER},
        {"LEAVES.BMP", CB_CASE_SENSITIVE, ERR_OK},
        {"LEAVES", 0, ERR_NO_MEMBER},
    });
}

TEST_F(companion_archives, jastdat_reads_its_directory_from_the_hed_beside_it) {
    use_plugin("jastdat-arc");
    // The head names the archive in another case.
    const std::string archive = write_pair("DATA.DAT", "DATA.HED", jast_archive("data.dat", three));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    const extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, as_files(three));
    // The flags live in the fixture's host, which later calls share, so they are cleared before
    // the next lookup.
    host.cb()->flags = CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(p, archive, "readme.txt").result, ERR_NO_MEMBER);
    host.cb()->flags = 0;
    const extraction one = extract_one(p, archive, "readme.txt");
    EXPECT_EQ(one.result, ERR_OK);
    EXPECT_EQ(one.files, (std::map<std::string, bytes>{{"readme.txt", sample_text()}}));
}

TEST_F(companion_archives, the_companion_is_the_file_the_host_names_or_none) {
    for (const char* plugin_name : {"blackpkgdat-arc", "jastdat-arc"}) {
        SCOPED_TRACE(plugin_name);
        use_plugin(plugin_name);
        const bool lst = plugin_name[0] == 'b';
        const companion_archive c = lst ? blackpkg_archive(three) : jast_archive("GAME.DAT", three);
        // The directory under a name of its own, elsewhere.
        std::filesystem::create_directories(dir.file("elsewhere"));
        // Neither the name nor the folder follows the archive's, so only the test's callback can
        // lead the plug-in here.
        dir.write("elsewhere/listing.bin", c.directory);
        const std::string archive = dir.write("GAME.DAT", c.archive);

        host.cb()->find_companion = test_find_companion;
        g_answer = dir.file("elsewhere/listing.bin");
        EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
        // The plug-in asks for the archive's own path with the extension changed, whichever file
        // the callback answers with.
        EXPECT_EQ(g_wanted, dir.file(lst ? "GAME.LST" : "GAME.HED"));
        const extraction e = extract_all(p, archive);
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, as_files(three));

        // Each refusal from here covers one way of getting no companion: a declined lookup, a path
        // to no file, a buffer without a terminator, no lookup, and no callbacks at all.
        g_answer = "";  // declines
        EXPECT_EQ(p->is_supported(archive, 0, host.cb()), NO);
        EXPECT_EQ(extract_all(p, archive).result, NO);
        g_answer = dir.file("elsewhere/missing.bin");
        EXPECT_EQ(p->is_supported(archive, 0, host.cb()), NO);
        host.cb()->find_companion = unterminated_find_companion;
        EXPECT_EQ(p->is_supported(archive, 0, host.cb()), NO);
        host.cb()->find_companion = nullptr;
        EXPECT_EQ(p->is_supported(archive, 0, host.cb()), NO);
        EXPECT_EQ(p->is_supported(archive, 0, nullptr), NO);
        // The host's own lookup goes back for the next plug-in of the loop.
        host.cb()->find_companion = vmx::host::find_companion_callback;
    }
}


TEST_F(companion_archives, lst_rules) {
    use_plugin("blackpkgdat-arc");
    const companion_archive c = blackpkg_archive({{"A.TXT", text_bytes("abcd")}, {"B", text_bytes("efg")}});
    const std::string archive = dir.write("T.DAT", c.archive);  // 7 bytes
    const auto with_name = [](const std::string& name) {
        return blackpkg_archive({{name, text_bytes("abcdefg")}}).directory;
    };
    // Directories must be whole 22-byte records, and each name must be at most 12 characters with
    // a zero at byte 13. Each member must start before byte 7, hold bytes and end by byte 7. The
    // second record's offset and length lie at 22 + 14 and 22 + 18, and B may cover A's bytes too.
    expect_directories_judged(archive, "T.LST", {
        {"two records", c.directory, ERR_OK},
        {"21 bytes", bytes(c.directory.begin(), c.directory.begin() + 21), NO},
        {"23 bytes", bytes(c.directory.begin(), c.directory.begin() + 23), NO},
        {"empty", {}, NO},
        {"a name of 12 characters", with_name("ABCDEFGH.TXT"), ERR_OK},
        {"a name of 13 characters", with_name("ABCDEFGHI.TXT"), NO},
        {"byte 13 not zero", set_text(with_name("A"), 13, "Z"), NO},
        {"an empty name", with_name(""), NO},
        {"two dots", with_name("A.B.C"), NO},
        {"a parent directory", with_name(".."), NO},
        {"a directory part", with_name("a\\B"), NO},
        {"a member at the end", set32(c.directory, 22 + 14, 7), NO},
        {"a member of no bytes", set32(c.directory, 22 + 18, 0), NO},
        {"a member running past the end", set32(c.directory, 22 + 18, 4), NO},
        {"a member of the whole archive", set32(set32(c.directory, 22 + 14, 0), 22 + 18, 7), ERR_OK},
    });
    sweep_directory(archive, "T.LST", c.directory);
}

TEST_F(companion_archives, hed_rules) {
    use_plugin("jastdat-arc");
    const companion_archive c = jast_archive("T.DAT", {{"A.TXT", text_bytes("abcd")}, {"B", text_bytes("efg")}});
    // Records are 20 bytes: a name whose byte 15 must be zero, then the member's offset at byte
    // 16. Offsets must rise strictly and stay below 7, and the end record's offset must be the
    // archive's size, 7.
    const std::string archive = dir.write("T.DAT", c.archive);  // 7 bytes
    // The head is 6 bytes and 8 spare; records from 14; the end record at 54.
    expect_directories_judged(archive, "T.HED", {
        {"two members", c.directory, ERR_OK},
        {"the head naming another archive", jast_archive("U.DAT", {{"A", text_bytes("abcdefg")}}).directory, NO},
        {"the head longer", jast_archive("T.DAT2", {{"A", text_bytes("abcdefg")}}).directory, NO},
        {"only the end record", jast_archive("T.DAT", {}).directory, NO},
        {"nothing after the head", bytes(c.directory.begin(), c.directory.begin() + 14), NO},
        {"off the record grid", bytes(c.directory.begin(), c.directory.end() - 1), NO},
        {"an end record named END", set_text(c.directory, 54, "END"), NO},
        {"an end record short of the end", set32(c.directory, 54 + 16, 6), NO},
        {"two members at one offset", set32(c.directory, 34 + 16, 0), NO},
        {"members out of order", set32(set32(c.directory, 14 + 16, 4), 34 + 16, 0), NO},
        {"a member at the end", set32(c.directory, 34 + 16, 7), NO},
        {"byte 15 of a name not zero", set_text(c.directory, 14 + 15, "Z"), NO},
        {"two dots", set_text(c.directory, 34, "B.C.D"), NO},
        {"a drive", set_text(c.directory, 34, "C:B"), NO},
        {"a name of 15 characters", set_text(c.directory, 34, "ABCDEFGHIJK.TXT"), ERR_OK},
    });
    sweep_directory(archive, "T.HED", c.directory);
}

}  // namespace
