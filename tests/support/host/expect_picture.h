// What a handed-out picture must hold, and the one comparison every plug-in test makes with it.
#pragma once

#include <vector>

#include "test_files.h"
#include "vmxhost.h"

// Every field of _pixelinfo and the whole pixel block. The header fields not listed are fixed: biSize 40, one
// plane, no compression, 1 pel per metre both ways.
struct expected_picture {
    int32_t left = 0;
    int32_t top = 0;
    int32_t source_depth = 0;
    uint8_t transparent[4] = {0, 0, 0, 0xFF};
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bit_count = 8;
    uint32_t size_image = 0;
    uint32_t colours_used = 0;
    uint32_t colours_important = 0;
    std::vector<RGBQUAD> palette;  // entries past these must be zero
    // The pixels top row first, one byte per pixel for 4 and 8 bits (the index), three (blue, green, red) for
    // 24; or, where `block` is given, the whole block as the plug-in hands it out, bottom row first, padding
    // included.
    bytes pixels;
    bytes block;
};

// Every field must match, and the whole block (padding included), which must be as large as the header says.
void expect_picture(const vmx::picture& pic, const expected_picture& want);

// The bottom-up block for top-down pixels as expected_picture holds them (4, 8 or 24 bits).
bytes pixel_block(const bytes& pixels, int32_t width, int32_t height, uint16_t bit_count);
