// The SPD picture header and its check, shared by the SPD reader and the Peach archive, which names a member
// ".SPD" when the check passes on it.
//
//   0   u32 type: 0x010001FF plain rows, 0x000001FF run-coded
//   4   u16 width, 1..0x7FFF
//   6   u16 height, 1..0x7FFF
//   8   u32 unpacked size (plain rows: width x height x 2)
//   12  LZSS to the end of the window: a u16 reference word w copies (w & 15) + 3 bytes from (pos - (w >> 4))
//       of a 4096-byte ring of zeros written from 0, flags from bit 0, a set bit a literal
//
// The unpacked data of a plain picture: rows of RGB565 words, bottom row first. Of a run-coded one: u32 kind of
// the first run (0 transparent, 1 opaque), u32 P (offset of the pixel words: at least 4, below the unpacked
// size, a multiple of 4), u32 run lengths up to P, alternating kinds, then the opaque runs' RGB565 words.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "lzss.h"
#include "plugin_api.h"

constexpr uint32_t SPD_ROWS = 0x010001FF;
constexpr uint32_t SPD_RUNS = 0x000001FF;
constexpr uint32_t SPD_HEADER_SIZE = 12;

struct spd_header {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t type = 0;
    uint32_t unpacked_size = 0;
};

// The LZSS layout of SPD data.
lzss_params spd_lzss();

// Checks the SPD file of `size` bytes at `offset` of s, reading nothing outside that window. ERR_OK leaves s at
// offset + 12; otherwise ERR_NOT_SUPPORTED, or ERR_NO_MEMORY when the dry run cannot have its table.
ERRCODE check_spd(bytestream& s, spd_header* out, uint32_t offset, uint32_t size);
