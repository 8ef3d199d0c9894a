// TIM pictures (console picture files with 4-bit or 8-bit colour tables, 15-bit or 24-bit direct colour).
//
//   0        u32 identifier 0x10
//   4        u32 flags: bits 0-2 pixel mode (0: 4-bit with a table, 1: 8-bit with a table, 2: 15-bit, 3: 24-bit;
//            4-7 refused), bit 3: a colour table block follows (exactly for modes 0 and 1), bits 4-31 zero
//   8        colour table block, when present:
//              8   u32 block length L, these 12 header bytes included, above 12; within the window
//              12  u16 x, u16 y (not used)
//              16  u16 colours per table: 16 (mode 0) or 256 (mode 1)
//              18  u16 tables n: L - 12 = n x 32 (mode 0) or n x 512 (mode 1), at least one
//              20  the tables of colour words; only the first is used
//   p        image block (p = 8 + L, or 8):
//              p     u32 block length, at most what the window holds from p
//              p+4   u16 x, u16 y (not used)
//              p+8   u16 width in 16-bit units, not 0 (mode 3: units x 2 a multiple of 3)
//              p+10  u16 height, not 0
//              p+12  rows from the top, 2 x units bytes each, reaching exactly to the window's end
//
// Pixel width: units x 4 (mode 0), x 2 (mode 1), x 1 (mode 2), x 2 / 3 (mode 3). Rows: mode 0 one byte per two
// pixels, the left one in the low nibble; mode 1 an index byte per pixel; mode 2 a colour word per pixel; mode
// 3 red, green, blue bytes. Colour word: bits 0-4 red, 5-9 green, 10-14 blue, 15 semi-transparency; the word
// 0x0000 is transparent.
#pragma once

#include <cstdint>

#include "bitstreams.h"

struct tim_header {
    uint16_t clut[256];  // the first colour table (16 or 256 words); undefined without one
    uint32_t depth;      // 4, 8, 15 or 24 for modes 0, 1, 2 and 3
    uint32_t width;      // pixels
    uint32_t height;     // rows
    uint8_t has_clut;
};

// Checks a whole TIM file from the stream's start (rewinding with seek_aligned) and fills out.
bool check_tim_header(bitstream* s, tim_header* out);

// A colour word's 5-bit channel as 8 bits.
inline uint8_t tim_channel(uint32_t word, int shift) { return (uint8_t)(((word >> shift) & 31) * 255 / 31); }
