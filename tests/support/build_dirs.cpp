// The build's own directories, set by tests/CMakeLists.txt for this one file.
#include "build_dirs.h"

// Arrays of characters, initialised before any code runs: tests may use them in their own static objects.
extern const char vmx_build_plugin_dir[] = VMX_BUILD_PLUGIN_DIR;
extern const char vmx_build_test_plugin_dir[] = VMX_BUILD_TEST_PLUGIN_DIR;
extern const char vmx_build_sample_dir[] = VMX_BUILD_SAMPLE_DIR;
extern const char vmx_build_source_dir[] = VMX_BUILD_SOURCE_DIR;
extern const char vmx_build_tool[] = VMX_BUILD_TOOL;
