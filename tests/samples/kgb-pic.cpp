// Sample KGB pictures: the sunset with a palette and in true colour.
#include "bitcoded_scenes.h"
#include "kgb_writer.h"
#include "samples.h"

VMX_SAMPLES(kgb_pic, "kgb-pic") {
    kgb_picture indexed;
    indexed.kind = 0;
    indexed.width = 50;
    indexed.height = 36;
    indexed.pixels = flip_rows(sunset_indices(50, 36, 256), 50);
    indexed.palette = sunset_palette(256);
    kgb_picture colour = indexed;
    colour.kind = 1;
    colour.pixels = flip_rows(sunset_bgr(50, 36), 150);
    colour.palette.clear();
    return {{"sunset-palette.KGB", make_kgb(indexed)}, {"sunset.KGB", make_kgb(colour)}};
}
