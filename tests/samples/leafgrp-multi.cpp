// Sample GRP picture: a striped ball on a gradient, with its palette and a round mask beside it.
#include "leaf_tiles_writer.h"
#include "samples.h"

VMX_SAMPLES(leafgrp_multi, "leafgrp-multi") {
    const int w = 40, h = 30;
    bytes pixels, mask;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const int dx = x - 20, dy = y - 15, d = dx * dx + dy * dy;
            pixels.push_back((uint8_t)(d < 144 ? 16 + (y / 3) % 2 : y / 4));
            mask.push_back((uint8_t)(d < 144 ? 255 : d < 196 ? 128 : 0));
        }
    }
    std::vector<c16_entry> palette;
    for (int i = 0; i < 8; i++) palette.push_back({(uint8_t)i, (uint8_t)(20 + 25 * i), (uint8_t)(40 + 20 * i), 160});
    palette.push_back({16, 230, 60, 50});
    palette.push_back({17, 250, 240, 230});
    return {{"ball.GRP", make_leaf_grp_positioned(120, 64, w, h, pixels)},
            {"ball.C16", make_c16(palette)},
            {"ball.MSK", mask}};
}
