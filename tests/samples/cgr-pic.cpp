// Sample CGR pictures: the sunset with a palette, plain and inside an IEL1 container.
#include "bitcoded_scenes.h"
#include "grp_writer.h"
#include "samples.h"

VMX_SAMPLES(cgr_pic, "cgr-pic") {
    bytes plain = make_cgr(56, 36, sunset_palette(256), sunset_indices(56, 36, 256));
    return {{"sunset.CGR", plain}, {"sunset-packed.CGR", iel_pack(plain)}};
}
