// Sample C24 sprite table: three round sprites with transparent corners at different positions, one slot empty.
#include "c24_writer.h"
#include "samples.h"

namespace {

c24_picture ball(uint32_t size, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
    c24_picture p;
    p.width = size;
    p.height = size;
    p.x = x;
    p.y = y;
    double c = size / 2.0;
    for (uint32_t row = 0; row < size; row++) {
        for (uint32_t col = 0; col < size; col++) {
            double dx = col + 0.5 - c, dy = row + 0.5 - c;
            double d = (dx * dx + dy * dy) / (c * c);
            // Lit from the top left: brighter towards it.
            double light = 1.0 - 0.6 * ((dx + dy) / (2 * c) + 0.5);
            p.pixels.push_back((uint8_t)(int)(b * light));
            p.pixels.push_back((uint8_t)(int)(g * light));
            p.pixels.push_back((uint8_t)(int)(r * light));
            p.opaque.push_back(d <= 1.0);
        }
    }
    return p;
}

}  // namespace

VMX_SAMPLES(c24_multi, "c24-multi") {
    return {{"balls.C24", make_c24({ball(32, 10, 8, 230, 40, 40), std::nullopt, ball(24, -60, 20, 40, 200, 60),
                                    ball(16, 100, -4, 60, 80, 240)})}};
}
