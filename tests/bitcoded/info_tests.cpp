// The information string and exports of each bit-coded plug-in.
#include "harness.h"

namespace {

// Pairs a plug-in's built name with the exact information string it must announce.
struct info_case {
    const char* deliverable;
    const char* info;
};

const info_case info_cases[] = {
    {"ed8-pic", "DEC5/NOUSEMACBIN/1/ed8/*.ED8"},         {"edt-pic", "DEC5/NOUSEMACBIN/1/edt/*.EDT"},
    {"edo-pic", "DEC5/NOUSEMACBIN/1/edo/*.EDO"},         {"pr4-pic", "DEC5/NOUSEMACBIN/1/pr4/*.PR3;*.PR4"},
    {"ps1-pic", "DEC5/NOUSEMACBIN/1/ps1/*.PS1"},         {"lf2-pic", "DEC5/NOUSEMACBIN/1/lf2/*.LF2"},
    {"lf3-pic", "DEC5/NOUSEMACBIN/1/lf3/*.LF3;*.GRP"},   {"lfg-pic", "DEC5/NOUSEMACBIN/1/lfg/*.LFG"},
    {"lfb-pic", "DEC5/NOUSEMACBIN/5/lfb/*.LFB"},         {"lc3-multi", "MDC3/NOUSEMACBIN/1/lc3/*.LC3"},
};

// A name containing "-multi" must export GetMultiPicture and not GetPicture, any other the
// reverse; all need IsSupported and none may export ExtractFiles.
TEST(BitcodedInfo, EachPluginAnnouncesItselfAndHasTheExportsOfItsKind) {
    for (const info_case& c : info_cases) {
        plugin_runner p(c.deliverable);
        // ASSERT stops the whole test at the first plug-in that does not load, rather than
        // checking the rest.
        ASSERT_NE(p.get(), nullptr) << c.deliverable;
        EXPECT_EQ(p.info_string(), c.info) << c.deliverable;
        const vmx::plugin_exports& e = p.get()->exports();
        bool multi = std::string(c.deliverable).find("-multi") != std::string::npos;
        EXPECT_NE(e.IsSupported, nullptr) << c.deliverable;
        EXPECT_EQ(e.GetPicture != nullptr, !multi) << c.deliverable;
        EXPECT_EQ(e.GetMultiPicture != nullptr, multi) << c.deliverable;
        EXPECT_EQ(e.ExtractFiles, nullptr) << c.deliverable;
    }
}

TEST(BitcodedInfo, EmptyAndMissingFilesAreRefusedByEveryPlugin) {
    for (const info_case& c : info_cases) {
        plugin_runner p(c.deliverable);
        // A zero-length file cannot be mapped.
        EXPECT_EQ(p.is_supported({}), ERR_OPEN) << c.deliverable;
        // Forty zero bytes are readable, so refusing them rests on their content, not on the file
        // failing to open.
        EXPECT_EQ(p.is_supported(bytes(40, 0)), ERR_NOT_SUPPORTED) << c.deliverable;
    }
}

}  // namespace
