// Sample ED8 pictures: the same sunset in the byte-block coding and in the bit-stream coding.
#include "bitcoded_scenes.h"
#include "ed8_writer.h"
#include "samples.h"

VMX_SAMPLES(ed8_pic, "ed8-pic") {
    const uint16_t w = 64, h = 40;
    auto palette = sunset_palette(200);
    bytes pixels = sunset_indices(w, h, 200);
    return {{"sunset-blocks.ED8", ed8_file(w, h, 1, palette, ed8_blocks(ed8_block_code(pixels), 512))},
            {"sunset-bits.ED8", ed8_file(w, h, 0, palette, ed8_bit_code(pixels, w))}};
}
