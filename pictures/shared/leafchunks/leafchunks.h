// The Leaf chunk-chain parsers: LeafSPR2 sprite files and LeafGRP2 pictures. Each chunk starts with a 20-byte
// header whose u32 at offset 12 is the chunk's length, header included; nothing else in a header is tested.
#pragma once

#include <cstdint>

#include "bytestream.h"

// LeafSPR2: an index chunk (frame starts and 36-byte cell records), a pixel chunk of 15-bit cells, and a
// 20-byte end chunk.
struct leafspr2_cell {
    int x, y;    // after parsing: relative to the frame's origin, so never negative
    int w, h;    // 1..0x7FFF
    uint32_t offset;  // absolute file offset of the pixels: h rows of w u16, bottom row first
};

struct leafspr2_frame {
    int first_cell, cell_count;
    int left, top;       // the smallest cell position, or 0 where that is negative
    int width, height;   // the largest x + w and y + h of its cells
};

struct leafspr2_info {
    uint32_t frame_count;
    leafspr2_cell* cells;    // process heap; the caller frees it after ERR_OK
    leafspr2_frame* frames;  // process heap; the caller frees it after ERR_OK
    uint32_t pixel_offset;   // absolute offset of the pixel data
};

// Parses the whole file from its start. ERR_OK, ERR_NOT_SUPPORTED, or ERR_NO_MEMORY when a table cannot be had;
// on failure nothing is left allocated.
ERRCODE parse_leafspr2(bytestream* s, leafspr2_info* info);
void free_leafspr2_info(leafspr2_info* info);

// LeafGRP2: a 15-bit colour chunk (rows bottom first), an optional 8-bit mask chunk (rows top first) and a
// 20-byte end chunk.
struct leafgrp2_info {
    uint32_t count;  // 1, or 2 with the mask
    uint32_t width, height;
};

constexpr uint32_t LEAFGRP2_COLOUR_PIXELS = 40;  // offset of the colour pixels
constexpr uint32_t LEAFGRP2_MASK_PIXELS = 36;    // offset of the mask bytes inside the mask chunk

// Parses the chain from the start of the stream and leaves the position after the end chunk. ERR_OK or
// ERR_NOT_SUPPORTED.
ERRCODE parse_leafgrp2(bytestream* s, leafgrp2_info* info);
