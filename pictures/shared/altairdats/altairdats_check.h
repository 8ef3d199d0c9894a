// The AltairDATs picture header and its check, shared by the AltairDATs reader and the Altair archive, which
// names a member ".AltairDATs" when the check passes on it. Little-endian:
//
//   0   u16 magic 0xA183          2  u32, 6  u16 not read
//   8   u32 file size, the stream's size exactly
//   12  u32 size of the coded pixel data
//   16  type: 0 16 colours, 1 256 colours, 2 15-bit colour
//   17  flags: bit 0, a palette block follows (types 0 and 1 must have one)
//   18  u32, 22 u16 not read
//   24  u16 x, below 0x7FFF           26  u16 y, below 0x7FFF
//   28  u16 width, 1..0x7FFF, x + width at most 0x7FFF
//   30  u16 height, 1..0x7FFF, y + height at most 0x7FFF
//   32  palette block: u16 count (1..16 for type 0, 1..256 for type 1, any but 0 for type 2), u16 not read,
//       count u16 colours (red in bits 0-4, green 5-9, blue 10-14), one u16 filler after an odd count
//   then the coded pixel data, not empty, to the end: 32 + the palette block + the data size is the file size
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "plugin_api.h"

constexpr uint32_t ALTAIRDATS_HEADER_SIZE = 32;

// The output kind: 1 16 colours (4-bit output), 2 256 colours (8-bit), 3 15-bit colour (24-bit).
// Checks the whole stream as one AltairDATs file. With info, fills the position, size, bit count, source depth
// and palette (at most 256 entries, the rest zero). True leaves the stream at the coded pixel data.
bool check_altairdats_header(bytestream& s, int* kind, _pixelinfo* info);

// A 5-bit colour component scaled to 8 bits.
inline BYTE altair_scale5(uint32_t c) { return (BYTE)((c & 31) * 255 / 31); }
