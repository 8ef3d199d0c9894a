// Sample GP8 picture: a 200-colour sunset placed at (16, 8).
#include "bitcoded_scenes.h"
#include "g24_family_writer.h"
#include "samples.h"

VMX_SAMPLES(gp8_pic, "gp8-pic") {
    bytes palette;
    for (uint32_t c : sunset_palette(200)) palette.insert(palette.end(), {(uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16), 0});
    palette.resize(1024, 0);
    return {{"sunset.GP8", gp8_picture(16, 8, 46, 32, sunset_indices(46, 32, 200), palette)}};
}
