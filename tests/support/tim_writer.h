// Builds TIM pictures for tests: identifier, flags, an optional colour table block and the image block.
#pragma once

#include <vector>

#include "test_files.h"

struct tim_fields {
    uint32_t mode = 1;                           // 0: 4-bit, 1: 8-bit, 2: 15-bit, 3: 24-bit
    bool clut = true;                            // the table block and flag bit 3 (modes 0 and 1 need it)
    std::vector<std::vector<uint16_t>> tables;   // colour words, 16 or 256 each
    uint16_t units = 0;                          // width in 16-bit units
    uint16_t height = 0;
    bytes rows;                                  // 2 x units x height bytes, top row first
    int64_t image_block_length = -1;             // the image block's length field; -1: its true length
};

bytes tim_file(const tim_fields& s);

// Row bytes of each mode from pixels top row first: 4-bit indices (two to a byte, the left in the low
// nibble), 8-bit indices, 15-bit colour words, or red, green, blue triples.
bytes tim_rows4(const bytes& indices);
bytes tim_rows15(const std::vector<uint16_t>& words);

// A colour word from 5-bit channels.
inline uint16_t tim_word(uint32_t r, uint32_t g, uint32_t b, bool semi = false) {
    return (uint16_t)(r | g << 5 | b << 10 | (semi ? 0x8000u : 0u));
}
