// Sample GP0 picture: a 200-colour sunset, the whole file packed, the palette and size at its end.
#include "bitcoded_scenes.h"
#include "g24_family_writer.h"
#include "samples.h"

VMX_SAMPLES(gp0_pic, "gp0-pic") {
    bytes palette;
    for (uint32_t c : sunset_palette(200)) palette.insert(palette.end(), {(uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c, 0});
    palette.resize(1024, 0);
    return {{"sunset.GP0", gp0_picture(46, 32, sunset_indices(46, 32, 200), palette)}};
}
