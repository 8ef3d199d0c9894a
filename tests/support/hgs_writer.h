// HGS test files: the header, and a writer of the column bit stream that keeps the decoder's move-to-front
// tables and contexts.
#pragma once

#include <cstdint>
#include <string>

#include "bit_writer.h"
#include "test_files.h"

struct hgs_fields {
    uint32_t x8 = 0, y = 0, w8 = 1, height = 1;
    uint16_t palette[16] = {};  // bits 12-15 green, 7-10 red, 2-5 blue (gp4_palette_word)
    std::string text = "hgs test";
    uint32_t skip = 0;  // L: bytes between the header and the bit stream
};

bytes hgs_file(const hgs_fields& f, const bytes& stream);

class hgs_stream {
public:
    hgs_stream();
    // The top of a column: the contexts go back to 0.
    void start_column();
    void literal(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3);
    // A copy of length rows: X columns to the left (0..2), the direction sign (+1 or -1, written for X > 0) and
    // the row code 0..4 (0: -1 in this column, else 0; then 2, 4, 8, 16 times the sign). `last` is the last row
    // stored, which becomes the contexts.
    void copy(uint32_t length, uint32_t columns_left, int sign, int row_code, const uint8_t last[4]);
    bit_writer& bits() { return bits_; }
    bytes finish() const { return bits_.finish(); }

private:
    uint8_t tables_[16][16];
    uint8_t context_[4] = {};
    bit_writer bits_ = writer_for_bitstream();
};

// The length code: 1 for 2; else n 0 bits, a 1 and n bits, 2^n + 1 + b.
void put_hgs_length(bit_writer& w, uint32_t length);

// Columns of 4 pixels (one per byte, top row first): literal rows, and copies from the column to the left.
bytes hgs_encode(const bytes& pixels, uint32_t width, uint32_t height);
