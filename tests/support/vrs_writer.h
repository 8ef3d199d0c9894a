// Test writers of VRS pictures: the header, the LZ codes one by one, and a small encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

struct vrs_fields {
    std::string signature = std::string("DO\0\0", 4);  // 4 bytes
    uint16_t width = 0, height = 0, x = 0, y = 0;
    std::vector<uint32_t> palette;  // 0xRRGGBB, up to 256 (the rest black)
};
bytes vrs_file(const vrs_fields& f, const bytes& code);

// The codes, appended in order.
struct vrs_code {
    bytes out;
    // 1..319 literal bytes.
    vrs_code& literals(const bytes& b);
    // n + 1 copies (n 1..319) of the last byte produced.
    vrs_code& fill(unsigned n);
    // n bytes (3..265) from `distance` (1..4096) bytes back.
    vrs_code& copy(unsigned distance, unsigned n);
};

// Each row of the pixels (top row first) coded on its own: copies of up to 4096 bytes back, fills and literals.
bytes vrs_encode(const bytes& pixels, uint32_t width, uint32_t height);
