// Running built plug-ins through the reference host on inputs written to temporary files, and the damage
// sweep every picture plug-in's tests run.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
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

// Records the host session's progress reports, (done, total), while it lives, and answers "stop" to each one from
// done = cancel_at on (when cancel_at is set).
struct progress_recorder {
    explicit progress_recorder(int cancel_at = -1);
    ~progress_recorder();
    progress_recorder(const progress_recorder&) = delete;
    progress_recorder& operator=(const progress_recorder&) = delete;
    // The done values alone, in the order reported.
    std::vector<int> done() const;

    std::vector<std::pair<int, int>> reports;
    int cancel_at;
};

// Which damaged copies of a valid archive an archive test's sweep reads.
struct archive_damage {
    size_t cut_step = 1;          // every cut_step-th shorter length, from 0
    size_t flip_from = 0;         // the bytes changed: from flip_from, every flip_step-th, up to flip_end
    size_t flip_step = 1;
    size_t flip_end = SIZE_MAX;
    // Each changed byte is xored with each mask. 0xFF changes every bit, so that a signature, flag or count byte is
    // surely broken, at one copy a byte, as the picture sweep does; a sweep that looks for more names its masks
    // (BOUNDS_MASKS, or its own list).
    std::vector<uint8_t> masks = {0xFF};
};
// The masks of the sweeps that also look for a bound off by one (0x01) and for a size or offset whose top bit
// changed, so that it passes the end of the file or turns negative where it is read signed (0x80).
inline const std::vector<uint8_t> BOUNDS_MASKS = {0x01, 0x80, 0xFF};
// BOUNDS_MASKS and 0x10, a bit from the middle of a byte, which none of the others changes alone: the packed
// archives' sweeps have always changed it.
inline const std::vector<uint8_t> BOUNDS_AND_MIDDLE_BIT_MASKS = {0x01, 0x10, 0x80, 0xFF};
// The damaged-archive sweep of the archive tests: run(damaged, what) for each shorter cut of `valid`, then for
// each changed byte, `what` naming the change. The test's run reads each copy and checks what its format allows.
void sweep_damaged_archive(const bytes& valid, const archive_damage& how,
                           const std::function<void(const bytes& damaged, const std::string& what)>& run);

// IsSupported and the decode of the plug-in's kind (GetPicture or GetMultiPicture) both answer `code` for file,
// and nothing is handed out.
void expect_refused(plugin_runner& p, const bytes& file, ERRCODE code = ERR_NOT_SUPPORTED);

// How a damaged-input sweep runs.
struct damage_sweep {
    std::vector<ERRCODE> allowed;         // besides ERR_OK and ERR_OPEN, which every input may answer
    size_t step = 1;                      // every step-th cut and byte
    std::vector<uint8_t> masks = {0xFF};  // each changed byte is xored with each of these
    std::optional<_callbackinfo*> cb;     // the record handed to the plug-in; unset: test_host().cb()
    // The decode does not repeat all of the check's walk through the data, so it may read an input that the check
    // refused.
    bool decode_checks_less = false;
    // The format lets pictures be wider or taller than the host shows (MAX_IMAGE_DIMENSION): such a picture only
    // needs a block as large as its header says.
    bool beyond_host_size = false;
    // The format hands out pictures of no rows or columns (the host reports them and goes on): such a picture
    // only needs its header.
    bool empty_pictures = false;
};

// The damaged-input sweep of every picture and multi-picture plug-in's tests: each shorter cut of `valid` and
// each of its bytes changed, written to `path` (beside whatever companion files the test put there) and read
// through the host as the plug-in's kind asks. IsSupported and the decode must each answer ERR_OK, ERR_OPEN or
// one of `allowed`; a check that said no must not decode; every picture handed out must be one the host can
// convert (its block as large as its header says). Stops at the first input that breaks a rule.
void sweep_damaged_inputs(const vmx::plugin& p, const std::string& path, const bytes& valid, const damage_sweep& how);
// The same on a file of the runner's own.
void sweep_damaged_inputs(plugin_runner& p, const bytes& valid, const damage_sweep& how);
