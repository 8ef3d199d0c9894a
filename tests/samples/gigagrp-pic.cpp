// Sample GRP pictures: the sunset with a palette, plain, and in true colour inside an SZDD container.
#include "bitcoded_scenes.h"
#include "grp_writer.h"
#include "samples.h"
#include "szdd_writer.h"

VMX_SAMPLES(gigagrp_pic, "gigagrp-pic") {
    return {{"sunset-palette.GRP", make_grp(8, 56, 36, sunset_palette(256), sunset_indices(56, 36, 256))},
            {"sunset.GRP", szdd_pack(make_grp(24, 56, 36, {}, sunset_bgr(56, 36)))}};
}
