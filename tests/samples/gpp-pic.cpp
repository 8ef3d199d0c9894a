// Sample GPP pictures: a 16-colour sunset in strips, with the block in each layout.
#include "bitcoded_scenes.h"
#include "gpp_writer.h"
#include "samples.h"

VMX_SAMPLES(gpp_pic, "gpp-pic") {
    gpp_fields f;
    f.width = 96;
    f.height = 60;
    f.x = 40;
    f.y = 30;
    for (uint32_t c : sunset_palette(16)) {
        // Every byte with equal nibbles: the high nibble of each component, doubled.
        uint32_t e = 0;
        for (int shift : {16, 8, 0}) e |= ((c >> shift & 0xF0) | (c >> (shift + 4) & 0x0F)) << shift;
        f.palette.push_back(e);
    }
    const bytes stream = gpp_encode(sunset_indices(96, 60, 16), 96, 60);
    const bytes first = gpp_file(f, stream);
    f.layout = 0;
    f.block_length = 12;
    return {{"sunset.GPP", first}, {"sunset-block.GPP", gpp_file(f, stream)}};
}
