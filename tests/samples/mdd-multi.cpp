// Sample MDD file: four frames of a square sliding over a striped background, coded with copies from the row
// above and repeats.
#include "mdd_writer.h"
#include "samples.h"

VMX_SAMPLES(mdd_multi, "mdd-multi") {
    const uint32_t w = 64, h = 48;
    bytes palette;
    for (uint32_t i = 0; i < 236; i++) palette.insert(palette.end(), {(uint8_t)(i), (uint8_t)(120 + i / 2), (uint8_t)(236 - i)});
    std::vector<bytes> frames;
    for (uint32_t k = 0; k < 4; k++) {
        bytes px;
        for (uint32_t y = 0; y < h; y++)
            for (uint32_t x = 0; x < w; x++) {
                const bool square = x >= 8 + 12 * k && x < 24 + 12 * k && y >= 16 && y < 32;
                px.push_back((uint8_t)(square ? 200 : 10 + (y / 4 % 2) * 40 + x / 8));
            }
        frames.push_back(mdd_codes(px, w, h));
    }
    return {{"slide.MDD", mdd_file(w, h, palette, frames)}};
}
