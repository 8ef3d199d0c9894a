// WFC test files: the header, the number codes and a small encoder of the pixel codes.
#pragma once

#include <cstdint>

#include "bit_writer.h"
#include "test_files.h"

// k one bits, a 0, k + 1 bits: the value v (0, 1 | 2..5 | 6..13 | ...).
void put_wfc_number(bit_writer& w, uint64_t v);
// The signed value s as a number: 0, -1, 1, -2, 2, ... are 0, 1, 2, 3, 4, ...
void put_wfc_signed(bit_writer& w, int s);

bytes wfc_file(uint32_t width, uint32_t height, uint8_t literal_flag, const bytes& stream, uint8_t depth = 24);

// Blue, green, red triples, rows in decoding order (the first is the bottom row): runs of the last pixel, U and
// UR when they match, else the left neighbour plus deltas.
bytes wfc_encode(const bytes& bgr, uint32_t width, uint32_t height);
