// GGD and GGA pictures for tests and samples: rows packed with LZSS behind a BITMAPINFOHEADER, a palette and a
// size word (GGD), or behind a position and a size (GGA).
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

struct ggd_picture {
    int32_t width = 0;
    int32_t height = 0;  // negative: rows stored top row first
    uint16_t bit_count = 8;
    uint32_t colours_used = 0;      // the header's count (0: 2^bits for 8 bits or fewer)
    std::vector<uint32_t> palette;  // 0xRRGGBB, as many as the header says the file holds
    bytes rows;                     // the padded rows in the order stored
};

bytes make_ggd(const ggd_picture& p);

// A GGA file: the 12-byte header and the 24-bit rows (top row first, width x 3 bytes each) packed.
bytes make_gga(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& rows);
