// The scrambling of MCG pictures, kept apart so that the tests scramble with the very table the reader tries.
//
// A scrambled file's bytes from its LZSS data on: stored byte b gives (b rotated left by one bit) XOR key; after
// each byte the key grows, modulo 256, by the number of bytes still to follow it (the byte just read not
// counted). Rotation comes before the XOR.
#pragma once

#include <cstdint>

// The games' three seeds, in the order they are tried.
constexpr uint8_t MCG_SEEDS[3] = {0xD1, 0xCD, 0x4D};

// Descrambles n bytes from `from` into `to` (they may be the same block) with the key starting at seed.
inline void mcg_descramble(const uint8_t* from, uint8_t* to, uint32_t n, uint8_t seed) {
    uint8_t key = seed;
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t b = from[i];
        to[i] = (uint8_t)(((b << 1) | (b >> 7)) ^ key);
        key = (uint8_t)(key + (n - i - 1));
    }
}
