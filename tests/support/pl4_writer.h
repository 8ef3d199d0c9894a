// PL4 test files: the header, and encoders of the three codings (type 0's words with literal escapes and
// copies from the word history; types 1 and 2's bits with move-to-front nibbles and copies of positions).
#pragma once

#include <cstdint>
#include <vector>

#include "bit_writer.h"
#include "test_files.h"

struct pl4_fields {
    uint32_t type = 0;
    uint32_t x_units = 0, y = 0, width_units = 1, height = 1;
    uint8_t levels[16][3] = {};  // red, green, blue, 0..15
    uint32_t k = 0;              // type 2: the word K in front of the bits
};

// The levels of 16 colours (0xRRGGBB), each component cut to 4 bits.
void pl4_set_levels(pl4_fields& f, const std::vector<uint32_t>& colours);

// The 64-byte header, K for type 2, then the data.
bytes pl4_file(const pl4_fields& f, const bytes& data);

// Type 0. The word of half-column `half` (4 pixels) at a row: plane 0 in bits 12-15 ... plane 3 in bits 0-3.
uint16_t pl4_word(const bytes& pixels, uint32_t width_units, uint32_t half, uint32_t row);
// A literal word (escaped when its low byte is 0x98); a copy of n (2..33) words from `back` (1..1024) words back.
void pl4_put_word(bytes& data, uint16_t word);
void pl4_put_word_copy(bytes& data, uint32_t back, uint32_t n);
// A picture's words, with a copy whenever the words a half-column back repeat (4 or more).
bytes pl4_encode_words(const bytes& pixels, uint32_t width_units, uint32_t height);

// Types 1 and 2: positions are four plane bytes, one byte column at a time.
class pl4_bit_stream {
public:
    pl4_bit_stream();
    // A literal position: the four plane bytes.
    void literal(const uint8_t plane_bytes[4]);
    // A copy of n positions from distance code f (0: 160, 1: 80, 2: 320 or 1280, 3: 1 or K / height).
    void copy(unsigned f, uint32_t n);
    bit_writer& bits() { return bits_; }
    bytes finish() const { return bits_.finish(); }

private:
    uint8_t nibble(uint8_t table, uint8_t v);
    uint8_t tables_[16][16];
    uint8_t context_[4] = {};
    bit_writer bits_ = writer_for_bitstream();
};

// The four plane bytes of the position at byte column x, row r.
void pl4_plane_bytes(const bytes& pixels, uint32_t width_units, uint32_t x, uint32_t row, uint8_t out[4]);
// A picture's positions: literals, and copies from the row above (distance 80) while positions repeat.
bytes pl4_encode_bits(const bytes& pixels, uint32_t width_units, uint32_t height);
