// JPEG files for tests and samples, made and read back with libjpeg itself.
#pragma once

#include <cstdint>

#include "test_files.h"

// Interleaved samples, top row first: 1 (grey), 2 (an unnamed two-component space), 3 (red, green, blue) or
// 4 (CMYK) components per pixel.
struct jpeg_image {
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 3;
    bytes samples;
};

struct jpeg_options {
    int quality = 90;
    bool progressive = false;
    bool jfif = true;            // write the JFIF marker (with the densities below)
    uint16_t x_density = 72;
    uint16_t y_density = 72;
    uint8_t density_unit = 1;    // dots per inch
    unsigned restart_interval = 0;  // MCUs between restart markers; 0: none
    bool rgb_as_stored = false;     // three components stored as RGB rather than YCbCr
    bool cmyk_as_ycck = false;      // four components stored as YCCK rather than CMYK
};

bytes make_jpeg(const jpeg_image& img, const jpeg_options& opt = {});

// What libjpeg itself decodes from a file: grey as one byte per pixel, colour as blue, green, red, four
// components as stored. Top row first.
jpeg_image decode_jpeg_reference(const bytes& file);

// A picture with a smooth gradient and a few hard edges, of the given component count.
jpeg_image jpeg_test_image(uint32_t width, uint32_t height, int components);
