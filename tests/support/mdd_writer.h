// MDD animations for tests: the header, offsets, palette and frame codes, and a small encoder of frames.
#pragma once

#include <vector>

#include "test_files.h"

// palette: 708 bytes of red, green, blue.
bytes mdd_file(uint32_t width, uint32_t height, const bytes& palette, const std::vector<bytes>& frames);
// Codes for pixels top row first: copies of the row above (dx 0), repeats of the pixel before, literal runs.
bytes mdd_codes(const bytes& pixels, uint32_t width, uint32_t height);
