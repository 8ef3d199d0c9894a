// Encoders of the Leaf tile-set formats in tests: .C16 palettes, .CIP tiles, MPI maps, SPR sprites, GRP
// pictures, LeafSPR2 sprites and LeafGRP2 pictures.
#pragma once

#include <array>
#include <vector>

#include "test_files.h"

struct c16_entry {
    uint8_t index;
    uint8_t c1, c2, c3;  // red, green, blue in mode 0; blue, green, red in modes 1 and 2
};
bytes make_c16(const std::vector<c16_entry>& entries);

using leaf_tile = std::array<uint8_t, 256>;  // 16 rows of 16 palette indexes, top row first
// The count field is the number of tiles unless count_override is set.
bytes make_cip(const std::vector<leaf_tile>& tiles, int count_override = -1);

// Four patterned tiles (sky gradient, grass with a slope, a flower, bricks) and the palette they use, for
// samples that should look like something.
std::vector<leaf_tile> leaf_pattern_tiles();
std::vector<c16_entry> leaf_pattern_palette(int mode);

// A tile word in the layout of the mode: index with orientation (bit 0 mirrors left-right, bit 1 top-bottom).
uint16_t leaf_tile_word(int mode, unsigned index, unsigned orientation);

bytes make_mpi(uint16_t columns, uint16_t rows, const std::vector<uint16_t>& words);

struct spr_sprite {
    uint16_t w, h;                // in tiles
    std::vector<uint16_t> words;  // w x h, rows from the top
};
// slots[i] is an index into sprites, or -1 for an empty slot (offset 0). Records follow the offset table in
// the order of sprites.
bytes make_spr(const std::vector<spr_sprite>& sprites, const std::vector<int>& slots);

// Plain form: u16 w, u16 h, pixels. Positioned form: u16 x, u16 y, u16 w, u16 h, pixels.
bytes make_leaf_grp(uint16_t w, uint16_t h, const bytes& pixels);
bytes make_leaf_grp_positioned(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const bytes& pixels);

// A 15-bit colour from 5-bit red, green and blue.
uint16_t rgb15(unsigned r5, unsigned g5, unsigned b5);

struct spr2_cell {
    int16_t x, y;
    uint16_t w, h;
    std::vector<uint16_t> pixels;  // h rows of w, bottom row first
};
// The cells' pixels are stored in cell order; frame_starts as given.
bytes make_leafspr2(const std::vector<uint16_t>& frame_starts, const std::vector<spr2_cell>& cells);

// colour: h rows of w, bottom row first; mask (may be null): h rows of w grey bytes, top row first.
bytes make_leafgrp2(uint16_t w, uint16_t h, const std::vector<uint16_t>& colour, const bytes* mask);
