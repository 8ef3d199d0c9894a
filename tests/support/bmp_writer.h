// A small BMP encoder for tests and sample files: plain, RLE8/RLE4 and bit-field bitmaps, with or without the
// file header, bottom-up or top-down, and overrides for building broken headers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "test_files.h"

enum : uint32_t { BMP_RGB = 0, BMP_RLE8 = 1, BMP_RLE4 = 2, BMP_BITFIELDS = 3, BMP_R565 = 0x35363552 };

struct bmp_image {
    int32_t width = 0;
    int32_t height = 0;              // positive; bmp_options::top_down stores it negated
    uint16_t bit_count = 8;          // 1, 2, 4, 8, 16, 24 or 32
    std::vector<uint32_t> palette;   // 0xRRGGBB per entry
    std::vector<bytes> rows;         // top row first, ceil(width * bit_count / 8) bytes each, unpadded
};

struct bmp_options {
    bool file_header = true;
    bool top_down = false;           // negative height, top row stored first
    bool core_header = false;        // 12-byte header: u16 sizes, three-byte palette entries
    uint32_t compression = BMP_RGB;  // written as given; BMP_RLE8 and BMP_RLE4 encode the rows
    uint32_t masks[3] = {0, 0, 0};   // red, green, blue; written after the info header for BMP_BITFIELDS
    uint16_t magic = 0x4D42;         // "BM"
    uint32_t header_size = 0;        // 0: 40 (12 for core_header); other sizes write a zero-padded longer header
    int64_t clr_used = -1;           // -1: the palette's entry count when it is not 2^bit_count, else 0
    int64_t size_image = -1;         // -1: the pixel data's length
    int64_t off_bits = -1;           // -1: where the pixel data starts
    std::optional<bytes> pixel_data; // written instead of the encoded rows (hand-made RLE codes, short data)
    bytes trailing;                  // appended after the pixel data
};

// The whole bitmap: file header (unless left out), info header, masks, palette and pixel data.
bytes make_bmp(const bmp_image& img, const bmp_options& opt = {});

// The rows as stored: padded to 4 bytes each, bottom row first unless top_down.
bytes bmp_pixel_rows(const bmp_image& img, bool top_down = false);

// RLE8 (bit_count 8) or RLE4 (bit_count 4) codes of the rows, bottom row first: runs of equal pixels, absolute
// blocks otherwise, end of line after each row and end of bitmap at the end.
bytes bmp_rle_encode(const bmp_image& img);
