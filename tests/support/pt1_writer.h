// Test writers of PT1 pictures: the header, and the ring their LZSS starts with.
#pragma once

#include <cstdint>

#include "test_files.h"

// The 4096 bytes the ring starts with: 13 of each value 0..255, then 0..255, 255..0, 128 zeros, 110 spaces and
// 18 zeros.
bytes pt1_ring();
// The packing of blue, green, red pixels (top row first) over that ring, written from LZSS_RING_START on.
bytes pt1_pack(const bytes& bgr);
bytes pt1_file(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const bytes& packed);
