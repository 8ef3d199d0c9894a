// Sample PD7 pictures: the sunset in 16 colours, in one part and in two.
#include "bitcoded_scenes.h"
#include "pd_writer.h"
#include "samples.h"

namespace {

std::vector<uint16_t> colour_words() {
    std::vector<uint16_t> words;
    for (uint32_t c : sunset_palette(16))
        words.push_back((uint16_t)((c >> 12 & 15) << 8 | (c >> 20 & 15) << 4 | (c >> 4 & 15)));
    return words;
}

pd_part sunset_part(uint32_t entries, uint16_t x, uint16_t w, uint16_t rows, uint32_t first_row,
                    const bytes& scene, uint32_t scene_width) {
    pd_part p;
    p.x = x;
    p.y = 10;
    p.w = w;
    p.h = rows;
    p.colours = colour_words();
    bytes pixels;
    // Takes rows first_row onward from the scene, and the first 8 * w pixels of each, so w counts
    // 8-pixel units (10 units cover all 80 columns); first_row + rows must not pass the scene
    // height.
    for (uint32_t r = 0; r < rows; r++)
        pixels.insert(pixels.end(), scene.begin() + (first_row + r) * scene_width,
                      scene.begin() + (first_row + r) * scene_width + 8 * w);
    p.table = pd_table(entries);
    p.codes = pd_encode(pd_units(pixels, w, rows), w, rows, p.table);
    return p;
}

}  // namespace

std::vector<sample_file> pd_samples(uint32_t entries, const char* extension) {
    const bytes scene = sunset_indices(80, 240, 16);
    // The single part covers rows 0 to 119; top takes rows 0 to 199 and bottom rows 200 to 239 of
    // the 240-row scene.
    pd_part one = sunset_part(entries, 2, 10, 120, 0, scene, 80);
    pd_part top = sunset_part(entries, 2, 10, 200, 0, scene, 80);
    pd_part bottom = sunset_part(entries, 2, 10, 40, 200, scene, 80);
    // Set after encoding, so top's codes still cover 200 rows while its height records the 240
    // rows both parts cover together.
    top.h = 240;
    return {{std::string("sunset") + extension, make_pd(one)},
            {std::string("sunset-tall") + extension, make_pd(top, &bottom)}};
}

VMX_SAMPLES(pd7_pic, "pd7-pic") { return pd_samples(16, ".PD7"); }
