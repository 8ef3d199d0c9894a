// Sample IPF picture: a sunset in 200 of the 256 palette entries.
#include <optional>

#include "bitcoded_scenes.h"
#include "ipf_writer.h"
#include "samples.h"

VMX_SAMPLES(ipf_pic, "ipf-pic") {
    ipf_fields f;
    f.width = 96;
    f.height = 60;
    f.x = f.y = 0xFFFF;
    auto colours = sunset_palette(200);
    f.palette.assign(colours.begin(), colours.end());
    return {{"sunset.IPF", ipf_file(f, ipf_encode(sunset_indices(96, 60, 200)))}};
}
