// 16-bit pixel words handed out as 24-bit pictures: where each layout keeps its channels, the conversion, the
// raw-row decoder of the EGF, HBI, LM1 and CWD pictures, and their fill hook.
#pragma once

#include <cstdint>

#include "bytestream.h"

// Blue is always bits 0-4 and red 5 bits wide; a 5-bit value v becomes v * 255 / 31, a 6-bit one v * 255 / 63.
struct word_layout {
    uint8_t green_shift;
    uint8_t green_bits;  // 5 or 6
    uint8_t red_shift;
};
constexpr word_layout RGB555{5, 5, 10};
constexpr word_layout RGB565{5, 6, 11};
constexpr word_layout LM1_WORDS{6, 5, 11};  // bit 5 unused

// One word to blue, green, red.
void word_to_bgr(uint32_t word, BYTE* bgr, word_layout layout);
// count little-endian words to count blue, green, red triples.
void words_to_bgr(const BYTE* words, uint32_t count, BYTE* bgr, word_layout layout);

// Rows of width words from the stream's position, top row first, into a new bottom-up 24-bit block (width and
// height of info). ERR_NO_MEMORY, ERR_CANCELLED.
ERRCODE decode_word_rows(bytestream& s, const _pixelinfo* info, _callbackinfo* cb, BYTE** bits, word_layout layout);

// The 24-bit fixed fields, with the depth the stored words had as source_depth.
void fill_pixelinfo_words(_pixelinfo* info, int32_t source_depth);
