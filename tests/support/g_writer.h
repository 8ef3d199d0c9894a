// G, XMG and YCG test files: headers, and encoders of their pixel codes written from the format tables.
#pragma once

#include <cstdint>
#include <vector>

#include "bit_writer.h"
#include "test_files.h"

struct g_fields {
    uint32_t x = 0, y = 0, width = 8, height = 2;
    uint8_t stored[48] = {};  // 16 stored entries red, green, blue, levels 0..15
    int32_t blocks = -1;      // the first word; -1: (width / 8) x height
    uint16_t magic = 0x1A47;
};

// The 64-byte header and the bit stream.
bytes g_file(const g_fields& f, const bytes& stream);

// G bit stream writer that keeps the decoder's block lines and move-to-front tables, so that each block is
// written with its predictions.
class g_stream {
public:
    explicit g_stream(uint32_t width);
    // Starts the next block line (the lines rotate as the decoder's do).
    void start_line();
    // A predicted block at the next position: value holds TL bits 4-7, TR 0-3, BL 12-15, BR 8-11.
    void block(uint16_t value);
    // A run of n blocks (1..383; 64 and more as two codes) from copy source `source` (index 0..26), copied
    // into the line as the decoder does (sources outside the line read 0, the run stops at its end).
    void copy(uint32_t n, int source);
    // Raw bits, for codes the methods above do not make.
    bit_writer& bits() { return bits_; }
    bytes finish() const { return bits_.finish(); }

private:
    void pixel(unsigned predicted, unsigned value);
    uint32_t blocks_;
    uint32_t line_ = 0, j_ = 0;
    std::vector<uint16_t> lines_[3];
    uint8_t tables_[16][16];
    bit_writer bits_ = writer_for_bitstream();
};

// The blocks of 4-bit pixels (top row first, one per byte), as predicted blocks and runs from the line above.
bytes g_encode(const bytes& pixels, uint32_t width, uint32_t height);

// XMG: the header fields before scrambling, and the scrambling's step and key (the games' values).
struct xmg_fields {
    uint32_t x = 0, y = 0, width = 4, height = 1;
    std::vector<uint32_t> palette;  // up to 256 entries 0xRRGGBB
};
constexpr uint8_t XMG_TEST_STEP = 7;
constexpr uint8_t XMG_TEST_KEY = 0xF3;
bytes xmg_file(const xmg_fields& f, const bytes& codes);
// Codes for 8-bit pixels (top row first, rows of width): repeats, copies from the row above, literal runs.
bytes xmg_encode(const bytes& pixels, uint32_t width);

struct ycg_fields {
    uint32_t x = 0, y = 0, width = 4, height = 1;
    uint8_t levels[48] = {};  // 16 entries green, red, blue, 0..15
    uint8_t zero = 0;
    uint16_t magic = 681;
};
bytes ycg_file(const ycg_fields& f, const bytes& codes);
// Codes for 4-bit pixels (top row first): literals and copies from one row up.
bytes ycg_encode(const bytes& pixels, uint32_t width);
