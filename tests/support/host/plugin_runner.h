// Running built plug-ins through the reference host on inputs written to temporary files, and the damage
// sweep every picture plug-in's tests run.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.h"
#include "vmxhost.h"

// One host session for the whole run: its record carries the callbacks a test may replace.
vmx::host& test_host();

// A plug-in of the build, loaded once, with a directory for the inputs handed to it.
class plugin_runner {
public:
    explicit plugin_runner(const std::string& deliverable);
    vmx::plugin* get() const { return plugin_; }
    std::string info_string() const;

    // Writes data into the runner's directory under name (a fresh name when empty) and returns its path.
    std::string write(const bytes& data, const std::string& name = "");
    ERRCODE is_supported(const bytes& data, _callbackinfo* cb = test_host().cb());
    ERRCODE get_picture(const bytes& data, vmx::picture* out, _callbackinfo* cb = test_host().cb());
    ERRCODE get_multi(const bytes& data, std::vector<vmx::picture>* out, _callbackinfo* cb = test_host().cb());

private:
    vmx::plugin* plugin_ = nullptr;
    temp_dir dir_;
    int files_ = 0;
};

// Every shorter cut of the input (every `step` bytes) and every `step`-th byte inverted: IsSupported and the
// decode must each answer one of `allowed`, a rejected check must not decode, and any picture handed out must be
// one the host can convert (its block as large as its header says).
void sweep_picture(plugin_runner& p, const bytes& valid, std::initializer_list<ERRCODE> allowed, size_t step = 1);
void sweep_multi(plugin_runner& p, const bytes& valid, std::initializer_list<ERRCODE> allowed, size_t step = 1);
