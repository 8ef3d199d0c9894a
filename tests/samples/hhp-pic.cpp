// Sample HHP picture: a 256-colour sunset drawn as chains and filled.
#include "bitcoded_scenes.h"
#include "chain_writer.h"
#include "samples.h"

VMX_SAMPLES(hhp_pic, "hhp-pic") {
    // The plane holds the picture bottom row first.
    const bytes top_down = sunset_indices(640, 400, 256);
    bytes plane;
    for (uint32_t r = 400; r-- > 0;) plane.insert(plane.end(), top_down.begin() + 640 * r, top_down.begin() + 640 * (r + 1));
    return {{"sunset.HHP", hhp_file(sunset_palette(256), hhp_encode(plane))}};
}
