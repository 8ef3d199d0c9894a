// Test encoders of the pair-copy pictures: PR3/PR4 (16 colours, move-to-front literals) and PS1 (256 colours).
#pragma once

#include <cstdint>
#include <vector>

#include "bit_writer.h"
#include "test_files.h"

// Writers of the codes, for hand-made streams.
void put_pi_position_code(bit_writer& w, unsigned code);
void put_pi_length_code(bit_writer& w, uint32_t pairs);

// The bit stream for pixels (row order, top first) of a picture `width` wide: the raw first pixel, then literal
// pair groups and pair copies chosen greedily. bits_per_pixel 4 codes literals through the move-to-front tables
// with the given polarity (0 or 1); 8 codes them as plain bytes. The stream ends in the byte of its last bit.
bytes pair_encode(const bytes& pixels, uint32_t width, int bits_per_pixel, int polarity = 1);

struct pr4_fields {
    uint8_t flags = 0x24;
    uint8_t transparent = 0xFF;
    uint16_t x_units = 0, y = 0;
    uint16_t unused = 0;
    uint16_t width_units = 1, height = 1;
    uint8_t levels[16][3] = {};  // per entry red, green, blue levels 0..15; stored unless flags bit 4
};
bytes pr4_file(const pr4_fields& h, const bytes& stream);

struct ps1_fields {
    uint16_t transparent = 0xFFFF;
    uint16_t x = 0, y = 0;
    uint16_t width = 1, height = 1;
    std::vector<uint32_t> palette;  // 0xRRGGBB, up to 256 entries
};
bytes ps1_file(const ps1_fields& h, const bytes& stream);
