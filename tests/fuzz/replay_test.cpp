// Replays every saved crashing input and every hand-made seed through the fuzz driver, in the ordinary builds.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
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

// tests/fuzz/crashers/<deliverable>/<fault>: inputs that once crashed, hung, leaked or escaped, now fixed. One
// test per input, so that the slow ones (pictures of gigabytes promised by a few bytes) run side by side.
namespace {

struct saved_crasher {
    std::string deliverable;
    std::string fault;
};

void PrintTo(const saved_crasher& c, std::ostream* out) { *out << c.deliverable << "/" << c.fault; }

std::vector<saved_crasher> saved_crashers() {
    std::vector<saved_crasher> all;
    for (const std::string& deliverable : entries(FUZZ_DIR + "/crashers"))
        for (const std::string& fault : entries(FUZZ_DIR + "/crashers/" + deliverable)) all.push_back({deliverable, fault});
    return all;
}

// A test name of letters, digits and underscores.
std::string test_name(const std::string& text) {
    std::string name = text;
    for (char& c : name)
        if (!isalnum((unsigned char)c)) c = '_';
    return name;
}

class saved_crasher_replay : public ::testing::TestWithParam<saved_crasher> {};

}  // namespace

TEST_P(saved_crasher_replay, runs_clean) {
    const saved_crasher& c = GetParam();
    // A build configured for some plug-ins only has not built the others.
    if (!exists(std::string(VMX_PLUGIN_DIR) + "/" + c.deliverable + ".vmx"))
        GTEST_SKIP() << c.deliverable << " is not built";
    std::string error;
    auto d = vmx_fuzz::driver::create(c.deliverable, VMX_PLUGIN_DIR, &error);
    ASSERT_TRUE(d) << c.deliverable << ": " << error;
    std::vector<uint8_t> data;
    const std::string path = FUZZ_DIR + "/crashers/" + c.deliverable + "/" + c.fault;
    ASSERT_TRUE(read_all(path, &data)) << path;
    EXPECT_EQ(d->run(data.data(), data.size()), "") << c.deliverable << " with " << path;
}

INSTANTIATE_TEST_SUITE_P(fuzz_replay, saved_crasher_replay, ::testing::ValuesIn(saved_crashers()),
                         [](const ::testing::TestParamInfo<saved_crasher>& info) {
                             return test_name(info.param.deliverable + "__" + info.param.fault);
                         });

TEST(fuzz_replay, hand_made_seeds_run_clean_through_every_plugin) {
    for (const std::string& path : vmx::find_plugin_files(VMX_PLUGIN_DIR)) {
        std::string deliverable = path.substr(path.find_last_of('/') + 1);
        deliverable.resize(deliverable.size() - 4);
        replay(deliverable, FUZZ_DIR + "/seeds/all");
        if (exists(FUZZ_DIR + "/seeds/" + deliverable)) replay(deliverable, FUZZ_DIR + "/seeds/" + deliverable);
    }
}

// The checks no sanitizer makes, shown on a plug-in that misbehaves on request.
TEST(fuzz_driver, sees_what_the_sanitizers_do_not) {
    std::string error;
    auto d = vmx_fuzz::driver::create(std::string(VMX_TEST_PLUGIN_DIR) + "/fuzz/fuzz-misbehaving-test.vmx", "", &error);
    ASSERT_TRUE(d) << error;
    auto run = [&](const std::string& input) { return d->run((const uint8_t*)input.data(), input.size()); };
    EXPECT_EQ(run("well behaved"), "");
    EXPECT_NE(run("Escape one level").find("outside the output directory"), std::string::npos);
    EXPECT_NE(run("Past the sandbox").find("outside the output directory"), std::string::npos);
    EXPECT_NE(run("File left open").find("descriptors left open"), std::string::npos);
    EXPECT_NE(run("Link followed").find("through a link in an output directory"), std::string::npos);
    EXPECT_EQ(run("well behaved again"), "");
    // Last: the mapping stays for the rest of the process.
    EXPECT_NE(run("Mapping left").find("mapping left behind"), std::string::npos);
}

// A file's pictures together stay within the frame's total; a plug-in handing out more is a finding.
TEST(fuzz_driver, holds_the_pictures_of_one_file_to_the_frames_total) {
    std::string error;
    auto d = vmx_fuzz::driver::create(std::string(VMX_TEST_PLUGIN_DIR) + "/fuzz/fuzz-misbehaving-multi-test.vmx", "",
                                      &error);
    ASSERT_TRUE(d) << error;
    auto run = [&](const std::string& input) { return d->run((const uint8_t*)input.data(), input.size()); };
    EXPECT_EQ(run("one small picture"), "");
    EXPECT_NE(run("Two pictures of 1 GiB").find("past its total of 2147483647"), std::string::npos);
}
