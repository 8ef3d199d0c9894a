// KGB pictures for tests and samples: a bitmap's bytes coded with the 2-bit prediction codes.
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

struct kgb_picture {
    uint8_t kind = 0;  // 0 palette indices, 1 blue, green, red
    uint32_t width = 0;
    uint32_t height = 0;
    bytes pixels;                   // rows bottom row first, width (kind 0) or 3 x width bytes each, no padding
    std::vector<uint32_t> palette;  // 0xRRGGBB, stored as the colour count (256 stored as 0 for kind 0)
};

// The codes for every byte of the padded rows: a byte that a code's source holds takes that code (below, then
// left, then below-left), any other a literal. Sources before the picture count as 0.
bytes make_kgb(const kgb_picture& p);
