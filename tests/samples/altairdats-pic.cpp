// Sample AltairDATs pictures: the sunset in 16 and 256 colours and in 15-bit colour, coded with literals and
// copies from the row above wherever a row repeats its neighbour.
#include <algorithm>

#include "altairdats_writer.h"
#include "bitcoded_scenes.h"
#include "samples.h"

namespace {

// Each row: copied whole from the row above where it equals it, else literals with copies of repeated units.
template <class Literal>
bytes code_rows(uint32_t w, uint32_t h, const std::vector<uint32_t>& units, Literal literal) {
    altair_bits c;
    for (uint32_t y = 0; y < h; y++) {
        const uint32_t* row = &units[y * w];
        if (y > 0 && std::equal(row, row + w, row - w)) {
            c.copy_row_above(0, w);
            continue;
        }
        for (uint32_t x = 0; x < w;) {
            uint32_t run = 1;
            while (x + run < w && row[x + run] == row[x]) run++;
            literal(c, row[x]);
            if (run > 1) c.copy_back(1, run - 1);
            x += run;
        }
    }
    return c.data;
}

std::vector<uint16_t> words_of(const std::vector<uint32_t>& rgb) {
    std::vector<uint16_t> w;
    for (uint32_t c : rgb) w.push_back((uint16_t)((c >> 19 & 31) | (c >> 11 & 31) << 5 | (c >> 3 & 31) << 10));
    return w;
}

}  // namespace

VMX_SAMPLES(altairdats_pic, "altairdats-pic") {
    const uint32_t w = 64, h = 40;
    std::vector<sample_file> out;
    for (uint32_t levels : {16u, 256u}) {
        altairdats_fields f;
        f.type = levels == 16 ? 0 : 1;
        f.x = 32, f.y = 16, f.width = (uint16_t)w, f.height = (uint16_t)h;
        f.colours = words_of(sunset_palette(levels));
        const bytes idx = sunset_indices(w, h, levels);
        const std::vector<uint32_t> units(idx.begin(), idx.end());
        const bytes coded = code_rows(w, h, units, [levels](altair_bits& c, uint32_t v) {
            levels == 16 ? c.literal4((uint8_t)v) : c.literal8((uint8_t)v);
        });
        out.push_back({levels == 16 ? "sunset16.AltairDATs" : "sunset256.AltairDATs", make_altairdats(f, coded)});
    }
    altairdats_fields f;
    f.type = 2, f.palette = false, f.width = (uint16_t)w, f.height = (uint16_t)h;
    const bytes bgr = sunset_bgr(w, h);
    std::vector<uint32_t> units;
    for (size_t i = 0; i < bgr.size(); i += 3)
        units.push_back((uint32_t)(bgr[i + 2] >> 3) << 10 | (uint32_t)(bgr[i + 1] >> 3) << 5 | bgr[i] >> 3);
    const bytes coded = code_rows(w, h, units, [](altair_bits& c, uint32_t v) { c.literal_colour((uint16_t)v); });
    out.push_back({"sunset15.AltairDATs", make_altairdats(f, coded)});
    return out;
}
