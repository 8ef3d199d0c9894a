// Sample tile map: a garden of sky, grass, flowers and a wall, with its palette and tiles beside it.
#include "leaf_tiles_writer.h"
#include "samples.h"

VMX_SAMPLES(leafmpi_pic, "leafmpi-pic") {
    // 5 x 3 cells (80 x 48 pixels); the second flower and the slope on the right are mirrored.
    const std::vector<uint16_t> words = {
        leaf_tile_word(0, 1, 0), leaf_tile_word(0, 1, 0), leaf_tile_word(0, 1, 0), leaf_tile_word(0, 1, 0),
        leaf_tile_word(0, 1, 0),
        leaf_tile_word(0, 2, 0), leaf_tile_word(0, 3, 0), leaf_tile_word(0, 2, 0), leaf_tile_word(0, 3, 1),
        leaf_tile_word(0, 2, 1),
        leaf_tile_word(0, 4, 0), leaf_tile_word(0, 4, 0), 0, leaf_tile_word(0, 4, 2), leaf_tile_word(0, 4, 3),
    };
    return {{"garden.MPI", make_mpi(5, 3, words)},
            {"garden.C16", make_c16(leaf_pattern_palette(0))},
            {"garden.CIP", make_cip(leaf_pattern_tiles())}};
}
