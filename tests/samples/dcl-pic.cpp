// Sample DCL picture: a true-colour sunset drawn as chains and filled.
#include "bitcoded_scenes.h"
#include "chain_writer.h"
#include "samples.h"

VMX_SAMPLES(dcl_pic, "dcl-pic") {
    // The plane holds the picture bottom row first; pure white would read as undrawn, so it is nudged.
    const bytes top_down = sunset_bgr(640, 480);
    bytes plane;
    for (uint32_t r = 480; r-- > 0;) plane.insert(plane.end(), top_down.begin() + 1920 * r, top_down.begin() + 1920 * (r + 1));
    for (size_t i = 0; i < plane.size(); i += 3)
        if (plane[i] == 0xFF && plane[i + 1] == 0xFF && plane[i + 2] == 0xFF) plane[i] = 0xFE;
    return {{"sunset.DCL", dcl_encode(plane)}};
}
