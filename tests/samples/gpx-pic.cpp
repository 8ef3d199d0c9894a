// Sample GPX pictures: a 236-colour sunset coded row by row, and the same coded column by column.
#include "bitcoded_scenes.h"
#include "gpx_writer.h"
#include "samples.h"

VMX_SAMPLES(gpx_pic, "gpx-pic") {
    gpx_fields f;
    f.width = 80;
    f.height = 50;
    f.palette = sunset_palette(236);
    bytes pixels = sunset_indices(80, 50, 236);
    for (uint8_t& p : pixels) p = (uint8_t)(p + 10);  // the stored colours are entries 10..245
    const bytes rows = gpx_file(f, gpx_encode(pixels, 80, 50, false));
    f.scan_mode = 1;
    return {{"sunset.GPX", rows}, {"columns.GPX", gpx_file(f, gpx_encode(pixels, 80, 50, true))}};
}
