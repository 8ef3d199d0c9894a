// Sample AGG picture: a 16-colour sunset of literal and repeated cells.
#include "bitcoded_scenes.h"
#include "cells_writer.h"
#include "samples.h"

VMX_SAMPLES(agg_pic, "agg-pic") {
    cell_code code(cell_format::agg);
    encode_cells(code, cells_of_pixels(sunset_indices(80, 50, 16), 10, 50));
    return {{"sunset.AGG", code.file(planar_fields_of(sunset_palette(16), 10, 50))}};
}
