// Sample GGD pictures: the sunset with 16 colours stored top row first, and in true colour bottom row first.
#include "bitcoded_scenes.h"
#include "ggd_writer.h"
#include "samples.h"

VMX_SAMPLES(ggd_pic, "ggd-pic") {
    const uint32_t w = 60, h = 40;
    ggd_picture sixteen;
    sixteen.width = w;
    // The negative height goes with the top-row-first order written below; the true-colour picture
    // has a positive height and writes its rows bottom first.
    sixteen.height = -(int32_t)h;
    sixteen.bit_count = 4;
    sixteen.palette = sunset_palette(16);
    const bytes indices = sunset_indices(w, h, 16);
    // Two pixels per byte, rounded up to a multiple of 4: 60 pixels take 30 bytes, padded to 32.
    const size_t stride4 = ((w + 1) / 2 + 3) & ~3u;
    for (uint32_t y = 0; y < h; y++) {
        bytes row(stride4, 0);
        // Even columns go in the high nibble and odd columns in the low one.
        for (uint32_t x = 0; x < w; x++) row[x / 2] |= (uint8_t)(indices[y * w + x] << (x % 2 ? 0 : 4));
        sixteen.rows.insert(sixteen.rows.end(), row.begin(), row.end());
    }
    ggd_picture colour;
    colour.width = w;
    colour.height = (int32_t)h;
    colour.bit_count = 24;
    const bytes bgr = sunset_bgr(w, h);
    for (uint32_t y = h; y-- > 0;) {
        bytes row(bgr.begin() + 3 * y * w, bgr.begin() + 3 * (y + 1) * w);
        // Pads a row to a multiple of 4 bytes; 60 pixels take 180 bytes, which needs no padding.
        row.resize((3 * w + 3) & ~3u, 0);
        colour.rows.insert(colour.rows.end(), row.begin(), row.end());
    }
    return {{"sunset-16.GGD", make_ggd(sixteen)}, {"sunset.GGD", make_ggd(colour)}};
}
