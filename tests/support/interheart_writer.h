// InterHeart CG pictures for tests and samples: the 10-byte header, the palette and LZSS-packed bands.
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

struct ihcg_picture {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 8;               // 1, 2, 4, 8, 16 or 32
    std::vector<uint32_t> palette;   // 0xRRGGBB, 2^depth entries for depths up to 8
    bytes rows;                      // stored rows, top row first: width x depth / 8 bytes (3 x width for 32)
};

// The rows cut into bands (144 rows, 4 for depth 16, 80 for depth 32) and each band stored column unit by column
// unit, every row of the band for one unit before the next.
bytes ihcg_bands(const ihcg_picture& p);
// The file: header, palette, and the bands packed with the InterHeart layout and its end word.
bytes make_ihcg(const ihcg_picture& p);
// The same with the unpacked data given (p.rows not used).
bytes make_ihcg_unpacked(const ihcg_picture& p, const bytes& unpacked);
