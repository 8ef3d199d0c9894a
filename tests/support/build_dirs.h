// The build's own directories, for the tests: every test target names them through VMX_PLUGIN_DIR,
// VMX_TEST_PLUGIN_DIR, VMX_SAMPLE_DIR, VMX_SOURCE_DIR and VMX_TOOL, which stand for these constants. Only
// build_dirs.cpp holds the paths themselves, so that a test compiled in another clone is the same compilation,
// which the compiler cache then serves. Forced into every test source by vmx_test().
#pragma once

extern const char vmx_build_plugin_dir[];       // <build>/plugins
extern const char vmx_build_test_plugin_dir[];  // <build>/test-plugins
extern const char vmx_build_sample_dir[];       // <build>/samples
extern const char vmx_build_source_dir[];       // the source tree
extern const char vmx_build_tool[];             // <build>/host/vmx
