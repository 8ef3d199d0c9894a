// GP4 test files: the header in each of its three placements, and an encoder of the pixel bit stream that
// keeps the decoder's move-to-front tables, so tests can write literal rows and hand-placed copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bit_writer.h"
#include "test_files.h"

struct gp4_fields {
    uint32_t x = 0, y = 0;
    uint32_t width = 4, height = 1;  // as the picture has them; stored less one
    uint16_t palette[16] = {};       // words: bits 12-15 green, 7-10 red, 2-5 blue
};

// A palette word of 4-bit levels.
uint16_t gp4_palette_word(unsigned red, unsigned green, unsigned blue);
// The palette of 16 colours (0xRRGGBB), each component cut to 4 bits.
void gp4_set_palette(gp4_fields& f, const std::vector<uint32_t>& colours);

class gp4_stream {
public:
    gp4_stream();
    // The top of a column: the context goes back to 16 (the tables keep their order).
    void start_column() { context_ = 16; }
    // One literal row of four nibbles, left pixel first.
    void literal(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3);
    // Copies, with their length code (2..1102 rows).
    void copy_left(int dy, uint32_t length);                          // one column left, dy -8..7
    void copy_up(uint32_t rows_up, uint32_t length);                  // 16, 8, 6, 5, 4, 3, 2 or 1 rows up
    void copy_far(uint32_t columns_left, int dy, uint32_t length);    // two or more columns left
    bit_writer& bits() { return bits_; }
    bytes finish() const { return bits_.finish(); }

private:
    void put_length(uint32_t length);
    uint8_t tables_[17][16];
    uint32_t context_ = 16;
    bit_writer bits_ = writer_for_bitstream();
};

// The bit stream of a picture given as ceil(width / 4) x 4 pixels per row, top row first (pixels beyond width
// fill the last column): literal rows, and a copy from the row above whenever rows repeat.
bytes gp4_encode(const bytes& pixels, uint32_t width, uint32_t height);

// The 40-byte header and the stream, with `before` in front (the header stands at before.size()).
bytes gp4_file(const gp4_fields& f, const bytes& stream, const bytes& before = {});
// The header behind a 16-byte signature block that starts with `signature`.
bytes gp4_signature_file(const std::string& signature, const gp4_fields& f, const bytes& stream);
// The header at `header_at` (at least 2), which the first two bytes store little-endian.
bytes gp4_offset_file(uint16_t header_at, const gp4_fields& f, const bytes& stream);
