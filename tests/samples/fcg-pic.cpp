// Sample FCG picture: the sunset, each block coded with the shortest of the 26 block types.
#include "bitcoded_scenes.h"
#include "fcg_writer.h"
#include "samples.h"

VMX_SAMPLES(fcg_pic, "fcg-pic") {
    const uint32_t w = 64, h = 44;  // the last 4 rows lie outside every block and stay black
    return {{"sunset.FCG", make_fcg(w, h, flip_rows(sunset_bgr(w, h), 3 * w))}};
}
