// Bits from 16-bit flag words and bytes between them, for the LZ77 containers whose codes mix the two (dlz, Ylz).
#pragma once

#include <cstdint>

#include "bytestream.h"

// Flag words are little-endian and give their bits from bit 0 up; the next word is read as soon as the 16th bit
// of one is taken, before any byte that follows. Every word and byte is counted against the packed bytes the
// reader was given; one that is not there reads as 0 and marks the reader failed. Bytes are xored with byte_key
// and words with word_key (both 0 where the data is not scrambled).
class flag_word_reader {
public:
    flag_word_reader(bytestream& s, uint32_t packed, uint8_t byte_key = 0, uint16_t word_key = 0)
        : s(s), left(packed), byte_key(byte_key), word_key(word_key) {
        next_word();
    }

    bool failed() const { return bad; }
    uint32_t bytes_left() const { return left; }

    uint32_t byte() {
        if (left == 0) {
            bad = true;
            return 0;
        }
        left--;
        return (uint32_t)(s.read_byte() ^ byte_key);
    }
    uint32_t bit() {
        const uint32_t b = word & 1;
        word >>= 1;
        if (--bits == 0) next_word();
        return b;
    }

private:
    void next_word() {
        bits = 16;
        if (left < 2) {
            bad = true;
            word = 0;
            return;
        }
        left -= 2;
        word = (uint32_t)(s.read_u16le() ^ word_key);
    }

    bytestream& s;
    uint32_t left;
    uint8_t byte_key;
    uint16_t word_key;
    uint32_t word = 0;
    int bits = 0;
    bool bad = false;
};
