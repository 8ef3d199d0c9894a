// SPL sprite sheets for tests: the rectangle table, the sheet's size, the 8-bit palette and the codes, and a
// small encoder of each layout's codes.
#pragma once

#include <array>
#include <vector>

#include "test_files.h"

using spl_rect = std::array<uint16_t, 4>;  // x1, y1, x2, y2

// palette: 1024 bytes for the 8-bit layout, none for the 24-bit one.
bytes spl_file(const std::vector<spl_rect>& rects, uint32_t width, uint32_t height, const bytes& palette,
               const bytes& codes);

// Codes for pixels top row first (blue, green, red triples or indices): repeats or fills of runs, copies of the
// row above, literal runs.
bytes spl_codes24(const bytes& bgr, uint32_t width);
bytes spl_codes8(const bytes& indices, uint32_t width);
