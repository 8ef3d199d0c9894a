// Sample WFC pictures: a true-colour sunset, with and without the literal flag.
#include "bitcoded_scenes.h"
#include "samples.h"
#include "wfc_writer.h"

VMX_SAMPLES(wfc_pic, "wfc-pic") {
    // Rows go to the coder bottom row first.
    const bytes top_down = sunset_bgr(90, 60);
    bytes rows;
    for (uint32_t y = 60; y-- > 0;) rows.insert(rows.end(), top_down.begin() + 270 * y, top_down.begin() + 270 * (y + 1));
    const bytes stream = wfc_encode(rows, 90, 60);
    return {{"sunset.WFC", wfc_file(90, 60, 0, stream)}, {"sunset-flag.WFC", wfc_file(90, 60, 1, stream)}};
}
