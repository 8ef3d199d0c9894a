// Builds GDT ("AGP_") pictures for tests: both headers, and the bit codes of symbols and copies.
#pragma once

#include <vector>

#include "bit_writer.h"
#include "test_files.h"

// The code in 32-bit little-endian words, bit 31 first.
class gdt_codes {
public:
    void symbol(uint32_t k);          // 0, then the number k (0..425): entry k of the context's table
    void raw8(uint32_t v);            // 0, five 1 bits, 0, 8 bits
    void raw16(uint32_t v);           // 0, five 1 bits, 1, 16 bits
    void copy(uint32_t index, uint32_t extra);  // 1, the distance index, the number extra (length - minimum)
    void raw_bits(const std::vector<unsigned>& bits);
    size_t bits() const { return w_.size(); }  // written so far
    bytes finish() const { return w_.finish(); }

private:
    void number(uint32_t n);
    bit_writer w_{4, bit_order::msb_first};
};

struct gdt_distance {
    int8_t dx;
    uint8_t dy;
};

struct gdt8_fields {
    uint16_t width = 1, height = 1;
    uint8_t depth = 8, type = 0;
    bytes palette;  // red, green, blue triples; entries = size / 3 unless entries_field is set
    int32_t entries_field = -1;
    uint16_t contexts = 1, table_size = 1, min_copy = 2;
    std::vector<gdt_distance> distances;
    bytes code;
};
bytes gdt8_file(const gdt8_fields& s);

struct gdt24_fields {
    uint16_t width = 1, height = 1;
    uint8_t depth = 24, type = 2;
    bool sixteen_bit = false;
    bool coded = false;
    int32_t across = -1, down = -1;             // -1: what the size needs
    std::vector<uint16_t> map;                  // one palette number per tile
    std::vector<std::vector<uint16_t>> palettes;
    int64_t total = -1;                         // -1: the colours the palettes hold
    std::vector<gdt_distance> distances;        // coded
    bytes data;                                 // the code, or the raw index plane
};
bytes gdt24_file(const gdt24_fields& s);

// A tile colour word from 5-bit red and blue and a 5- or 6-bit green.
inline uint16_t gdt_word(uint32_t red, uint32_t green, uint32_t blue) { return (uint16_t)(red | blue << 5 | green << 10); }
