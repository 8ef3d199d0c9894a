// Sample YCG picture: a 16-colour sunset of odd width, colour 0 transparent.
#include "bitcoded_scenes.h"
#include "g_writer.h"
#include "samples.h"

VMX_SAMPLES(ycg_pic, "ycg-pic") {
    ycg_fields f;
    f.width = 95;
    f.height = 60;
    f.x = 8;
    f.y = 4;
    const std::vector<uint32_t> palette = sunset_palette(16);
    for (int j = 0; j < 16; j++) {
        f.levels[3 * j] = (uint8_t)(palette[j] >> 12 & 15);      // green
        f.levels[3 * j + 1] = (uint8_t)(palette[j] >> 20 & 15);  // red
        f.levels[3 * j + 2] = (uint8_t)(palette[j] >> 4 & 15);   // blue
    }
    return {{"sunset.YCG", ycg_file(f, ycg_encode(sunset_indices(95, 60, 16), 95))}};
}
