// Test encoders of the LEAF pictures: the 4096-byte-ring LZSS variants they pack with, and the LF2, LF3, LC3,
// LFG and LFB files.
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

// How one variant stores its tokens. Flag bits go from bit 7 down; the ring is 4096 zero bytes written from
// 4078 on; references are 3..18 bytes.
struct leaf_lzss_format {
    bool literal_flag = true;        // the flag bit value that marks a literal
    bool invert_flags = false;
    bool invert_literals = false;
    bool invert_references = false;  // both reference bytes complemented
    bool split_position = false;     // bytes: position low 8 bits; position high 4 bits << 4 | length - 3
                                     // (else one u16 word: position << 4 | length - 3)
};

// The LF2/LF3/LC3 row coding: everything complemented, 1 = literal, one word per reference.
leaf_lzss_format leaf_rows_format();
// LFG's two codings and LFB's.
leaf_lzss_format lfg_plain_format();
leaf_lzss_format lfg_inverted_format();
leaf_lzss_format lfb_format();

// Greedy packing; literals_only leaves references out.
bytes leaf_lzss_pack(const bytes& data, const leaf_lzss_format& f, bool literals_only = false);

// Rows for the row decoders: 8-bit rows, or RGB555 words from blue, green, red 5-bit levels.
// Both take the picture top row first and return the rows bottom row first, as the files store them.
bytes leaf_rows8(const bytes& pixels, uint32_t width, uint32_t height);
bytes leaf_rows555(const std::vector<uint16_t>& words, uint32_t width, uint32_t height);

bytes lf2_file(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint16_t transparent, uint16_t b,
               const std::vector<uint32_t>& palette, const bytes& packed);
bytes lf3_file(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& packed,
               uint32_t data_offset = 24, uint32_t key = 0xFFFFFFFF);
// Mask rows at 28, colour rows right after them.
bytes lc3_file(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& mask_packed,
               const bytes& colour_packed);

struct lfg_fields {
    uint8_t levels[16][3] = {};  // per colour red, green, blue levels 0..15
    uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint8_t layout = 1;          // 0 columns, 1 rows
    uint8_t transparent = 0xFF;
};
// The unpacked bytes of a picture of 4-bit pixels (8 x units wide, rows high, top row first) in the layout,
// with the plain or the inverted bit interleave.
bytes lfg_unpacked(const bytes& pixels, uint32_t units, uint32_t rows, uint8_t layout, bool inverted);
bytes lfg_file(const lfg_fields& h, uint32_t unpacked_size, const bytes& packed);

// The unpacked size and the packed BMP.
bytes lfb_file(const bytes& bmp);
