// Sample SP file: a 16-bit canvas of three colour ramps cut into rectangles, one of them lowered to the canvas.
#include "samples.h"
#include "sp_writer.h"

VMX_SAMPLES(dosp_multi, "dosp-multi") {
    const uint32_t w = 96, h = 32;
    std::vector<uint16_t> px;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            const uint32_t t = x % 32, tile = x / 32;
            px.push_back((uint16_t)(tile == 0 ? t << 11 | (y * 2) << 5 : tile == 1 ? (t * 2) << 5 | y : t | (y << 11)));
        }
    return {{"ramps.SP", sp_file({{0, 0, 32, 32}, {0, 0, 1, 1}, {32, 0, 64, 32}, {64, 0, 200, 100}}, w, h, sp_pack(px))}};
}
