// Sample VGD pictures: the sunset in 256 colours stored top row first, and in true colour plain and scrambled.
#include "bitcoded_scenes.h"
#include "samples.h"
#include "vgd_writer.h"

VMX_SAMPLES(vgd_pic, "vgd-pic") {
    const uint32_t w = 64, h = 40;
    const bytes colour = sunset_bgr(w, h);
    full_codes codes;
    // Row 0 as literals, every other row a copy of the one above with its first pixel changed.
    codes.literals(bytes(colour.begin(), colour.begin() + w * 3));
    for (uint32_t y = 1; y < h; y++)
        codes.literals(bytes(colour.begin() + y * w * 3, colour.begin() + y * w * 3 + 3)).copy((uint8_t)(w - 1), w);
    return {{"sunset.VGD", make_vgd_256g(w, -(int32_t)h, sunset_palette(256), sunset_indices(w, h, 256))},
            {"rows.DGD", make_vgd_full(w, h, codes.data)},
            {"rows_scrambled.GGD", make_vgd_full(w, h, codes.data, true)}};
}
