// GPP test files: the header in both layouts, and an encoder of the strip bit stream that keeps the decoder's
// move-to-front tables, for literal rows and hand-placed copies.
#pragma once

#include <cstdint>
#include <vector>

#include "bit_writer.h"
#include "test_files.h"

struct gpp_fields {
    uint32_t x = 0, y = 0, width = 4, height = 1;
    uint32_t layout = 1;         // 1: x and y open the block; else they end it
    uint32_t block_length = 5;   // L, at least 5
    std::vector<uint32_t> palette;  // 0xRRGGBB, 16 entries with equal nibbles (missing ones are 0)
};

bytes gpp_file(const gpp_fields& f, const bytes& stream);

// 0xRRGGBB colours as GPP can store them: each component's high nibble, doubled (0x00, 0x11, ... 0xFF).
std::vector<uint32_t> gpp_palette_of(const std::vector<uint32_t>& colours);

class gpp_stream {
public:
    gpp_stream();
    // The top of a strip: the context row goes back to 0, 0, 0, 0.
    void start_strip();
    // A literal row of 4 pixels, each kept from the context or taken from its table.
    void literal(const uint8_t pixels[4]);
    // Copies of n (2 or more) rows; `last` is the last row copied, which becomes the context.
    void copy_left(uint32_t strips_left, int64_t offset, uint64_t n, const uint8_t last[4]);  // 1 or more left
    void copy_same(int64_t offset, uint64_t n, const uint8_t last[4]);                         // offset -1 or less
    bit_writer& bits() { return bits_; }
    bytes finish() const { return bits_.finish(); }

private:
    void put_offset(int64_t offset);
    void put_length(uint64_t n);
    uint8_t tables_[16][15];
    uint8_t context_[4] = {};
    bit_writer bits_ = writer_for_bitstream();
};

// The stream of a picture (width / 4 strips; pixels beyond them are not coded): literal rows, and a copy from
// the row above in the same strip whenever rows repeat.
bytes gpp_encode(const bytes& pixels, uint32_t width, uint32_t height);
