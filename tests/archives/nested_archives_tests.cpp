// Archives inside other archives, as a new user meets them: every sample archive of the build is a member of a
// HyPack archive, extracted as a shortcut text, and read through that text. A packed outer member reaches the
// inner plug-in as the block the HyPack plug-in unpacked; a stored one as a window of the outer file. Extracted
// with shortcuts, the inner archive's members read back (the bytes their files name) as its data extraction
// gives them: where the archive is a window, its texts name the outer file at the member's place in it; where it
// is a block, which no file position names, the members themselves are written.
#include "archive_samples.h"
#include "archive_test_util.h"
#include "chained_writer.h"
#include "low_writer.h"
#include "path_archive_writer.h"

namespace {

const char* const OUTER = "kogadopak-arc";

// "pictures.LOW" as a HyPack record names it.
hypack_member as_hypack_member(const std::string& file, const bytes& data, bool packed) {
    const size_t dot = file.rfind('.');
    return {file.substr(0, dot), dot == std::string::npos ? "" : file.substr(dot + 1), data, packed};
}

class nested_archives : public archive_test {
protected:
    // The inner archive `inner` (a shortcut text the outer extraction wrote) extracted as data and with
    // shortcuts by plug-in p: the same names, and every file of the second reads back as the first's. With
    // `window`, every file of the second is a text naming `outer`.
    void expect_members_read_back(vmx::plugin* p, const std::string& inner, bool window, const std::string& outer) {
        SCOPED_TRACE(inner);
        extraction data = extract_all(p, inner);
        host.cb()->flags = CB_WRITE_SHORTCUTS;
        extraction links = extract_all(p, inner);
        host.cb()->flags = 0;
        ASSERT_EQ(data.result, ERR_OK);
        ASSERT_EQ(links.result, ERR_OK);
        ASSERT_FALSE(data.files.empty());
        ASSERT_EQ(names_of(links.files), names_of(data.files));
        const std::string names_outer = "Vexilmora Archive Shortcut 2\n" + outer + "\n";
        for (const auto& [name, written] : links.files) {
            SCOPED_TRACE(name);
            EXPECT_EQ(read_through_shortcut(links.out_dir + name), data.files[name]);
            if (window)
                EXPECT_EQ(text_of(written).rfind(names_outer, 0), 0u);
            else
                EXPECT_EQ(written, data.files[name]);
        }
    }

    static std::vector<std::string> names_of(const std::map<std::string, bytes>& files) {
        std::vector<std::string> names;
        for (const auto& f : files) names.push_back(f.first);
        return names;
    }
};

TEST_F(nested_archives, every_sample_archive_through_a_packed_and_a_stored_member_extracts_its_members_alike) {
    const std::map<std::string, std::vector<std::string>> samples = sample_files("-arc");
    if (samples.empty()) GTEST_SKIP() << "no sample archives in " << VMX_SAMPLE_DIR;
    if (!built_or_skipped(OUTER)) return;
    vmx::plugin* outer_plugin = plugin(OUTER);
    ASSERT_TRUE(outer_plugin);
    int archives = 0;
    for (const auto& [name, files] : samples) {
        if (!plugin_built(name)) continue;
        SCOPED_TRACE(name);
        vmx::plugin* p = plugin(name);
        ASSERT_TRUE(p);
        for (bool window : {false, true}) {
            SCOPED_TRACE(window ? "a stored member" : "a packed member");
            std::vector<hypack_member> members;
            for (const std::string& f : files)
                members.push_back(
                    as_hypack_member(f, read_file(std::string(VMX_SAMPLE_DIR) + "/" + name + "/" + f), !window));
            const std::string outer =
                dir.write(name + (window ? "-stored.PAK" : "-packed.PAK"), hypack_archive(members));
            host.cb()->flags = CB_WRITE_SHORTCUTS;
            extraction texts = extract_all(outer_plugin, outer);
            host.cb()->flags = 0;
            ASSERT_EQ(texts.result, ERR_OK);
            ASSERT_EQ(texts.files.size(), files.size());
            for (const std::string& f : files) {
                // The files beside an archive (its companion directory) are read with it, not on their own.
                const std::string inner = texts.out_dir + f;
                if (p->is_supported(inner, 0, host.cb()) != ERR_OK) continue;
                expect_members_read_back(p, inner, window, outer);
                archives += !window;
            }
        }
    }
    EXPECT_GT(archives, 0);
}

// A member stored scrambled (bluebelldat's "plus 10") reaches the inner plug-in as the block the outer plug-in
// descrambled: the members are written as data there too.
TEST_F(nested_archives, an_archive_in_a_scrambled_member_writes_its_members_as_data) {
    if (!built_or_skipped("bluebelldat-arc") || !built_or_skipped("low-arc")) return;
    const bytes inner = low_archive(sample_members());
    const std::string outer = dir.write("bell.DAT", bluebell_archive({{inner, 0x0B, 0, {}}}));
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    extraction texts = extract_all(plugin("bluebelldat-arc"), outer);
    host.cb()->flags = 0;
    ASSERT_EQ(texts.result, ERR_OK);
    ASSERT_EQ(texts.files.size(), 1u);
    const std::string text = texts.out_dir + texts.files.begin()->first;
    EXPECT_EQ(read_through_shortcut(text), inner);
    expect_members_read_back(plugin("low-arc"), text, false, outer);
}

}  // namespace
