// Collects the sample makers compiled into this test, standing in for the sample tool's registry.
#include "leaf_samples.h"

#include <map>

static std::multimap<std::string, sample_maker>& makers() {
    static std::multimap<std::string, sample_maker> m;
    return m;
}

int register_samples(const char* plugin, sample_maker maker) {
    makers().emplace(plugin, maker);
    return 0;
}

std::vector<sample_file> leaf_samples(const std::string& plugin) {
    std::vector<sample_file> files;
    auto range = makers().equal_range(plugin);
    for (auto it = range.first; it != range.second; ++it) {
        std::vector<sample_file> made = it->second();
        files.insert(files.end(), made.begin(), made.end());
    }
    return files;
}
