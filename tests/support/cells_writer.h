// AGG and AGF test files: the headers, a writer of cell commands for each format's bit and argument streams,
// a plain encoder of pictures (literal cells and repeats), and the cells as the pixels they stand for.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bit_writer.h"
#include "test_files.h"

using cell = std::array<uint8_t, 8>;  // bytes 0, 2, 4, 6: planes of the upper row; 1, 3, 5, 7: the lower row

struct planar_fields {
    uint32_t x_units = 0, y = 0, width_units = 1, height = 2;
    uint8_t levels[16][3] = {};  // per entry: blue, red, green, 0..15
};

// Fields for a picture of the size given, with 16 palette entries (0xRRGGBB) cut to 4-bit levels.
planar_fields planar_fields_of(const std::vector<uint32_t>& palette, uint32_t width_units, uint32_t height);

enum class cell_format { agg, agf_list8, agf_list7, agf_ring };

class cell_code {
public:
    explicit cell_code(cell_format f);
    void command(unsigned c) { bits_.put_bits_lsb(4, c); }
    // A number of the command stream (5- and 6-bit references, shift counts).
    void number(int n, uint32_t v) { bits_.put_bits_lsb(n, v); }
    // An argument byte: the argument area in AGG, 8 bits in AGF.
    void arg(uint8_t b);
    // A history reference read where AGG reads an argument: 8 bits, or 7 in AGF version 0x101.
    void ref(uint32_t d);
    // Command 1's count R (k one bits, a zero, k + 1 bits).
    void repeat_count(uint64_t r);
    // Shorthands: command 2 with the cell's 8 bytes; command 1 with its count.
    void literal(const cell& c);
    void repeat(uint64_t r);

    // The whole file. AGG's bit stream starts right after the arguments unless bits_at is given (157 or more).
    bytes file(const planar_fields& f, uint32_t bits_at = 0) const;
    const bytes& args() const { return args_; }

private:
    cell_format format_;
    bit_writer bits_;
    bytes args_;
};

// The cells of a picture of 8 x width_units pixels (one index per pixel, top row first), column by column.
std::vector<cell> cells_of_pixels(const bytes& pixels, uint32_t width_units, uint32_t height);
// The pixels the cells stand for (cells beyond the list stay 0).
bytes pixels_of_cells(const std::vector<cell>& cells, uint32_t width_units, uint32_t height);
// A picture as command 2 for each cell, or command 1 when a cell repeats the one before.
void encode_cells(cell_code& code, const std::vector<cell>& cells);
