// Running the bitmap-based picture plug-ins (BBM, NHB, GainaxDAT, IAF) and the C24 and C25 sprite tables through
// the reference host on inputs written to temporary files, and comparing what they hand out field by field.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bmp_writer.h"
#include "expect_picture.h"
#include "plugin_runner.h"
#include "test_files.h"
#include "vmxhost.h"

// What the BMP reader makes of a bitmap built from img: the header as the file stores it (with the fields the
// reader sets: positive height, compression 0, pels 1 and 1), the palette and the padded bottom-up rows.
// header_at is where the 40-byte info header starts in file.
expected_picture expected_bitmap(const bmp_image& img, const bytes& file, size_t header_at);

// A picture a few dozen pixels wide with every palette entry or channel in use: bit_count 1, 4, 8 or 24.
bmp_image pattern_image(int32_t width, int32_t height, uint16_t bit_count);
// A small 8-bit bitmap with a 16-entry palette: cheap to sweep.
bmp_image small_image();

// Complements the first `end` bytes, whatever the bitmap's depth.
bytes invert_head(bytes b, size_t end);

// An input a plug-in must read as the bitmap `plain` disguises, built from img.
struct accepted_row {
    const char* what;
    bytes input;
    bmp_image img;
    bytes plain;       // the bitmap the input disguises, for the header fields
    size_t header_at;  // where its info header starts
};
void expect_accepted(plugin_runner& p, const accepted_row& r);

// An input both exports must refuse with ERR_NOT_SUPPORTED.
struct rejected_row {
    const char* what;
    bytes input;
};
void expect_rejected(plugin_runner& p, const rejected_row& r);
