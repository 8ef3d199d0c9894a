// Sample ANM file: three frames of a bar that grows, each at its own position, sharing a warm palette.
#include "anm_writer.h"
#include "samples.h"

VMX_SAMPLES(sognaanm_multi, "sognaanm-multi") {
    bytes palette;
    for (uint32_t i = 0; i < 256; i++) palette.insert(palette.end(), {(uint8_t)(i / 4), (uint8_t)(i / 2), (uint8_t)i});
    std::vector<bytes> frames;
    for (uint16_t k = 0; k < 3; k++) {
        anm_frame f{(uint16_t)(10 * k), (uint16_t)(5 * k), 48, 40, {}};
        for (uint32_t y = 0; y < 40; y++)
            for (uint32_t x = 0; x < 48; x++)
                f.pixels.push_back((uint8_t)(y >= 40 - 10 * (k + 1) && x >= 8 && x < 40 ? 120 + x * 2 + y : 16));
        frames.push_back(anm_frame_bytes(f));
    }
    return {{"bar.ANM", anm_file(palette, frames)}};
}
