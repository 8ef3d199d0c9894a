// Test writers for VGD pictures ("256G" LZSS-packed 256-colour and "FULL" byte-coded 24-bit) and MCG pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

// A 256G file: indices top row first (width x |height|, no padding), a palette of 0xRRGGBB entries (256 stored,
// the rest zero). A negative height stores the rows top row first. The rows are packed with LZSS mode 0,
// references only to ring positions the data has written.
bytes make_vgd_256g(int32_t width, int32_t height, const std::vector<uint32_t>& palette, const bytes& indices);

// Byte codes of FULL pictures, appended in order.
struct full_codes {
    bytes data;
    full_codes& repeat(uint8_t n);                    // code 0
    full_codes& copy(uint8_t n, uint16_t distance);   // code 1 (distance below 256) or 2
    full_codes& copy_one(uint16_t distance);          // code 3 (distance below 256) or 4
    full_codes& literals(const bytes& bgr);           // codes 5..255, as many as needed
};
// A FULL file over codes; scrambled: the bytes from offset 8 XORed with the format's 8-byte table.
bytes make_vgd_full(uint16_t width, uint16_t height, const bytes& codes, bool scrambled = false);

// An MCG file: indices top row first (width x height), the palette's colours stored (their fourth byte 0x77,
// which the reader must drop). The rows are packed with LZSS mode 2; `version` is the eighth magic byte.
bytes make_mcg(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
               const bytes& indices, char version = '0');
// The inverse of the reader's descrambling of an MCG file's data from offset 64 + 4 x colours, with seed.
void scramble_mcg(bytes& file, uint8_t seed);
