// Sample AGF pictures: a 16-colour sunset of literal and repeated cells in each of the three versions.
#include "bitcoded_scenes.h"
#include "cells_writer.h"
#include "samples.h"

VMX_SAMPLES(agf_pic, "agf-pic") {
    const std::vector<cell> cells = cells_of_pixels(sunset_indices(80, 50, 16), 10, 50);
    std::vector<sample_file> out;
    const std::pair<cell_format, const char*> versions[] = {
        {cell_format::agf_list8, "sunset.AGF"}, {cell_format::agf_list7, "sunset-101.AGF"}, {cell_format::agf_ring, "sunset-110.AGF"}};
    for (const auto& v : versions) {
        cell_code code(v.first);
        encode_cells(code, cells);
        out.push_back({v.second, code.file(planar_fields_of(sunset_palette(16), 10, 50))});
    }
    return out;
}
