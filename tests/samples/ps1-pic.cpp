// Sample PS1 picture: a 256-colour sunset.
#include "bitcoded_scenes.h"
#include "pair_copy_writer.h"
#include "samples.h"

VMX_SAMPLES(ps1_pic, "ps1-pic") {
    ps1_fields h;
    h.width = 64;
    h.height = 40;
    h.palette = sunset_palette(256);
    // The index plane is made with the same 256 levels as the palette, so every index has an
    // entry.
    return {{"sunset.PS1", ps1_file(h, pair_encode(sunset_indices(64, 40, 256), 64, 8))}};
}
