// Sample GWD pictures: a bare sunset, and the same in a container with an alpha picture and trailing records.
#include "bitcoded_scenes.h"
#include "gwd_writer.h"
#include "samples.h"

VMX_SAMPLES(gwd_pic, "gwd-pic") {
    const uint16_t w = 64, h = 40;
    const bytes bgr = sunset_bgr(w, h);
    bytes alpha((size_t)w * h, 0);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) alpha[(size_t)y * w + x] = (uint8_t)(x < 16 ? 255 : x < 32 ? 128 : 0);
    const bytes colour = gwd_colour(w, h, bgr);
    return {{"sunset.GWD", colour},
            {"sunset_alpha.GWD", gwd_container(colour, gwd_grey(w, h, alpha), gwd_trailer(2, {{true, false}}, 0))}};
}
