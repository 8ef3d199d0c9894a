// Sample PL4 pictures: a 16-colour sunset in each of the three codings.
#include "bitcoded_scenes.h"
#include "pl4_writer.h"
#include "samples.h"

VMX_SAMPLES(pl4_pic, "pl4-pic") {
    pl4_fields f;
    f.width_units = 10;
    f.height = 50;
    const auto palette = sunset_palette(16);
    for (size_t j = 0; j < 16; j++) {
        f.levels[j][0] = (uint8_t)((palette[j] >> 16 & 0xFF) / 17);
        f.levels[j][1] = (uint8_t)((palette[j] >> 8 & 0xFF) / 17);
        f.levels[j][2] = (uint8_t)((palette[j] & 0xFF) / 17);
    }
    const bytes pixels = sunset_indices(80, 50, 16);
    std::vector<sample_file> out;
    out.push_back({"sunset.PL4", pl4_file(f, pl4_encode_words(pixels, 10, 50))});
    f.type = 1;
    out.push_back({"sunset-bits.PL4", pl4_file(f, pl4_encode_bits(pixels, 10, 50))});
    f.type = 2;
    f.k = 150;
    out.push_back({"sunset-bits2.PL4", pl4_file(f, pl4_encode_bits(pixels, 10, 50))});
    return out;
}
