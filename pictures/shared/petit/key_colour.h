// Key colours for pictures with a mask shown at 24 bits: a colour that no pixel (or palette entry) has, found in
// a table of one bit per 18-bit colour bucket (6 bits a channel) or per 24-bit colour.
#pragma once

#include <cstdint>

#include "plugin_api.h"

constexpr uint32_t BUCKET_TABLE_SIZE = 32768;     // 2^18 bits
constexpr uint32_t FULL_COLOUR_TABLE_SIZE = 1u << 21;  // 2^24 bits

// Bit i of a table: byte i / 8, mask 0x80 >> (i % 8).
inline void set_table_bit(BYTE* table, uint32_t i) { table[i >> 3] |= (BYTE)(0x80 >> (i & 7)); }
inline uint32_t colour_bucket(BYTE red, BYTE green, BYTE blue) {
    return (uint32_t)(red >> 2) << 12 | (uint32_t)(green >> 2) << 6 | (uint32_t)(blue >> 2);
}

// The smallest clear bit of a table of n bits; n when every bit is set.
uint32_t first_clear_bit(const BYTE* table, uint32_t n);

// The colour of the first bucket no one marked in a BUCKET_TABLE_SIZE table, as blue, green, red; false when
// every bucket is marked.
bool first_free_bucket(const BYTE* table, BYTE key[3]);
