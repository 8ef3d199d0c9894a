// Sample ZoneBMP pictures: the sunset in 256 colours, raw and run-length coded.
#include "bitcoded_scenes.h"
#include "samples.h"
#include "zonebmp_writer.h"

VMX_SAMPLES(zonebmp_pic, "zonebmp-pic") {
    const uint32_t w = 64, h = 40;
    const bytes idx = sunset_indices(w, h, 256);
    const auto palette = sunset_palette(256);
    return {{"sunset_raw.ZoneBMP", make_zonebmp(0, w, h, palette, 0, zonebmp_raw_rows(w, h, idx))},
            {"sunset_runs.ZoneBMP", make_zonebmp(1, w, h, palette, 0xFF, zonebmp_codes(0xFF).encode(idx).data)}};
}
