// What every bit-coded plug-in answers for an empty file and for one that is no picture. (Information strings
// and exports: tests/plugins.)
#include "picture_harness.h"

namespace {

const char* const bitcoded_plugins[] = {"ed8-pic", "edt-pic", "edo-pic", "pr4-pic", "ps1-pic",
                                        "lf2-pic", "lf3-pic", "lfg-pic", "lfb-pic", "lc3-multi"};

TEST(bitcoded_info, empty_and_missing_files_are_refused_by_every_plugin) {
    for (const char* deliverable : bitcoded_plugins) {
        plugin_runner p(deliverable);
        // A zero-length file cannot be mapped.
        EXPECT_EQ(p.is_supported({}), ERR_OPEN) << deliverable;
        EXPECT_EQ(p.is_supported(bytes(40, 0)), ERR_NOT_SUPPORTED) << deliverable;
    }
}

}  // namespace
