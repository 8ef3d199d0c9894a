// Sample ZDF animation: the sun sinking over the sunset in six frames, a key frame and deltas of every kind.
#include "bitcoded_scenes.h"
#include "samples.h"
#include "strip_writer.h"

VMX_SAMPLES(zdf_multi, "zdf-multi") {
    const uint32_t w = 48, h = 30;
    const bytes scene = sunset_bgr(w, h);
    std::vector<bytes> frames;
    for (int step = 0; step < 6; step++) {
        // Bottom row first; the sun is a disc that sinks two rows a frame and dims.
        bytes f(scene.size());
        for (uint32_t y = 0; y < h; y++)
            for (uint32_t x = 0; x < w; x++) {
                const uint8_t* src = &scene[3 * ((h - 1 - y) * w + x)];
                uint8_t* dst = &f[3 * (y * w + x)];
                int dx = (int)x - 30, dy = (int)y - (22 - 2 * step);
                bool sun = dx * dx + dy * dy < 20;
                for (int c = 0; c < 3; c++)
                    dst[c] = sun ? (uint8_t)(c == 0 ? 60 : c == 1 ? 200 - 10 * step : 250) : src[c];
            }
        if (step == 3) f = frames.back();  // a frame without change
        frames.push_back(f);
    }
    std::vector<zdf_frame> chunks = {{{}, zdf_key_imag(frames[0], w, h)}};
    for (size_t i = 1; i < frames.size(); i++) chunks.push_back(zdf_delta(frames[i - 1], frames[i], w, h));
    return {{"sunset.ZDF", make_zdf(w, h, chunks)}};
}
