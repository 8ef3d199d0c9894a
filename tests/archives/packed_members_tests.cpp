// What every archive plug-in with packed members shares: shortcut texts that a picture plug-in opens through the
// host as the bitmaps they stand for, and extractions that fail or are cancelled part-way keeping what was
// written.
#include "archive_samples.h"
#include "fa2_writer.h"
#include "fl1_writer.h"
#include "gainaxpac_writer.h"
#include "har_writer.h"
#include "ida_writer.h"
#include "libidopac_writer.h"
#include "mrg_writer.h"
#include "ncl_writer.h"
#include "packed_test_util.h"

namespace {

struct plugin_case {
    const char* deliverable;
    const char* file_name;
    bytes archive;  // SUNSET.BMP and LEAVES.BMP, packed; the numbered archive names them by number
    std::vector<std::string> names;
};

// Each plug-in's archive of the two sample bitmaps, both packed.
std::vector<plugin_case> cases() {
    const bytes a = sample_bitmap_8bit(), b = sample_bitmap_24bit();
    const uint32_t ida_flags = IDA_PACKED | IDA_RLE | IDA_XOR;
    return {
        {"ncl-arc", "PICS.NCL",
         ncl_archive({{"SUNSET.BMP", ncl_block(ncl_method::zlib, a), (uint32_t)a.size(), {}},
                      {"LEAVES.BMP", ncl_block(ncl_method::bzip2, b), (uint32_t)b.size(), {}}}),
         {"SUNSET.BMP", "LEAVES.BMP"}},
        {"ida-arc", "PICS.IDA",
         ida_archive({{"SUNSET.BMP", ida_member(a, ida_flags, 0x42), ida_flags, 0x42},
                      {"LEAVES.BMP", ida_member(b, IDA_PACKED | IDA_NOT, 0x90000000), IDA_PACKED | IDA_NOT, 0x90000000}}),
         {"SUNSET.BMP", "LEAVES.BMP"}},
        {"fa2-arc", "PICS.FA2", fa2_archive({fa2_packed("SUNSET.BMP", a), fa2_packed("LEAVES.BMP", b)}, true),
         {"SUNSET.BMP", "LEAVES.BMP"}},
        {"gainaxpac-arc", "PICS.PAC",
         gainaxpac_archive({gainaxpac_pack(a), gainaxpac_pack(b), text_bytes("x"), text_bytes("y")}),
         {"PICS-00001.BMP", "PICS-00002.BMP"}},
        {"mrg-arc", "PICS.MRG", mrg_archive({mrg_packed("SUNSET.BMP", a), mrg_packed("LEAVES.BMP", b)}),
         {"SUNSET.BMP", "LEAVES.BMP"}},
        {"libidopac-arc", "PICS.ARC",
         libidopac_archive({libidopac_member("SUNSET.BMP", a), libidopac_member("LEAVES.BMP", b)}),
         {"SUNSET.BMP", "LEAVES.BMP"}},
        {"aarufl1-arc", "PICS.FL1", fl1_archive({{"SUNSET.BMP", fl1_packed(a)}, {"LEAVES.BMP", fl1_packed(b)}}),
         {"SUNSET.BMP", "LEAVES.BMP"}},
        {"har-arc", "PICS.HAR", har_archive({har_member("SUNSET.BMP", a), har_member("LEAVES.BMP", b)}),
         {"SUNSET.BMP", "LEAVES.BMP"}},
    };
}

class packed_plugins : public packed_archive_test {};

// A viewer's road: the archive plug-in writes shortcut texts, a picture plug-in opens one, its stream asks the
// host's shortcut_reader, and the host calls the archive plug-in's ExtractShortcut.
TEST_F(packed_plugins, shortcut_texts_open_in_a_picture_plugin_as_the_bitmaps_they_stand_for) {
    if (!plugin_built("bbm-pic")) GTEST_SKIP() << "bbm-pic is not built";
    vmx::plugin* reader = plugin("bbm-pic");
    ASSERT_TRUE(reader);
    vmx::picture want[2];
    ASSERT_EQ(reader->get_picture(dir.write("sunset.bmp", sample_bitmap_8bit()), 0, host.cb(), &want[0]), ERR_OK);
    ASSERT_EQ(reader->get_picture(dir.write("leaves.bmp", sample_bitmap_24bit()), 0, host.cb(), &want[1]), ERR_OK);
    for (const plugin_case& c : cases()) {
        SCOPED_TRACE(c.deliverable);
        if (!built_or_skipped(c.deliverable)) continue;
        vmx::plugin* p = plugin(c.deliverable);
        ASSERT_TRUE(p);
        const std::string archive = dir.write(c.file_name, c.archive);
        host.cb()->flags = CB_WRITE_SHORTCUTS;
        extraction e = extract_all(p, archive);
        host.cb()->flags = 0;
        ASSERT_EQ(e.result, ERR_OK);
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(c.names[i]);
            ASSERT_TRUE(e.files.count(c.names[i]));
            vmx::picture got;
            EXPECT_EQ(reader->get_picture(e.out_dir + c.names[i], 0, host.cb(), &got), ERR_OK);
            expect_same_picture(got, want[i]);
        }
    }
}

TEST_F(packed_plugins, write_failures_and_cancels_keep_what_was_written) {
    for (const plugin_case& c : cases()) {
        SCOPED_TRACE(c.deliverable);
        if (!built_or_skipped(c.deliverable)) continue;
        vmx::plugin* p = plugin(c.deliverable);
        ASSERT_TRUE(p);
        const std::string archive = dir.write(c.file_name, c.archive);
        host.progress_observer = nullptr;
        const extraction all = extract_all(p, archive);
        ASSERT_EQ(all.result, ERR_OK);
        const std::map<std::string, bytes> first = {{c.names[0], all.files.at(c.names[0])}};

        // The second member's path is taken by a directory.
        const std::string out = new_out_dir();
        ASSERT_TRUE(mkdir_p(out + c.names[1]));
        EXPECT_EQ(p->extract_files(archive, 0, out, host.cb()), ERR_WRITE);
        EXPECT_EQ(files_below(out), first);
        EXPECT_EQ(p->extract_one_file(archive, 0, dir.file("missing") + "/", c.names[0], host.cb()), ERR_WRITE);
        host.cb()->flags = CB_WRITE_SHORTCUTS;
        EXPECT_EQ(p->extract_files(archive, 0, dir.file("missing") + "/", host.cb()), ERR_WRITE);
        host.cb()->flags = 0;
        EXPECT_EQ(p->extract_files(dir.file("absent"), 0, new_out_dir(), host.cb()), ERR_OPEN);

        // The host stops the extraction after the first member.
        host.progress_observer = [](int done, int) { return done > 0 && done < 100 ? 1 : 0; };
        extraction e = extract_all(p, archive);
        EXPECT_EQ(e.result, ERR_CANCELLED);
        EXPECT_EQ(e.files, first);
        // One member's writer reports progress of its own, which the host can stop too.
        host.progress_observer = [](int, int) { return 1; };
        EXPECT_EQ(extract_one(p, archive, c.names[0]).result, ERR_CANCELLED);
        host.cb()->flags = CB_WRITE_SHORTCUTS;
        EXPECT_EQ(extract_one(p, archive, c.names[0]).result, ERR_CANCELLED);
        host.cb()->flags = 0;
        host.progress_observer = nullptr;
    }
}

}  // namespace
