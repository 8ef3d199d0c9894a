// SP sprite sheets for tests: the rectangle table, the unread block, the canvas fields and the LZSS data.
#pragma once

#include <array>
#include <vector>

#include "test_files.h"

using sp_rect = std::array<uint16_t, 4>;  // x1, y1, x2, y2

// The canvas fields say width x height x 2 unpacked bytes unless `unpacked` is given.
bytes sp_file(const std::vector<sp_rect>& rects, uint32_t width, uint32_t height, const bytes& lzss,
              int64_t unpacked = -1, int16_t a = 0, int16_t b = 0);
// The canvas pixels (u16, top row first) packed as the format's packer does: references only to what it wrote.
bytes sp_pack(const std::vector<uint16_t>& pixels);
