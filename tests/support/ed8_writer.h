// Test encoders of the ED8 family: ED8 (byte blocks and bit stream), EDT and EDO files.
#pragma once

#include <cstdint>
#include <vector>

#include "bit_writer.h"
#include "test_files.h"

// ---- ED8 ----

// The whole file: header, palette (0xRRGGBB entries stored blue, green, red), extra bytes, data.
bytes ed8_file(uint16_t width, uint16_t height, uint8_t coding, const std::vector<uint32_t>& palette,
               const bytes& data, const bytes& extra = {});
// "CX" blocks holding data, at most block_size data bytes each (the last may be shorter); the cut falls
// wherever the size says, also inside an escape.
bytes ed8_blocks(const bytes& data, size_t block_size);
// Block coding of pixels (row order, top first): literal bytes and 0xFF escapes (distance, count - 3) found
// greedily; pixel value 0xFF must be reachable by a copy.
bytes ed8_block_code(const bytes& pixels);
// Bit coding of pixels for a picture `width` wide: literals and chains of copies, padded to 32-bit words.
bytes ed8_bit_code(const bytes& pixels, uint16_t width);

// ---- EDT ----

// The whole file. flags bit 0 must be set for a valid file; word18 is 0xFFFFFFFF in valid files.
bytes edt_file(uint16_t width, uint16_t height, const bytes& stream, const bytes& literals, const bytes& extra = {},
               uint8_t flags = 1, uint32_t word18 = 0xFFFFFFFF);
struct edt_code {
    bytes stream;
    bytes literals;
};
// Commands for a picture of blue, green, red triples (row order, top first): copies from the 32 neighbours,
// deltas and literals, chosen greedily. Sources never lie above the first row.
edt_code edt_encode(const bytes& bgr, uint16_t width);

// ---- EDO ----

constexpr int EDO_TRANSPARENT = -1;

struct edo_picture {
    uint16_t width_units = 1;
    uint16_t height = 2;
    uint8_t flags = 0;
    uint8_t levels[16][3] = {};  // per palette entry red, green, blue levels 0..15
    uint8_t order[16][8] = {};   // the 8 stored colours of each order table
    // Pixels row by row, top first, 0..15 or EDO_TRANSPARENT; a transparent pixel must stand in the upper row
    // of a band with its lower partner transparent too (or missing), in runs of at least two positions.
    std::vector<int> pixels;
};
// Order tables whose stored colours are distinct, for pictures that need no particular order.
void edo_default_order(edo_picture& p);
// The header, palette and order tables followed by the given bit stream.
bytes edo_file(const edo_picture& p, const bytes& stream);
// The bit stream for the picture's pixels: transparent runs, literal groups and copies chosen greedily.
bytes edo_encode(const edo_picture& p);
