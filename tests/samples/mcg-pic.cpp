// Sample MCG pictures: the sunset in 64 colours at (16, 8), plain and scrambled with each of the three seeds.
#include "bitcoded_scenes.h"
#include "mcg_seeds.h"
#include "samples.h"
#include "vgd_writer.h"

VMX_SAMPLES(mcg_pic, "mcg-pic") {
    const bytes plain = make_mcg(16, 8, 60, 40, sunset_palette(64), sunset_indices(60, 40, 64));
    std::vector<sample_file> out = {{"sunset.MCG", plain}};
    const char* const names[3] = {"sunset_scrambled.MCG", "sunset_second_seed.MCG", "sunset_third_seed.MCG"};
    for (int i = 0; i < 3; i++) {
        bytes scrambled = plain;
        scramble_mcg(scrambled, MCG_SEEDS[i]);
        out.push_back({names[i], scrambled});
    }
    return out;
}
