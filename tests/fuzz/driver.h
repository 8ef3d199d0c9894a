// The fuzz driver: runs one input through one plug-in's exports the way a host does and checks what it leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vmxhost.h"

namespace vmx_fuzz {

// An input is the bytes of one file, optionally followed by companion files, each introduced by
//     COMPANION_MARK ".EXT" '\n'
// The part before the first mark is the input itself; a companion is offered to the plug-in's find_companion
// request for the input's name with that extension. Inputs without a mark are one plain file.
constexpr char COMPANION_MARK[] = "\n@@vmx-companion ";

struct companion {
    std::string extension;  // ".C16"
    std::vector<uint8_t> data;
};

// Splits an input at its companion marks.
void split_input(const uint8_t* data, size_t size, std::vector<uint8_t>* main_file,
                 std::vector<companion>* companions);

// The file name the input gets inside the sandbox; shortcut texts may name it (and "input.EXT") relative to the
// sandbox, which is the working directory while the plug-in runs.
constexpr char INPUT_NAME[] = "input";

class driver {
public:
    // Loads the plug-in (a path, or a deliverable name looked up in plugin_dir) and makes a private sandbox under
    // $TMPDIR. Null with a reason when the plug-in cannot be loaded.
    static std::unique_ptr<driver> create(const std::string& plugin, const std::string& plugin_dir,
                                          std::string* error);
    ~driver();
    driver(const driver&) = delete;
    driver& operator=(const driver&) = delete;

    const vmx::plugin& plugin() const { return *plugin_; }

    // Runs one input. Returns an empty string, or what the plug-in did wrong that no sanitizer sees: a file
    // written outside the output directory or through a link standing in it, a descriptor or a mapping left
    // open, a picture block smaller than its header. Sanitizer findings end the process as usual.
    std::string run(const uint8_t* data, size_t size);

    // Removes the sandbox (the destructor does too); for a process that keeps the driver to its end.
    void remove_sandbox();

private:
    driver() = default;
    void drive_picture(const std::string& input, uint32_t input_size);
    void drive_multi(const std::string& input, uint32_t input_size);
    void drive_archive(const std::string& input, const std::vector<uint8_t>& bytes);
    void drive_shortcut_text(const std::vector<uint8_t>& bytes);
    void drive_written_shortcut(const std::string& text_path, uint32_t variant_seed);
    void extract_shortcut(const std::string& archive, uint32_t offset, uint32_t size, const std::string& tail);
    // The bytes of the picture's block its header asks for (0 for no rows or columns, or a header not usable).
    uint64_t check_picture(const _pixelinfo* info, const BYTE* bits, const char* what);
    // A new output directory, with links to elsewhere already standing in it.
    std::string fresh_dir();
    // Puts back what the links lead to.
    void set_bait();

    std::unique_ptr<vmx::plugin> plugin_;
    std::string base_;     // the private temporary tree, checked whole after every input
    std::string sandbox_;  // deep inside base_, so that a name climbing out of it still lands in base_
    std::set<std::string> out_dirs_;  // the output directories of the current input
    std::vector<std::string> written_;  // the members the first extraction of the current input wrote
    uint32_t seed_ = 0;                // a hash of the input: where to cancel, how to change a tail
    std::string finding_;
};

}  // namespace vmx_fuzz
