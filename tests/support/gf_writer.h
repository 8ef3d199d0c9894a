// Test writers of GF pictures: the header, the column codes one by one, a small encoder, and the pixels that
// four planes show.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

struct gf_fields {
    std::string signature = "Do_ver 1.00     ";  // 16 bytes are written, padded with NULs
    std::array<uint16_t, 16> palette{};           // stored as given; red bits 0-3, blue 4-7, green 8-11
    uint16_t position = 0;                        // 8-pixel units of an 80-unit screen
    uint16_t width = 0, height = 0;
};
// A palette of 16 words with the top bits set: entry i has red i, blue 15 - i, green (i * 5) & 15.
std::array<uint16_t, 16> gf_test_palette();
bytes gf_file(const gf_fields& f, const bytes& code);

// A row value: the bytes of planes 0, 1, 2, 3 at one row and byte column.
using gf_row_value = std::array<uint8_t, 4>;

// The codes, appended in order.
struct gf_code {
    bytes out;
    // 0x00-0x7F: s rows from `columns_back` (0..63) columns to the left, absolute row `row` (0..511) on.
    gf_code& copy_from(unsigned columns_back, unsigned row);
    // 0x80-0x8F: one row value whose plane 0 byte is below 16.
    gf_code& value(const gf_row_value& v);
    // 0x90-0x9F: the repeat count s, 2..17.
    gf_code& repeat(unsigned s);
    // 0xA0-0xBF: 1..32 row values.
    gf_code& values(const std::vector<gf_row_value>& v);
    // 0xC0-0xCF: n rows (1..263) copied from `up` (1 or 2) rows above.
    gf_code& copy_up(unsigned up, unsigned n);
    // 0xD0-0xD7: n rows (1..263), each the row value to its left.
    gf_code& copy_left(unsigned n);
    // 0xD8-0xDF: n rows (1..263) of the value left of the first.
    gf_code& repeat_left(unsigned n);
    // 0xE0-0xFF: the code and its operand bytes as they follow it.
    gf_code& row_code(uint8_t code, const bytes& operands = {});
};

// Byte columns (width / 8 of them) of 4-bit pixels, top row first, as planes: planes[k][row * 80 + column].
std::array<bytes, 4> gf_planes_of(const bytes& pixels, uint32_t width, uint32_t height);
// The pixels that the planes show in a picture width x height (only whole byte columns; the rest 0).
bytes gf_pixels_of(const std::array<bytes, 4>& planes, uint32_t width, uint32_t height);
// Codes for the pixels: literal rows, copies from above and from the left, and fills of 0x00 or 0xFF.
bytes gf_encode(const bytes& pixels, uint32_t width, uint32_t height);
