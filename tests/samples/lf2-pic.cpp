// Sample LF2 picture: a 256-colour sunset whose darkest colour is transparent.
#include "bitcoded_scenes.h"
#include "leaf_writer.h"
#include "samples.h"

VMX_SAMPLES(lf2_pic, "lf2-pic") {
    bytes pixels = sunset_indices(64, 40, 128);
    return {{"sunset.LF2", lf2_file(16, 8, 64, 40, 0, 0, sunset_palette(128),
                                    leaf_lzss_pack(leaf_rows8(pixels, 64, 40), leaf_rows_format()))}};
}
