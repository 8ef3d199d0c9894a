// Sample files of every format, made by the project's own test encoders; one registration per sample.
#pragma once

#include <string>
#include <vector>

#include "test_files.h"

struct sample_file {
    std::string name;  // file name written into the samples directory, e.g. "flowers.TCG"
    bytes data;
};

using sample_maker = std::vector<sample_file> (*)();

// Registers a maker at load time; returns a dummy for the static initialiser.
int register_samples(const char* plugin, sample_maker maker);

// VMX_SAMPLES(tcg_pic, "tcg-pic") { return {{"flowers.TCG", make_tcg(...)}}; }
#define VMX_SAMPLES(id, plugin)                                                   \
    static std::vector<sample_file> make_samples_##id();                          \
    static const int registered_##id = register_samples(plugin, make_samples_##id); \
    static std::vector<sample_file> make_samples_##id()
