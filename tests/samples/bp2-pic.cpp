// Sample BP2 pictures: the sunset in each of the three kinds, with rest rows above the strips.
#include "bitcoded_scenes.h"
#include "samples.h"
#include "strip_writer.h"

VMX_SAMPLES(bp2_pic, "bp2-pic") {
    const uint32_t w = 64, h = 45;
    bp2_picture palette;
    palette.kind = 1;
    palette.width = w;
    palette.height = h;
    palette.pixels = flip_rows(sunset_indices(w, h, 64), w);
    palette.palette = sunset_palette(64);
    bp2_picture colour = palette;
    colour.kind = 2;
    colour.pixels = flip_rows(sunset_bgr(w, h), 3 * w);
    bp2_picture grey = palette;
    grey.kind = 3;
    for (uint8_t& v : grey.pixels) v = (uint8_t)(v * 4);
    return {{"sunset-palette.BP2", make_bp2(palette)}, {"sunset.BP2", make_bp2(colour)},
            {"sunset-grey.BP2", make_bp2(grey)}};
}
