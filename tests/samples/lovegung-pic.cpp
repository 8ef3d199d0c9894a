// Sample G picture: a 16-colour sunset in 2 x 2 blocks.
#include "bitcoded_scenes.h"
#include "g_writer.h"
#include "samples.h"

VMX_SAMPLES(lovegung_pic, "lovegung-pic") {
    g_fields f;
    f.width = 96;
    f.height = 64;
    f.x = 32;
    f.y = 16;
    const std::vector<uint32_t> palette = sunset_palette(16);
    // Shifts of 16, 8 and 0 pick red, green and blue, and only the top nibble is kept, so 0xF08040
    // stores 15, 8, 4.
    for (int j = 0; j < 16; j++)
        for (int c = 0; c < 3; c++) f.stored[3 * j + c] = (uint8_t)((palette[j] >> (16 - 8 * c)) >> 4 & 15);
    return {{"sunset.G", g_file(f, g_encode(sunset_indices(96, 64, 16), 96, 64))}};
}
