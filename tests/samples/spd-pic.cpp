// Sample SPD pictures: the sunset as plain rows, and as a run-coded sprite with a transparent frame.
#include "bitcoded_scenes.h"
#include "samples.h"
#include "spd_writer.h"

namespace {

std::vector<uint16_t> sunset_words(uint32_t w, uint32_t h) {
    const bytes bgr = sunset_bgr(w, h);  // top row first
    std::vector<uint16_t> words;
    for (uint32_t y = h; y-- > 0;)
        for (uint32_t x = 0; x < w; x++) {
            const uint8_t* px = &bgr[(y * w + x) * 3];
            words.push_back((uint16_t)((px[2] >> 3) << 11 | (px[1] >> 2) << 5 | px[0] >> 3));
        }
    return words;
}

}  // namespace

VMX_SAMPLES(spd_pic, "spd-pic") {
    const uint32_t w = 48, h = 32;
    const std::vector<uint16_t> all = sunset_words(w, h);
    // A 4-pixel transparent frame around the opaque middle, run by run from the bottom row.
    std::vector<uint32_t> runs = {4 * w + 4};
    std::vector<uint16_t> opaque;
    for (uint32_t y = 4; y < h - 4; y++) {
        runs.push_back(w - 8);
        runs.push_back(y + 1 < h - 4 ? 8 : 4 * w + 4);
        opaque.insert(opaque.end(), all.begin() + y * w + 4, all.begin() + y * w + w - 4);
    }
    return {{"sunset.SPD", make_spd_rows(w, h, all)},
            {"sprite.SPD", make_spd(0x1FF, w, h, spd_runs_data(0, runs, opaque))}};
}
