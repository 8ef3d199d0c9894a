// BPS test files: the header, and a writer of the column bit stream that keeps the decoder's move-to-front
// tables and its place in the columns.
#pragma once

#include <cstdint>
#include <string>

#include "bit_writer.h"
#include "test_files.h"

struct bps_fields {
    uint32_t x1 = 0, y1 = 0, x2 = 1, y2 = 0;  // inclusive edges
    uint16_t palette[16] = {};                 // 0x0RGB
    std::string signature = "BPS";
};

bytes bps_file(const bps_fields& f, const bytes& stream);
// A "gps" file: the prefix and its two unexamined bytes before a GP4 picture.
bytes gps_file(const bytes& gp4);

class bps_stream {
public:
    explicit bps_stream(uint32_t height);
    // A literal byte (left pixel high).
    void literal(uint8_t byte);
    // A copy: columns back 0..7, the row offset (0..7 at row 0, else -8..7), 2..206 bytes.
    void copy(uint32_t back, int offset, uint32_t length);
    bit_writer& bits() { return bits_; }
    bytes finish() const { return bits_.finish(); }

private:
    void nibble(uint32_t v);
    void advance(uint32_t rows) { row_ = (row_ + rows) % height_; }
    uint32_t height_, row_ = 0;
    uint8_t tables_[17][16];
    uint32_t context_ = 16;
    bit_writer bits_ = writer_for_bitstream();
};

// The columns of 4-bit pixels (one per byte, top row first): literal bytes, and copies from the column to the
// left where two or more rows repeat it.
bytes bps_encode(const bytes& pixels, uint32_t width, uint32_t height);
