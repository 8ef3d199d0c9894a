// Sample C25 sprite table: two positioned tiles, a brick wall and a patch of grass.
#include "c24_writer.h"
#include "samples.h"

namespace {

// Builds a 32 by 24 tile at the given offset, either bricks or grass, as blue-green-red byte
// triples; its opacity list is left empty.
c24_picture tile(int32_t x, int32_t y, bool bricks) {
    c24_picture p;
    p.width = 32;
    p.height = 24;
    p.x = x;
    p.y = y;
    for (uint32_t row = 0; row < p.height; row++) {
        for (uint32_t col = 0; col < p.width; col++) {
            uint8_t r, g, b;
            if (bricks) {
                // Horizontal mortar every 8 rows and vertical joints every 16 columns, shifted by
                // 8 on odd courses: on row 9 (course 1), column 8 is mortar because 8 + 8 = 16.
                bool mortar = row % 8 == 0 || (col + (row / 8 % 2) * 8) % 16 == 0;
                r = mortar ? 200 : (uint8_t)(150 + (col * 7 + row * 3) % 30);
                g = mortar ? 200 : 60;
                b = mortar ? 190 : 40;
            } else {
                r = (uint8_t)(30 + (col * 13 + row * 7) % 40);
                g = (uint8_t)(140 + (col * 5 + row * 11) % 80);
                b = 30;
            }
            p.pixels.push_back(b);
            p.pixels.push_back(g);
            p.pixels.push_back(r);
        }
    }
    return p;
}

}  // namespace

VMX_SAMPLES(c25_multi, "c25-multi") {
    // The grass tile sits one tile to the right of the wall and one tile height above it.
    return {{"tiles.C25", make_c25({tile(0, 0, true), tile(32, -24, false)})}};
}
