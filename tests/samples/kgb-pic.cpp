// Sample KGB pictures: the sunset with a palette and in true colour.
#include "bitcoded_scenes.h"
#include "kgb_writer.h"
#include "samples.h"

namespace {

bytes bottom_up(const bytes& top_down, size_t row) {
    bytes out;
    for (size_t r = top_down.size() / row; r-- > 0;)
        out.insert(out.end(), top_down.begin() + (long)(r * row), top_down.begin() + (long)((r + 1) * row));
    return out;
}

}  // namespace

VMX_SAMPLES(kgb_pic, "kgb-pic") {
    kgb_picture indexed;
    indexed.kind = 0;
    indexed.width = 50;
    indexed.height = 36;
    indexed.pixels = bottom_up(sunset_indices(50, 36, 256), 50);
    indexed.palette = sunset_palette(256);
    kgb_picture colour = indexed;
    colour.kind = 1;
    colour.pixels = bottom_up(sunset_bgr(50, 36), 150);
    colour.palette.clear();
    return {{"sunset-palette.KGB", make_kgb(indexed)}, {"sunset.KGB", make_kgb(colour)}};
}
