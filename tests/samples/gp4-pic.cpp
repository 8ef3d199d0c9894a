// Sample GP4 pictures: a 16-colour sunset with its header at the start, behind a signature block, and at a
// stored offset.
#include "bitcoded_scenes.h"
#include "gp4_writer.h"
#include "samples.h"

VMX_SAMPLES(gp4_pic, "gp4-pic") {
    gp4_fields f;
    f.width = 96;
    f.height = 60;
    f.x = 160;
    f.y = 100;
    gp4_set_palette(f, sunset_palette(16));
    const bytes stream = gp4_encode(sunset_indices(96, 60, 16), 96, 60);
    return {{"sunset.GP4", gp4_file(f, stream)},
            {"sunset.MIG", gp4_signature_file("MIG98-Ver1.00", f, stream)},
            {"sunset.E", gp4_offset_file(64, f, stream)}};
}
