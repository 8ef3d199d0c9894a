// Replays every saved crashing input and every hand-made seed through the fuzz driver, in the ordinary builds.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"

namespace {

const std::string FUZZ_DIR = std::string(VMX_SOURCE_DIR) + "/tests/fuzz";

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool read_all(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    fclose(f);
    return true;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Runs every file of dir through the plug-in; each must come through without a finding.
void replay(const std::string& deliverable, const std::string& dir) {
    std::string error;
    auto d = vmx_fuzz::driver::create(deliverable, VMX_PLUGIN_DIR, &error);
    ASSERT_TRUE(d) << deliverable << ": " << error;
    for (const std::string& n : entries(dir)) {
        std::vector<uint8_t> data;
        ASSERT_TRUE(read_all(dir + "/" + n, &data)) << dir << "/" << n;
        EXPECT_EQ(d->run(data.data(), data.size()), "") << deliverable << " with " << dir << "/" << n;
    }
}

}  // namespace

// tests/fuzz/crashers/<deliverable>/<fault>: inputs that once crashed, hung, leaked or escaped, now fixed.
TEST(FuzzReplay, SavedCrashersRunClean) {
    for (const std::string& deliverable : entries(FUZZ_DIR + "/crashers")) {
        // A build configured for some plug-ins only has not built the others.
        if (!exists(std::string(VMX_PLUGIN_DIR) + "/" + deliverable + ".vmx")) continue;
        replay(deliverable, FUZZ_DIR + "/crashers/" + deliverable);
    }
}

TEST(FuzzReplay, HandMadeSeedsRunCleanThroughEveryPlugin) {
    for (const std::string& path : vmx::find_plugin_files(VMX_PLUGIN_DIR)) {
        std::string deliverable = path.substr(path.find_last_of('/') + 1);
        deliverable.resize(deliverable.size() - 4);
        replay(deliverable, FUZZ_DIR + "/seeds/all");
        if (exists(FUZZ_DIR + "/seeds/" + deliverable)) replay(deliverable, FUZZ_DIR + "/seeds/" + deliverable);
    }
}

// The checks no sanitizer makes, shown on a plug-in that misbehaves on request.
TEST(FuzzDriver, SeesWhatTheSanitizersDoNot) {
    std::string error;
    auto d = vmx_fuzz::driver::create(std::string(VMX_TEST_PLUGIN_DIR) + "/fuzz/fuzz-misbehaving-test.vmx", "", &error);
    ASSERT_TRUE(d) << error;
    auto run = [&](const std::string& input) { return d->run((const uint8_t*)input.data(), input.size()); };
    EXPECT_EQ(run("well behaved"), "");
    EXPECT_NE(run("Escape one level").find("outside the output directory"), std::string::npos);
    EXPECT_NE(run("Past the sandbox").find("outside the output directory"), std::string::npos);
    EXPECT_NE(run("File left open").find("descriptors left open"), std::string::npos);
    EXPECT_EQ(run("well behaved again"), "");
    // Last: the mapping stays for the rest of the process.
    EXPECT_NE(run("Mapping left").find("mapping left behind"), std::string::npos);
}
