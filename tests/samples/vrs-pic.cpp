// Sample VRS picture: a 256-colour sunset.
#include "bitcoded_scenes.h"
#include "samples.h"
#include "vrs_writer.h"

// The coded indices share the 96 x 60 size set in f, so header and data describe one picture.
VMX_SAMPLES(vrs_pic, "vrs-pic") {
    vrs_fields f;
    f.width = 96;
    f.height = 60;
    f.x = 16;
    f.y = 8;
    f.palette = sunset_palette(256);
    return {{"sunset.VRS", vrs_file(f, vrs_encode(sunset_indices(96, 60, 256), 96, 60))}};
}
