// make_samples DIR: writes every registered sample file into DIR (one subdirectory per plug-in).
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>

#include "samples.h"

// A function-local static is built on its first call, so register_samples works whatever order
// other files' initialisers run in; the multimap lets one plug-in name hold several makers.
static std::multimap<std::string, sample_maker>& makers() {
    static std::multimap<std::string, sample_maker> m;
    return m;
}

int register_samples(const char* plugin, sample_maker maker) {
    makers().emplace(plugin, maker);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_samples DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    mkdir(dir.c_str(), 0777);
    // Plug-ins are visited in name order, each writing into its own subdirectory.
    for (auto& [plugin, maker] : makers()) {
        std::string sub = dir + "/" + plugin;
        mkdir(sub.c_str(), 0777);
        for (const sample_file& f : maker()) write_file(sub + "/" + f.name, f.data);
    }
    return 0;
}
