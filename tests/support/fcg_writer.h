// FCG pictures for tests and samples: blocks of any of the 26 types, and whole pictures coded with the shortest.
#pragma once

#include <cstdint>

#include "test_files.h"

// Appends to out the block of `type` that gives the 64 values v (index 8 x row + column, row 0 the lowest), and
// answers true; false (out unchanged) when that type cannot give them. Doubled types skip 8 bytes of 0xEE.
bool fcg_block(uint32_t type, const uint8_t v[64], bytes& out);

// An FCG file of width x height (multiples of 4, at least 8) from blue, green, red pixels, bottom row first; each
// block is coded with the shortest type that gives it.
bytes make_fcg(uint32_t width, uint32_t height, const bytes& bgr);
// The same with blocks given as bytes: planes[k] holds plane k's blocks, all of them, in order.
bytes make_fcg_from_blocks(uint32_t width, uint32_t height, const bytes planes[3]);
