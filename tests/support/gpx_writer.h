// GPX test files: the header, command writers for hand-made bit streams, and a greedy encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "bit_writer.h"
#include "test_files.h"

struct gpx_fields {
    uint32_t x = 0, y = 0, width = 1, height = 1;
    uint32_t scan_mode = 0;           // 0 rows, anything else columns
    std::vector<uint32_t> palette;    // 0xRRGGBB for entries 10.. (up to 236; missing ones are 0)
};

bytes gpx_file(const gpx_fields& f, const bytes& stream);

void gpx_put_literal(bit_writer& w, uint8_t pixel);
// Copies by source kind: k indexes the offset tables (same line -1, -2, -4, -6, -8, -12, -16, -20; other lines
// -20, -16, -12, -8, -6, -4, -2, -1, 0, 1, 2, 4, 6, 8, 12, 16); lengths 2..1359.
void gpx_put_copy_same_line(bit_writer& w, unsigned k, uint32_t length);
void gpx_put_copy_line_before(bit_writer& w, unsigned k, uint32_t length);
void gpx_put_copy_lines_back(bit_writer& w, uint32_t lines_back, unsigned k, uint32_t length);  // 2..7 back

// The bit stream of pixels (top row first, one per pixel) in row or column order: the longest copy of two or
// more pixels from any source, else a literal.
bytes gpx_encode(const bytes& pixels, uint32_t width, uint32_t height, bool columns);
