// Test writer for AltairDATs pictures: the header with its palette block, and the coded data, whose bits and
// whole bytes share one byte sequence exactly as the reader takes them.
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

// Bits go into a byte reserved where the reader loads its next bit byte; a whole byte goes where the reader's
// next read_byte finds it, after the bit byte in hand.
class altair_bits {
public:
    void bit(unsigned b);
    void bits(int n, uint32_t v);  // highest first
    void byte(uint8_t b);
    void gamma(uint32_t v);  // v >= 1

    // Tokens.
    void literal4(uint8_t index) { bit(0), bits(4, index); }
    void literal8(uint8_t index) { bit(0), byte(index); }
    void literal_colour(uint16_t word) { bit(0), byte((uint8_t)(word >> 8)), byte((uint8_t)word); }  // below 0x8000
    void cached_colour(uint8_t slot) { bit(0), byte((uint8_t)(0x80 | slot >> 1)), bit(slot & 1); }
    void copy_rows_above(uint32_t dy, uint32_t dx, uint32_t length) {  // dy 2..17
        bit(1), bit(0), bits(4, dy - 2), bits(5, dx), gamma(length);
    }
    void copy_row_above(uint32_t dx, uint32_t length) { bit(1), bit(1), bit(0), bits(5, dx), gamma(length); }
    void copy_back(uint32_t distance, uint32_t length) {  // distance 1..16
        bit(1), bit(1), bit(1), bits(4, distance - 1), gamma(length);
    }

    bytes data;

private:
    size_t bit_byte = 0;
    int bits_free = 0;
};

struct altairdats_fields {
    uint8_t type = 1;      // 0 16 colours, 1 256 colours, 2 15-bit colour
    bool palette = true;   // flag bit 0
    uint16_t x = 0, y = 0, width = 1, height = 1;
    std::vector<uint16_t> colours;  // red bits 0-4, green 5-9, blue 10-14
};
bytes make_altairdats(const altairdats_fields& f, const bytes& coded);

// An Altair archive of the members, stored back to back in the data area; u16 at 6 holds `spare`.
bytes make_altair_dat(const std::vector<bytes>& members, uint16_t spare = 0x5A5A);
