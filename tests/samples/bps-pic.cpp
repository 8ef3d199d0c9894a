// Sample BPS pictures: a 16-colour sunset in byte columns, and a GP4 sunset behind the "gps" prefix.
#include "bitcoded_scenes.h"
#include "bps_writer.h"
#include "gp4_writer.h"
#include "samples.h"

VMX_SAMPLES(bps_pic, "bps-pic") {
    const std::vector<uint32_t> palette = sunset_palette(16);
    bps_fields f;
    f.x1 = 40;
    f.y1 = 30;
    f.x2 = 40 + 96 - 1;
    f.y2 = 30 + 60 - 1;
    for (int j = 0; j < 16; j++) {
        const uint32_t c = palette[j];
        f.palette[j] = (uint16_t)((c >> 20 & 15) << 8 | (c >> 12 & 15) << 4 | (c >> 4 & 15));
    }
    gp4_fields g;
    g.width = 96;
    g.height = 60;
    gp4_set_palette(g, palette);
    const bytes pixels = sunset_indices(96, 60, 16);
    return {{"sunset.BPS", bps_file(f, bps_encode(pixels, 96, 60))},
            {"sunset-gps.BPS", gps_file(gp4_file(g, gp4_encode(pixels, 96, 60)))}};
}
