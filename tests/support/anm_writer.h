// ANM animations for tests: frames of columns of u32 values with repeat counts, behind the palette and the
// offset table.
#pragma once

#include <vector>

#include "test_files.h"

struct anm_frame {
    uint16_t x = 0, y = 0, w = 0, h = 0;
    bytes pixels;  // (w & ~3) x h, top row first
};

// One column's codes: each value, a value equal to the one before followed by its repeat count (at most 511),
// the value after a repeat afresh.
bytes anm_column(const std::vector<uint32_t>& values);
// A frame's bytes: its head and its columns.
bytes anm_frame_bytes(const anm_frame& f);
// palette: 768 bytes of blue, green, red.
bytes anm_file(const bytes& palette, const std::vector<bytes>& frames);
