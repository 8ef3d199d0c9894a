// Sample PL4 pictures: a 16-colour sunset in each of the three codings.
#include "bitcoded_scenes.h"
#include "pl4_writer.h"
#include "samples.h"

VMX_SAMPLES(pl4_pic, "pl4-pic") {
    pl4_fields f;
    // Ten width units for 80-pixel rows, so each unit is 8 pixels.
    f.width_units = 10;
    f.height = 50;
    pl4_set_levels(f, sunset_palette(16));
    const bytes pixels = sunset_indices(80, 50, 16);
    std::vector<sample_file> out;
    out.push_back({"sunset.PL4", pl4_file(f, pl4_encode_words(pixels, 10, 50))});
    // The same fields are reused: type selects the coding, and type 2 also sets k to 150, while
    // both bit-coded files take the same encoder output.
    f.type = 1;
    out.push_back({"sunset-bits.PL4", pl4_file(f, pl4_encode_bits(pixels, 10, 50))});
    f.type = 2;
    f.k = 150;
    out.push_back({"sunset-bits2.PL4", pl4_file(f, pl4_encode_bits(pixels, 10, 50))});
    return out;
}
