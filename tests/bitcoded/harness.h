// Running the bit-coded picture plug-ins through the reference host on temporary files, and what the tests
// compare their pictures with.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_runner.h"
#include "test_files.h"
#include "vmxhost.h"

// A picture as the tests expect it: the fields of _pixelinfo and the pixels top row first, one byte per pixel
// for 4 and 8 bits (the index), three (blue, green, red) for 24.
struct expected_picture {
    int32_t left = 0;
    int32_t top = 0;
    int32_t source_depth = 0;
    uint8_t transparent[4] = {0, 0, 0, 0xFF};
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bit_count = 8;
    uint32_t colours_used = 0;
    uint32_t size_image = 0;
    std::vector<RGBQUAD> palette;  // entries past these must be zero
    bytes pixels;
};

// Every field of the _pixelinfo and the whole pixel block (padding included) must match.
void expect_picture(const vmx::picture& pic, const expected_picture& want);

// The bottom-up block for top-down pixels as expected_picture holds them.
bytes pixel_block(const bytes& pixels, int32_t width, int32_t height, uint16_t bit_count);

// Deterministic test pictures: a gradient with runs and a sprinkle of noise, so a coder finds copies as well as
// literals. Values are below `levels`.
bytes pattern_indices(uint32_t width, uint32_t height, uint32_t levels, uint32_t seed = 1);
// Blue, green, red triples of a smooth gradient with flat areas and noise.
bytes pattern_bgr(uint32_t width, uint32_t height, uint32_t seed = 1);
// 0xRRGGBB entries of a colourful palette.
std::vector<uint32_t> pattern_palette(size_t entries);
// The palette as the plug-ins hand it out.
std::vector<RGBQUAD> rgbquads(const std::vector<uint32_t>& palette);

// A host record whose progress callback cancels when `done` reaches cancel_at, counting the reports.
struct cancelling_host {
    explicit cancelling_host(int cancel_at);
    ~cancelling_host();
    _callbackinfo* cb() { return test_host().cb(); }
    int reports = 0;
};
