// Sample sprite file: a flower bed and a tall pillar, with the palette and tiles beside it.
#include "leaf_tiles_writer.h"
#include "samples.h"

VMX_SAMPLES(leafspr_multi, "leafspr-multi") {
    const spr_sprite bed = {3, 2,
                            {leaf_tile_word(0, 3, 0), leaf_tile_word(0, 3, 1), leaf_tile_word(0, 3, 0),
                             leaf_tile_word(0, 2, 0), leaf_tile_word(0, 2, 0), leaf_tile_word(0, 2, 1)}};
    const spr_sprite pillar = {1, 3, {leaf_tile_word(0, 4, 0), leaf_tile_word(0, 4, 2), leaf_tile_word(0, 4, 0)}};
    return {{"props.SPR", make_spr({bed, pillar}, {0, 1})},
            {"props.C16", make_c16(leaf_pattern_palette(0))},
            {"props.CIP", make_cip(leaf_pattern_tiles())}};
}
