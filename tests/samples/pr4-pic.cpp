// Sample PR4 pictures: a 16-colour sunset with a stored palette, and a grey one placed on the screen.
#include "bitcoded_scenes.h"
#include "pair_copy_writer.h"
#include "samples.h"

VMX_SAMPLES(pr4_pic, "pr4-pic") {
    pr4_fields h;
    h.width_units = 8;
    h.height = 40;
    auto palette = sunset_palette(16);
    for (int i = 0; i < 16; i++) {
        h.levels[i][0] = (uint8_t)((palette[(size_t)i] >> 16 & 0xFF) / 17);
        h.levels[i][1] = (uint8_t)((palette[(size_t)i] >> 8 & 0xFF) / 17);
        h.levels[i][2] = (uint8_t)((palette[(size_t)i] & 0xFF) / 17);
    }
    bytes pixels = sunset_indices(64, 40, 16);
    bytes colour = pr4_file(h, pair_encode(pixels, 64, 4, 1));
    h.flags = 0x34;
    h.x_units = 10;
    h.y = 100;
    h.transparent = 0;
    return {{"sunset.PR4", colour}, {"grey.PR3", pr4_file(h, pair_encode(pixels, 64, 4, 0))}};
}
