// The palettes a Director bitmap without a CLUT is shown with: tables of the format chosen by palette_id,
// entries as 0xRRGGBB.
#pragma once

#include <array>
#include <cstdint>

using palette_256 = std::array<uint32_t, 256>;
using palette_16 = std::array<uint32_t, 16>;

// The 256-entry table of an 8-bit bitmap: one for each of -1, -2, -3, -4, -5, -6, -100 and -101, and the colour
// cube for every other id.
const palette_256& builtin_palette_256(int32_t palette_id);
// The 16-entry table of a 4-bit bitmap, chosen the same way.
const palette_16& builtin_palette_16(int32_t palette_id);
