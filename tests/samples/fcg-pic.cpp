// Sample FCG picture: the sunset, each block coded with the shortest of the 26 block types.
#include "bitcoded_scenes.h"
#include "fcg_writer.h"
#include "samples.h"

VMX_SAMPLES(fcg_pic, "fcg-pic") {
    const uint32_t w = 64, h = 44;  // the last 4 rows lie outside every block and stay black
    const bytes top_down = sunset_bgr(w, h);
    bytes rows;
    for (uint32_t y = h; y-- > 0;) rows.insert(rows.end(), top_down.begin() + 3 * y * w, top_down.begin() + 3 * (y + 1) * w);
    return {{"sunset.FCG", make_fcg(w, h, rows)}};
}
