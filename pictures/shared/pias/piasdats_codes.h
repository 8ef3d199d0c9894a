// The PiasDATs picture record and the check of its pixel codes.
//
//   0   u32 D, the size of the codes, even
//   4   width, height   u16 each, 1..0x7FFF
//   8   D bytes of u16 codes. Bit 15 clear: one pixel, blue bits 0-4, green 5-9, red 10-14. Bit 15 set: a copy
//       of ((c >> 12) & 7) + 2 pixels from (c & 0xFFF) pixels back in a ring of 4096 pixels.
#pragma once

#include <cstdint>

#include "bytestream.h"

constexpr uint32_t PIASDATS_HEADER_SIZE = 8;
constexpr uint32_t PIASDATS_RING_SIZE = 4096;

// Pixels a code makes.
inline uint32_t piasdats_code_pixels(uint32_t code) { return code & 0x8000 ? ((code >> 12) & 7) + 2 : 1; }

// The D bytes of codes from the stream's position must cover width x height pixels: no code may follow once
// they are covered exactly, and the last one may reach past them.
bool check_piasdats_codes(bytestream& s, uint32_t width, uint32_t height, uint32_t data_size);
