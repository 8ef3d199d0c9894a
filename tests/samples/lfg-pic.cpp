// Sample LFG pictures: a 16-colour sunset stored row by row in the plain coding and column by column in the
// inverted one.
#include "bitcoded_scenes.h"
#include "leaf_writer.h"
#include "samples.h"

VMX_SAMPLES(lfg_pic, "lfg-pic") {
    lfg_fields h;
    auto palette = sunset_palette(16);
    for (int i = 0; i < 16; i++) {
        h.levels[i][0] = (uint8_t)((palette[(size_t)i] >> 16 & 0xFF) / 17);
        h.levels[i][1] = (uint8_t)((palette[(size_t)i] >> 8 & 0xFF) / 17);
        h.levels[i][2] = (uint8_t)((palette[(size_t)i] & 0xFF) / 17);
    }
    h.x0 = 2;
    h.y0 = 16;
    h.x1 = 9;
    h.y1 = 55;
    bytes pixels = sunset_indices(64, 40, 16);
    bytes rows = lfg_unpacked(pixels, 8, 40, 1, false);
    h.layout = 1;
    h.transparent = 0;
    bytes plain = lfg_file(h, (uint32_t)rows.size(), leaf_lzss_pack(rows, lfg_plain_format()));
    bytes columns = lfg_unpacked(pixels, 8, 40, 0, true);
    h.layout = 0;
    h.transparent = 0xFF;
    bytes inverted = lfg_file(h, (uint32_t)columns.size(), leaf_lzss_pack(columns, lfg_inverted_format()));
    return {{"sunset-rows.LFG", plain}, {"sunset-columns.LFG", inverted}};
}
