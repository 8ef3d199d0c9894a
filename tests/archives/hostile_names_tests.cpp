// Member names that would leave the output directory, in every plain-directory archive: the name rules refuse
// the archive, and where a format's 8.3 fields admit separators and "..", the member writer's own check refuses
// the member. Nothing is written outside the output directory either way.
#include "archive_test_util.h"
#include "name12_writer.h"
#include "plain_table_writer.h"
#include "record24_writer.h"

namespace {

struct format {
    const char* plugin;
    bytes (*build)(const archive_members&);
    bool names_are_fields;  // 8.3 fields: the archive is read, the member refused when written
};

const format formats[] = {
    {"elfarc3-arc", [](const archive_members& m) { return elfarc3_archive(m); }, false},
    {"war-arc", [](const archive_members& m) { return war_archive(m); }, false},
    {"had-arc", [](const archive_members& m) { return had_archive(m); }, false},
    {"doarc-arc", [](const archive_members& m) { return doarc_archive(m); }, false},
    {"doarc3-arc", [](const archive_members& m) { return doarc3_archive(m); }, false},
    {"doarc2-arc", [](const archive_members& m) { return doarc2_archive(m); }, false},
    {"accentdat-arc", [](const archive_members& m) { return accentdat_archive(m); }, false},
    {"activepak2-arc", [](const archive_members& m) { return activepak2_archive(m); }, true},
    {"vfs-arc", [](const archive_members& m) { return vfs_archive(m); }, false},
    {"activepak-arc", [](const archive_members& m) { return activepak_archive(m); }, true},
    {"minkarc2-arc", [](const archive_members& m) { return minkarc2_archive(m); }, false},
};

class hostile_names : public archive_test {};

TEST_F(hostile_names, write_nothing_outside_the_output_directory) {
    for (const format& f : formats) {
        vmx::plugin* p = plugin(f.plugin);
        ASSERT_TRUE(p);
        for (const char* hostile : {"..\\EVIL.TXT", "../EVIL.TXT", "\\EVIL.TXT", "/EVIL.TXT", "C:EVIL.TXT"}) {
            SCOPED_TRACE(std::string(f.plugin) + " " + hostile);
            // The hostile member first, so that a writer that let it through would have written it.
            const std::string archive =
                dir.write("hostile.arc", f.build({{hostile, {0x66, 0x66}}, {"SAFE.TXT", {1, 2, 3}}}));
            const ERRCODE read = f.names_are_fields ? ERR_OK : ERR_NOT_SUPPORTED;
            EXPECT_EQ(p->is_supported(archive, 0, host.cb()), read);
            const extraction all = extract_all(p, archive);
            EXPECT_EQ(all.result, f.names_are_fields ? ERR_WRITE : ERR_NOT_SUPPORTED);
            EXPECT_TRUE(all.files.empty());
            const extraction one = extract_one(p, archive, hostile);
            EXPECT_EQ(one.result, f.names_are_fields ? ERR_WRITE : ERR_NOT_SUPPORTED);
            EXPECT_TRUE(one.files.empty());
        }
    }
    for (const std::string& f : list_files(dir.path()))
        EXPECT_TRUE(f.rfind("out", 0) == 0 || f == "hostile.arc") << f;
    EXPECT_FALSE(file_exists("/EVIL.TXT"));
}

}  // namespace
