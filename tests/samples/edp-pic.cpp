// Sample EDP pictures: the sunset in 256 colours with a mask (a round hole), and in 24 bits without one; rows
// that repeat the row above are copied from it.
#include <algorithm>

#include "bitcoded_scenes.h"
#include "edp_writer.h"
#include "samples.h"

namespace {

edp_codes code_units(uint32_t w, uint32_t h, const bytes& bottom_first, uint32_t unit) {
    edp_codes c;
    for (uint32_t i = 0; i < w * h;) {
        // The pixel above repeats for a while: copy from the row above (offset 7: 0, -1).
        uint32_t n = 0;
        while (i >= w && i + n < w * h && n < 18 &&
               std::equal(&bottom_first[(i + n) * unit], &bottom_first[(i + n) * unit] + unit,
                          &bottom_first[(i + n - w) * unit]))
            n++;
        if (n >= 3) {
            c.copy(7, n);
            i += n;
        } else {
            c.literal(bytes(&bottom_first[i * unit], &bottom_first[i * unit] + unit));
            i++;
        }
    }
    return c;
}

}  // namespace

VMX_SAMPLES(edp_pic, "edp-pic") {
    const uint32_t w = 64, h = 40;
    edp_fields f;
    f.width = w, f.height = h, f.x = 8, f.y = 4;
    f.palette = sunset_palette(200);
    const bytes idx = sunset_indices(w, h, 200);
    bytes bottom;
    for (uint32_t y = h; y-- > 0;) bottom.insert(bottom.end(), idx.begin() + y * w, idx.begin() + (y + 1) * w);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            const int dx = (int)x - 32, dy = (int)y - 20;
            f.mask.push_back(dx * dx + dy * dy < 100 ? 1 : 0);
        }
    edp_fields t;
    t.bits = 24, t.width = w, t.height = h;
    const bytes bgr = sunset_bgr(w, h);
    bytes bottom24;
    for (uint32_t y = h; y-- > 0;) bottom24.insert(bottom24.end(), bgr.begin() + y * w * 3, bgr.begin() + (y + 1) * w * 3);
    return {{"sunset_masked.EDP", make_edp(f, code_units(w, h, bottom, 1))},
            {"sunset24.EDP", make_edp(t, code_units(w, h, bottom24, 3))}};
}
