// What every archive plug-in with packed members shares: its information string and exports.
#include "packed_test_util.h"

namespace {

// Adds nothing to packed_archive_test, so the test below uses that fixture's plugin, plugin_built
// and plugin_path helpers unchanged.
class packed_plugins : public packed_archive_test {};

TEST_F(packed_plugins, announce_themselves_and_export_their_shortcut_decoder) {
    // Each row pairs a plug-in's built name with the exact information string it must return, and
    // says whether it also exports the two DIB_ functions; only the gainaxpac-arc row expects
    // them.
    struct {
        const char* deliverable;
        const char* info;
        bool exports_bmp_reader;
    } rows[] = {
        {"ncl-arc", "ARC5/NOUSEMACBIN/3/ncl/*.NCL", false},
        {"ida-arc", "ARC5/NOUSEMACBIN/3/ida/*.IDA", false},
        {"fa2-arc", "ARC5/NOUSEMACBIN/3/fa2/*.FA2", false},
        {"gainaxpac-arc", "ARC5/NOUSEMACBIN/3/gainaxpac/*.PAC", true},
        {"mrg-arc", "ARC5/NOUSEMACBIN/3/mrg/*.MRG", false},
        {"libidopac-arc", "ARC5/NOUSEMACBIN/3/libidopac/*.ARC", false},
        {"aarufl1-arc", "ARC5/NOUSEMACBIN/3/aarufl1/*.FL1", false},
        {"har-arc", "ARC5/NOUSEMACBIN/3/har/*.HAR", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.deliverable);
        // A row whose plug-in is not built is skipped rather than failed, so such a build passes
        // while checking nothing for that row.
        if (!plugin_built(r.deliverable)) continue;  // a build configured for some plug-ins only
        vmx::plugin* p = plugin(r.deliverable);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->info().text, r.info);
        const std::string path = plugin_path(r.deliverable);
        for (const char* name :
             {"GetVexilmoraPluginInfo", "IsSupported", "ExtractFiles", "ExtractOneFile", "ExtractShortcut"})
            EXPECT_TRUE(exports_symbol(path, name)) << name;
        for (const char* name : {"WriteOneFile", "GetPicture", "GetMultiPicture"})
            EXPECT_FALSE(exports_symbol(path, name)) << name;
        // EXPECT_EQ ties presence to the row's flag both ways, so an unexpected export of the two
        // fails just as a missing one does.
        for (const char* name : {"DIB_FormatCheck", "DIB_MakePixel"})
            EXPECT_EQ(exports_symbol(path, name), r.exports_bmp_reader) << name;
    }
}

}  // namespace
