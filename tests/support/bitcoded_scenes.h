// Small scenes for the sample files of the bit-coded pictures: a sunset over hills, in palette or true colour.
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

// 0xRRGGBB entries running from night blue through orange to green, `levels` of them (2..256).
std::vector<uint32_t> sunset_palette(uint32_t levels);
// Palette indices below `levels`, top row first: sky bands, a sun, two hills.
bytes sunset_indices(uint32_t width, uint32_t height, uint32_t levels);
// The same scene as blue, green, red triples, with smooth gradients.
bytes sunset_bgr(uint32_t width, uint32_t height);
