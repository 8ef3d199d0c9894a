// Sample SPL files: a 24-bit sheet of three framed gradients and an 8-bit sheet of striped tiles, each cut into
// rectangles with a placeholder among them.
#include "samples.h"
#include "spl_writer.h"

VMX_SAMPLES(dospl_multi, "dospl-multi") {
    const uint32_t w = 96, h = 32;
    bytes bgr;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            const bool frame = x % 32 == 0 || x % 32 == 31 || y == 0 || y == h - 1;
            const uint8_t t = (uint8_t)(x % 32 * 8);
            const uint32_t tile = x / 32;
            if (frame)
                bgr.insert(bgr.end(), {30, 30, 30});
            else
                bgr.insert(bgr.end(), {(uint8_t)(tile == 0 ? t : 40), (uint8_t)(tile == 1 ? t : 80), (uint8_t)(tile == 2 ? t : 120)});
        }
    const std::vector<spl_rect> rects = {{0, 0, 32, 32}, {0, 0, 1, 1}, {32, 0, 64, 32}, {64, 0, 96, 32}};

    bytes palette;
    for (uint32_t i = 0; i < 256; i++) palette.insert(palette.end(), {(uint8_t)(i * 3), (uint8_t)(i * 7), (uint8_t)i, 0});
    bytes indices;
    for (uint32_t y = 0; y < 48; y++)
        for (uint32_t x = 0; x < 48; x++) indices.push_back((uint8_t)(((x / 6 + y / 6) % 2) * 100 + (y % 6) * 10 + x / 16));
    return {{"tiles24.SPL", spl_file(rects, w, h, {}, spl_codes24(bgr, w))},
            {"stripes8.SPL", spl_file({{0, 0, 24, 24}, {24, 24, 48, 48}, {0, 0, 1, 1}}, 48, 48, palette,
                                      spl_codes8(indices, 48))}};
}
