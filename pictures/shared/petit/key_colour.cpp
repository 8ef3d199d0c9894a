// The searches of key_colour.h.
#include "key_colour.h"

uint32_t first_clear_bit(const BYTE* table, uint32_t n) {
    for (uint32_t byte = 0; byte < n / 8; byte++)
        if (table[byte] != 0xFF)
            for (uint32_t bit = 0; bit < 8; bit++)
                if ((table[byte] & (0x80 >> bit)) == 0) return byte * 8 + bit;
    return n;
}

bool first_free_bucket(const BYTE* table, BYTE key[3]) {
    const uint32_t i = first_clear_bit(table, BUCKET_TABLE_SIZE * 8);
    if (i == BUCKET_TABLE_SIZE * 8) return false;
    // Undoes colour_bucket with blue lowest: bucket 65 gives blue 4, green 4, red 0.
    key[0] = (BYTE)((i & 63) << 2);
    key[1] = (BYTE)(((i >> 6) & 63) << 2);
    key[2] = (BYTE)((i >> 12) << 2);
    return true;
}
