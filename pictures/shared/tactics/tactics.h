// The scrambling of the Tactics JPEG pictures: its key, and the check that recognises a scrambled picture.
#pragma once

#include <cstdint>

#include "bytestream.h"

// Fixed by the file format, not a secret: byte d of every 4096-byte chunk of a scrambled JPEG is stored
// XORed with TACTICS_KEY[d mod 28].
constexpr uint8_t TACTICS_KEY[28] = {'Q', 'm', '7', 'v', 'R', '2', 'p', 'X', 'k', '9', 'L', 'w', 'T', '4',
                                     'z', 'H', 'c', '8', 'N', 'b', 'Y', '3', 's', 'J', 'f', '6', 'U', 'd'};
constexpr uint32_t TACTICS_KEY_LENGTH = sizeof(TACTICS_KEY);
constexpr uint32_t TACTICS_CHUNK_SIZE = 4096;

// FF D8 FF E0, the start of a JFIF file, as it is stored scrambled, read as a little-endian word.
constexpr uint32_t TACTICS_SCRAMBLED_JFIF_START =
    (uint32_t)(0xFF ^ TACTICS_KEY[0]) | (uint32_t)(0xD8 ^ TACTICS_KEY[1]) << 8 |
    (uint32_t)(0xFF ^ TACTICS_KEY[2]) << 16 | (uint32_t)(0xE0 ^ TACTICS_KEY[3]) << 24;

// Whether the stream holds a scrambled JPEG picture: at least 16 bytes, starting with the scrambled JFIF
// start. Reads from position 0 and leaves the stream just after the word.
bool is_scrambled_jpeg(bytestream& s);

// Scrambles or unscrambles (the same operation) n bytes of a picture in place.
void tactics_unscramble(uint8_t* data, uint32_t n);
