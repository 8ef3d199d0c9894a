// What the tests of the GF, VRS, IPF, PT1 and IPQ plug-ins share.
#include "gf_family.h"

bytes test_indices(uint32_t width, uint32_t height, uint32_t levels, uint32_t seed) {
    bytes out(width * height);
    // The seed is mixed by a large multiplier, so nearby seeds start far apart; the state then
    // steps as a linear congruential generator once per pixel.
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            state = state * 1103515245u + 12345u;
            // The base is diagonal bands, 5 columns by 3 rows per step, cycling through levels.
            uint32_t v = (x / 5 + y / 3) % levels;
            // About one pixel in 11 takes a noise value from the state.
            if ((state >> 16) % 11 == 0) v = (state >> 8) % levels;
            // Rows 6, 13, 20 and so on copy the row above whole, overriding any noise.
            if (y % 7 == 6 && y > 0) v = out[(y - 1) * width + x];
            out[y * width + x] = (uint8_t)v;
        }
    }
    return out;
}

std::vector<uint32_t> test_colours(size_t entries) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < entries; i++)
        out.push_back((uint32_t)((i * 37 + 11) % 256 << 16 | (i * 91 + 7) % 256 << 8 | (255 - i) % 256));
    return out;
}

std::vector<RGBQUAD> rgbquads(const std::vector<std::optional<uint32_t>>& colours) {
    std::vector<uint32_t> plain;
    for (const auto& c : colours) plain.push_back(c.value_or(0));
    return rgbquads(plain);
}

std::vector<std::optional<uint32_t>> present(const std::vector<uint32_t>& colours) {
    return {colours.begin(), colours.end()};
}
