// Sample LeafGRP2 picture: a sunset gradient with a sun, and a mask that fades out at the edges.
#include "leaf_tiles_writer.h"
#include "samples.h"

VMX_SAMPLES(leafgrp2_multi, "leafgrp2-multi") {
    const int w = 36, h = 24;
    std::vector<uint16_t> colour;
    for (int row = 0; row < h; row++) {  // bottom row first
        const int y = h - 1 - row;
        for (int x = 0; x < w; x++) {
            const int dx = x - 18, dy = y - 14, d = dx * dx + dy * dy;
            colour.push_back(d < 30 ? rgb15(31, 30, 10) : rgb15(31 - y / 2, 8 + y / 2, 6 + y));
        }
    }
    bytes mask;
    for (int y = 0; y < h; y++)  // top row first
        for (int x = 0; x < w; x++) mask.push_back((uint8_t)(x < 4 || x >= w - 4 || y < 3 ? 64 * (x % 4) : 255));
    return {{"sunset.LeafGRP2", make_leafgrp2(w, h, colour, &mask)}};
}
