// Test writer for EDP pictures: the header, the palette, the flag, code and literal streams, and the mask.
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

struct edp_codes {
    std::vector<int> flags;  // 0 literal, 1 copy
    bytes codes, literals;
    edp_codes& literal(const bytes& px);                  // one pixel: 1 or 3 bytes
    edp_codes& copy(uint32_t offset_index, uint32_t n);   // n 3..18 from the fixed neighbour offset_index
};

struct edp_fields {
    uint16_t bits = 8;
    uint32_t width = 1, height = 1;
    uint16_t x = 0, y = 0;
    std::vector<uint32_t> palette;  // 0xRRGGBB (8 bits)
    std::vector<int> mask;          // one entry a pixel, bottom row first; empty: kind 1
};
bytes make_edp(const edp_fields& f, const edp_codes& c);
