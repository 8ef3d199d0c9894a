// Small scenes for the sample files of the bit-coded pictures.
#include "bitcoded_scenes.h"

namespace {

struct rgb {
    int r, g, b;
};

// Where a pixel falls in the scene, as a shade 0..1023: the hills sit in the lowest band, the sky above 350
// (clear of the hills even in a 16-entry palette) darkens upwards, the sun is brightest.
int shade(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    int64_t sx = (int64_t)width * 2 / 3, sy = (int64_t)height * 2 / 5, radius = (int64_t)height / 5 + 1;
    int64_t dx = (int64_t)x - sx, dy = (int64_t)y - sy;
    int64_t hill1 = (int64_t)height * 3 / 4 - ((int64_t)x * (int64_t)(width - x)) * (int64_t)height / ((int64_t)width * width * 2 + 1);
    int64_t hill2 = (int64_t)height * 5 / 6 - ((int64_t)x % (width / 2 + 1)) * (int64_t)height / (4 * (int64_t)width + 1);
    if ((int64_t)y > hill2) return 40 + (int)((x / 4 + y) % 3) * 30;
    if ((int64_t)y > hill1) return 160 + (int)((x / 6) % 2) * 40;
    if (dx * dx + dy * dy <= radius * radius) return 1000;
    return 350 + (int)(y * 600 / (height + 1));
}

rgb colour_of(int s) {
    if (s < 300) return {30 + s / 8, 90 + s / 3, 30};                      // hills
    if (s >= 1000) return {255, 240, 160};                                 // sun
    int t = s - 300;                                                       // sky: night blue to orange
    if (t > 700) t = 700;
    return {20 + t * 235 / 700, 20 + t * 130 / 700, 110 - t * 70 / 700};
}

}  // namespace

std::vector<uint32_t> sunset_palette(uint32_t levels) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < levels; i++) {
        rgb c = colour_of((int)(i * 1023 / (levels - 1)));
        out.push_back((uint32_t)c.r << 16 | (uint32_t)c.g << 8 | (uint32_t)c.b);
    }
    return out;
}

bytes sunset_indices(uint32_t width, uint32_t height, uint32_t levels) {
    bytes out;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) out.push_back((uint8_t)(shade(x, y, width, height) * (levels - 1) / 1023));
    return out;
}

bytes sunset_bgr(uint32_t width, uint32_t height) {
    bytes out;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            rgb c = colour_of(shade(x, y, width, height));
            out.push_back((uint8_t)c.b);
            out.push_back((uint8_t)c.g);
            out.push_back((uint8_t)c.r);
        }
    }
    return out;
}
