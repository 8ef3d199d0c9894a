// The libFuzzer target: drives the plug-in that $VMX_FUZZ_PLUGIN names (a path, or a deliverable name).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"

extern const char vmx_default_plugin_dir[];  // the build's plug-in directory (host/plugin_dir.cpp)

namespace {

vmx_fuzz::driver* g_driver = nullptr;

// The driver works inside its sandbox while a plug-in runs, which is where a crash happens; without an absolute
// artifact prefix libFuzzer would write the crashing input there, and the sandbox is removed.
void ensure_absolute_artifact_prefix(int* argc, char*** argv) {
    for (int i = 1; i < *argc; i++)
        if (strncmp((*argv)[i], "-artifact_prefix=", 17) == 0 && (*argv)[i][17] == '/') return;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return;
    static std::string flag;
    static std::vector<char*> args;
    flag = std::string("-artifact_prefix=") + cwd + "/";
    args.assign(*argv, *argv + *argc);
    // A relative prefix the user gave is kept, made absolute.
    for (char*& a : args)
        if (strncmp(a, "-artifact_prefix=", 17) == 0) {
            flag = std::string("-artifact_prefix=") + cwd + "/" + (a + 17);
            a = &flag[0];
            *argv = args.data();
            return;
        }
    args.push_back(&flag[0]);
    args.push_back(nullptr);
    *argc = (int)args.size() - 1;
    *argv = args.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ensure_absolute_artifact_prefix(argc, argv);
    const char* name = getenv("VMX_FUZZ_PLUGIN");
    if (!name || !*name) {
        fprintf(stderr, "vmx_fuzz: set VMX_FUZZ_PLUGIN to a plug-in path or name (e.g. tcg-pic)\n");
        exit(2);
    }
    std::string error;
    auto d = vmx_fuzz::driver::create(name, vmx_default_plugin_dir, &error);
    if (!d) {
        fprintf(stderr, "vmx_fuzz: %s: %s\n", name, error.c_str());
        exit(2);
    }
    g_driver = d.release();  // lives as long as the process, so that the leak checker can name its functions
    atexit([] { g_driver->remove_sandbox(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string finding = g_driver->run(data, size);
    if (!finding.empty()) {
        fprintf(stderr, "==vmx_fuzz== %s: %s\n", g_driver->plugin().name().c_str(), finding.c_str());
        abort();
    }
    return 0;
}
