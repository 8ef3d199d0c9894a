// Sample MCG pictures: the sunset in 64 colours at (16, 8), plain and scrambled with the reader's first seed.
#include "bitcoded_scenes.h"
#include "mcg_seeds.h"
#include "samples.h"
#include "vgd_writer.h"

VMX_SAMPLES(mcg_pic, "mcg-pic") {
    const bytes plain = make_mcg(16, 8, 60, 40, sunset_palette(64), sunset_indices(60, 40, 64));
    bytes scrambled = plain;
    scramble_mcg(scrambled, MCG_SEEDS[0]);
    return {{"sunset.MCG", plain}, {"sunset_scrambled.MCG", scrambled}};
}
