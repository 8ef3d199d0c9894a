// Sample EDO pictures: a 16-colour sunset, and the same with a transparent window cut into the sky.
#include "bitcoded_scenes.h"
#include "ed8_writer.h"
#include "samples.h"

VMX_SAMPLES(edo_pic, "edo-pic") {
    edo_picture p;
    p.width_units = 8;
    p.height = 40;
    auto palette = sunset_palette(16);
    for (int i = 0; i < 16; i++) {
        p.levels[i][0] = (uint8_t)((palette[(size_t)i] >> 16 & 0xFF) / 17);
        p.levels[i][1] = (uint8_t)((palette[(size_t)i] >> 8 & 0xFF) / 17);
        p.levels[i][2] = (uint8_t)((palette[(size_t)i] & 0xFF) / 17);
    }
    edo_default_order(p);
    bytes pixels = sunset_indices(64, 40, 16);
    p.pixels.assign(pixels.begin(), pixels.end());
    bytes plain = edo_file(p, edo_encode(p));
    p.flags = 0x80;
    for (int y = 4; y < 12; y++)
        for (int x = 6; x < 20; x++) p.pixels[(size_t)(y * 64 + x)] = EDO_TRANSPARENT;
    return {{"sunset.EDO", plain}, {"window.EDO", edo_file(p, edo_encode(p))}};
}
