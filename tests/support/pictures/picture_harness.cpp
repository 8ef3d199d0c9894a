// Running plug-ins on temporary files and comparing what they hand out.
#include "picture_harness.h"

#include <cstring>

namespace {

uint32_t next_random(uint32_t& state) {
    // A linear congruential step. The result is bits 16 to 30 of the new state, so it lies in
    // 0..32767.
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
}

}  // namespace

bytes pattern_indices(uint32_t width, uint32_t height, uint32_t levels, uint32_t seed) {
    bytes out(width * height);
    uint32_t state = seed;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            // Needs `levels` of at least 1, as the modulo divides by it. For example, x = 6, y = 4
            // gives 2 + 2 + 24/17 = 5, then 5 % levels.
            uint32_t v = (x / 3 + y / 2 + (x * y) / 17) % levels;
            // About one pixel in seven is replaced by a random level. A hit draws a second number,
            // so later draws depend on earlier hits.
            if (next_random(state) % 7 == 0) v = next_random(state) % levels;
            out[y * width + x] = (uint8_t)v;
        }
    }
    return out;
}

bytes pattern_bgr(uint32_t width, uint32_t height, uint32_t seed) {
    bytes out(3 * width * height);
    uint32_t state = seed;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            uint8_t* p = &out[3 * (y * width + x)];
            // Blue ramps from 0 to 255 across the row; the divisor is 1 for width 1. For example,
            // width 5, x = 2 gives 2*255/4 = 127.
            p[0] = (uint8_t)(x * 255 / (width > 1 ? width - 1 : 1));
            // Green rises by 40 every two rows; the byte cast wraps it.
            p[1] = (uint8_t)((y / 2) * 40);
            p[2] = (uint8_t)((x / 4 + y) * 9);
            // Adds -2..2 to green in unsigned arithmetic; the byte cast wraps the result.
            if (next_random(state) % 5 == 0) p[1] = (uint8_t)(p[1] + next_random(state) % 5 - 2);
            if (next_random(state) % 11 == 0) p[2] = (uint8_t)next_random(state);
        }
    }
    return out;
}

std::vector<uint32_t> pattern_palette(size_t entries) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < entries; i++) {
        // For example, entry 1 gives red 37, green 91, blue 254, that is 0x255BFE.
        uint32_t r = (uint32_t)(i * 37 % 256), g = (uint32_t)(i * 91 % 256), b = (uint32_t)(255 - i % 256);
        out.push_back(r << 16 | g << 8 | b);
    }
    return out;
}

std::vector<RGBQUAD> rgbquads(const std::vector<uint32_t>& palette) {
    std::vector<RGBQUAD> out;
    // `RGBQUAD` is blue, green, red, reserved, so each 0xRRGGBB is split low byte first.
    for (uint32_t c : palette) out.push_back(RGBQUAD{(BYTE)(c & 0xFF), (BYTE)(c >> 8 & 0xFF), (BYTE)(c >> 16 & 0xFF), 0});
    return out;
}

expected_picture picture8(int32_t width, int32_t height, const bytes& indices_top_first,
                          std::vector<RGBQUAD> palette, int32_t left, int32_t top) {
    expected_picture e;
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    e.bit_count = 8;
    e.palette = std::move(palette);
    e.pixels = indices_top_first;
    return e;
}

