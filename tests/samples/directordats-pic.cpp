// Sample Director bitmap files: the members of the sample movie as the archive writes them, and a 16 x 16 swatch
// of all 256 colours for each built-in palette an 8-bit bitmap without a CLUT can name.
#include <cstdio>

#include "director_writer.h"
#include "samples.h"

VMX_SAMPLES(directordats_pic, "directordats-pic") {
    std::vector<sample_file> out;
    for (const auto& [name, data] : sample_director_bitmaps()) out.push_back({name, data});
    bytes swatch;
    for (uint32_t i = 0; i < 256; i++) swatch.push_back((uint8_t)i);
    for (int32_t id : {-1, -2, -3, -4, -5, -6, -100, -101, 0}) {
        char name[32];
        snprintf(name, sizeof(name), "PALETTE%d.BITD", id);
        out.push_back({name, bitd_chunk_file({0, 0, 16, 16, 8, id}, swatch, {})});
    }
    return out;
}
