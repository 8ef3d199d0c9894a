// Sample LFB picture: an 8-bit sunset bitmap, packed.
#include "bitcoded_scenes.h"
#include "bmp_writer.h"
#include "leaf_writer.h"
#include "samples.h"

VMX_SAMPLES(lfb_pic, "lfb-pic") {
    bmp_image img;
    img.width = 64;
    img.height = 40;
    img.bit_count = 8;
    img.palette = sunset_palette(256);
    bytes pixels = sunset_indices(64, 40, 256);
    // Cuts the flat index buffer into 40 rows of 64 bytes in the same order; row 1, for example,
    // is bytes 64 to 127.
    for (int y = 0; y < 40; y++) img.rows.emplace_back(pixels.begin() + y * 64, pixels.begin() + (y + 1) * 64);
    return {{"sunset.LFB", lfb_file(make_bmp(img))}};
}
