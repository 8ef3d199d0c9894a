// Sample GF picture: a 16-colour sunset, coded column by column.
#include "bitcoded_scenes.h"
#include "gf_writer.h"
#include "samples.h"

VMX_SAMPLES(gf_pic, "gf-pic") {
    gf_fields f;
    f.signature = "Do_ver 1.00     ";
    auto palette = sunset_palette(16);
    for (size_t i = 0; i < 16; i++) {
        uint32_t c = palette[i];
        // Dividing an 8-bit channel by 17 gives a nibble (255 gives 15); the word is F, then bits
        // 8–15, 0–7 and 16–23 of the colour.
        f.palette[i] = (uint16_t)(0xF000 | ((c >> 8 & 0xFF) / 17) << 8 | ((c & 0xFF) / 17) << 4 | (c >> 16 & 0xFF) / 17);
    }
    f.position = 80 * 16 + 2;
    f.width = 128;
    f.height = 80;
    return {{"sunset.GF", gf_file(f, gf_encode(sunset_indices(128, 80, 16), 128, 80))}};
}
