// Sample IPQ animation: four frames of a sun setting behind the hills, each coded against the ones before.
#include <optional>

#include "bitcoded_scenes.h"
#include "ipf_writer.h"
#include "samples.h"

VMX_SAMPLES(ipq_multi, "ipq-multi") {
    auto colours = sunset_palette(64);
    std::vector<std::optional<uint32_t>> palette(colours.begin(), colours.end());
    std::vector<ipq_frame> frames;
    bytes history;
    bytes scene = sunset_indices(64, 48, 64);
    for (uint16_t i = 0; i < 4; i++) {
        // The scene lowered by 3 rows a frame, the sky above it repeated.
        bytes pixels(scene.begin(), scene.begin() + 64 * 3 * i);
        pixels.insert(pixels.end(), scene.begin(), scene.end() - 64 * 3 * i);
        frames.push_back(ipq_frame{64, 48, 0, 0, ipf_encode(pixels, history)});
        history.insert(history.end(), pixels.begin(), pixels.end());
    }
    return {{"sunset.IPQ", ipq_file(palette, frames)}};
}
