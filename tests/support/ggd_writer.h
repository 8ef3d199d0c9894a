// GGD pictures for tests and samples: a BITMAPINFOHEADER, a palette, the size word and the rows packed with LZSS.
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
