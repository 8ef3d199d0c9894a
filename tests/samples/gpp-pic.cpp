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
    f.palette = gpp_palette_of(sunset_palette(16));
    const bytes stream = gpp_encode(sunset_indices(96, 60, 16), 96, 60);
    const bytes first = gpp_file(f, stream);
    f.layout = 0;
    f.block_length = 12;
    return {{"sunset.GPP", first}, {"sunset-block.GPP", gpp_file(f, stream)}};
}
