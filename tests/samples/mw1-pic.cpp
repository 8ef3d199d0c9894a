// Sample MW1 and MW2 pictures: a 256-colour sunset in both headers.
#include "bitcoded_scenes.h"
#include "chain_writer.h"
#include "samples.h"

VMX_SAMPLES(mw1_pic, "mw1-pic") {
    const bytes top_down = sunset_indices(100, 60, 256);
    bytes rows;  // bottom row first
    for (uint32_t r = 60; r-- > 0;) rows.insert(rows.end(), top_down.begin() + 100 * r, top_down.begin() + 100 * (r + 1));
    const bytes commands = mw1_encode(rows, 100);
    mw1_fields f;
    f.left = 20;
    f.right = 119;
    f.top = 10;
    f.bottom = 69;
    f.palette = sunset_palette(256);
    const bytes mw1 = mw1_file(f, commands);
    f.mw2 = true;
    return {{"sunset.MW1", mw1}, {"sunset.MW2", mw1_file(f, commands)}};
}
