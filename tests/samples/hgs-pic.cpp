// Sample HGS picture: a 16-colour sunset in 4-pixel columns.
#include "bitcoded_scenes.h"
#include "gp4_writer.h"
#include "hgs_writer.h"
#include "samples.h"

VMX_SAMPLES(hgs_pic, "hgs-pic") {
    hgs_fields f;
    f.x8 = 4;
    f.y = 20;
    // 12 x 8 = 96, the width passed to hgs_encode below.
    f.w8 = 12;
    f.height = 60;
    f.text = "sunset";
    f.skip = 6;
    const std::vector<uint32_t> palette = sunset_palette(16);
    // Each word gets the high nibble of the red, green and blue bytes, that is bits 20-23, 12-15
    // and 4-7 of the palette entry.
    for (int j = 0; j < 16; j++)
        f.palette[j] = gp4_palette_word(palette[j] >> 20 & 15, palette[j] >> 12 & 15, palette[j] >> 4 & 15);
    return {{"sunset.HGS", hgs_file(f, hgs_encode(sunset_indices(96, 60, 16), 96, 60))}};
}
