// C24 and C25 sprite tables for tests and samples.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "test_files.h"

struct c24_picture {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    bytes pixels;   // top row first, width * 3 bytes per row, blue, green, red
    bytes opaque;   // C24: one flag per pixel (0 = transparent gap); empty: every pixel opaque
};

// Where the writer put things, for tests that patch a file.
struct c24_layout {
    std::vector<uint32_t> picture_offsets;           // per slot, 0 for an empty slot
    std::vector<std::vector<uint32_t>> row_offsets;  // per slot, top row first
};

// A C24 file: rows as (skip, count, pixels) pairs, counts as bytes below 256 pixels of width, else u16.
bytes make_c24(const std::vector<std::optional<c24_picture>>& slots, c24_layout* layout = nullptr);
// A C25 file: plain rows of 3W bytes, each followed by `row_pad` bytes (the format wants at least 3).
bytes make_c25(const std::vector<std::optional<c24_picture>>& slots, c24_layout* layout = nullptr,
               uint32_t row_pad = 3);

// The bytes of one C24 row (pairs and pixels) of a picture.
bytes c24_row(const c24_picture& p, uint32_t row);
