// What the tests of these plug-ins share beyond the picture comparison of the bit-coded suite's harness.
#pragma once

#include <functional>
#include <vector>

#include "harness.h"

// Records every progress report (done, total) while it lives; answers "stop" once done reaches cancel_at.
struct progress_recorder {
    explicit progress_recorder(int cancel_at = -1);
    ~progress_recorder();
    std::vector<std::pair<int, int>> reports;
    int cancel_at;
};

// Each change of a valid file must be refused by both exports with ERR_NOT_SUPPORTED.
struct damage {
    const char* name;
    std::function<void(bytes&)> change;
};
void expect_refused(plugin_runner& p, const bytes& valid, const std::vector<damage>& changes,
                    bool multi = false);

// A header of a 40-byte BITMAPINFOHEADER as stored in files.
bytes info_header(int32_t width, int32_t height, uint16_t bit_count, uint32_t size_image = 0,
                  uint32_t colours_used = 0, uint32_t colours_important = 0);

// Sets the little-endian u16 or u32 at offset of b.
void set_u16(bytes& b, size_t offset, uint32_t v);
void set_u32(bytes& b, size_t offset, uint32_t v);

// The damage sweep of plugin_runner for formats whose check lets any width through that the block can have: every
// cut and every inverted byte (each `step`-th) must answer one of `allowed`, a rejected check must not decode, and
// a picture handed out must have a block of at least stride x height bytes (however wide, unlike the host's
// conversion, which stops at a million pixels across).
// decode_unchecked: the plug-in's decode does not run its check's whole walk, so it may show a file the check
// refuses.
enum class sweep_kind { picture, multi, decode_unchecked };
void sweep_blocks(plugin_runner& p, const bytes& valid, std::initializer_list<ERRCODE> allowed,
                  sweep_kind kind = sweep_kind::picture, size_t step = 1);
