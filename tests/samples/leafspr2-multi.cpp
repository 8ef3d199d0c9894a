// Sample LeafSPR2 file: two frames of a bouncing ball built from cells, one frame placed left of its origin.
#include "leaf_tiles_writer.h"
#include "samples.h"

static std::vector<uint16_t> ball_cell(int w, int h, int shade) {
    std::vector<uint16_t> pixels;
    for (int row = 0; row < h; row++) {  // bottom row first
        for (int x = 0; x < w; x++) {
            const int dx = 2 * x - (w - 1), dy = 2 * row - (h - 1);
            const bool inside = dx * dx + dy * dy <= (w - 1) * (w - 1);
            pixels.push_back(inside ? rgb15(31, (unsigned)(shade + row) % 32, 4) : rgb15(2, 4, 12));
        }
    }
    return pixels;
}

VMX_SAMPLES(leafspr2_multi, "leafspr2-multi") {
    std::vector<spr2_cell> cells = {
        {0, 0, 24, 24, ball_cell(24, 24, 4)},
        {4, 24, 16, 6, std::vector<uint16_t>(16 * 6, rgb15(8, 8, 8))},  // shadow
        {-8, -12, 20, 20, ball_cell(20, 20, 12)},
        {-6, 18, 16, 4, std::vector<uint16_t>(16 * 4, rgb15(6, 6, 6))},
    };
    return {{"bounce.LeafSPR2", make_leafspr2({0, 2}, cells)}};
}
