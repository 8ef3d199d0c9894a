// GWD pictures and containers for tests and samples: the count code, the fold predictor and run packing, over
// the MSB-first bit writer.
#pragma once

#include <cstdint>
#include <vector>

#include "bit_writer.h"
#include "test_files.h"

// The count code of a run of code + 1 values: n - 1 zero bits, a one bit, then n bits of code - (2^n - 2).
void put_gwd_count(bit_writer& w, uint32_t code);

// One run: 3 bits b and the count code of count - 1; for b > 0 the values follow in b + 1 bits each.
void put_gwd_run(bit_writer& w, uint32_t b, const std::vector<uint32_t>& values_or_count_zeros);
void put_gwd_zero_run(bit_writer& w, uint32_t count);

// The values that make a channel row decode to `pixels` (the inverse of the fold predictor).
std::vector<uint32_t> gwd_fold(const uint8_t* pixels, uint32_t width, uint32_t step);
// A channel row's values packed as runs: zeros as b = 0 runs, others in the fewest bits (at least 2) that hold
// the run's largest value; runs at most max_run long.
void put_gwd_values(bit_writer& w, const std::vector<uint32_t>& values, uint32_t max_run = 40);

// "GWD", width and height big-endian, depth, then the bit stream.
bytes gwd_picture(uint16_t width, uint16_t height, uint8_t depth, const bytes& stream);
// A 24-bit picture of top-down blue, green, red pixels.
bytes gwd_colour(uint16_t width, uint16_t height, const bytes& bgr);
// An 8-bit picture of top-down values.
bytes gwd_grey(uint16_t width, uint16_t height, const bytes& plane);

// The trailing records of a container: form 2 (32 bytes, 12-byte parts) or form 1 (8 bytes, 8-byte parts);
// each record gives whether G1 and G2 are 1; then the final byte.
struct gwd_record {
    bool g1 = false, g2 = false;
};
bytes gwd_trailer(int form, const std::vector<gwd_record>& records = {}, uint8_t final_byte = 0);
// A container: L1, the colour picture, F and (when alpha is not empty) L2 and the alpha picture, then trailer.
bytes gwd_container(const bytes& colour, const bytes& alpha, const bytes& trailer);
