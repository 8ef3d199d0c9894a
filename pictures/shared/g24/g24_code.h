// The LZSS code that G24, BIZ, GP0, GP8 and G16 pictures share: a flag byte, then eight items whose kind its
// bits give from bit 0 up: 1 is a literal byte, 0 a reference b0, b1 to ring position b0 + 256 * (b1 >> 4) of
// length (b1 & 15) + 3, copied a byte at a time. The ring holds 4096 zero bytes and is written from 4078 on.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "lzss.h"

constexpr uint32_t G24_RING_SIZE = 4096;

// How the code must end once the rows it owes are made.
enum class g24_end {
    exact,           // with the last byte of the last row
    overshoot,       // the last token may reach past the last row; no code byte may follow it
    overshoot_slack  // as overshoot, and fewer than G24_SLACK code bytes may follow it
};
constexpr uint32_t G24_SLACK = 512;

// The dry run of a format check, over the code from the stream's position to its end: the code must make
// `rows` rows of `row_length` bytes and end as `end` says, and no reference may read a ring byte that nothing
// wrote below the 18 bytes before the start position. ERR_OK or ERR_NOT_SUPPORTED; allocates nothing lasting.
// The stream is left where the code starts.
ERRCODE g24_scan(bytestream& s, uint32_t row_length, uint32_t rows, g24_end end);

// Decodes the code a piece at a time: a reference may run on from one piece into the next. It counts the code
// bytes it reads itself and never trusts the stream to end.
class g24_decoder {
public:
    // The code runs from the stream's position to its end.
    explicit g24_decoder(bytestream& s);

    // Makes the next n bytes into dst and answers how many it made: fewer when the code has ended.
    uint32_t decode(bytestream& s, BYTE* dst, uint32_t n);
    // The code ended inside a reference.
    bool cut() const { return cut_; }
    // The last n (at most G24_RING_SIZE) bytes made, oldest first.
    void recent(BYTE* out, uint32_t n) const;

private:
    BYTE ring[G24_RING_SIZE] = {};
    uint32_t pos = LZSS_RING_START;
    uint32_t have;          // code bytes not read yet
    uint32_t flags = 0;     // the flag byte's bits not used yet, from bit 0
    uint32_t flag_bits = 0;
    uint32_t copy_src = 0;  // a reference not finished in the last piece
    uint32_t copy_left = 0;
    bool cut_ = false;
};

// Rows padded to 4 bytes as G24, BIZ and GP8 store them, bottom row first: the block's rows (info's width and
// height at bit_count bits) as the code from the stream's position makes them. Rows the code does not reach
// stay zero; what a last token makes past the last row goes nowhere. ERR_NO_MEMORY, ERR_CANCELLED.
ERRCODE decode_g24_rows(bytestream& s, const _pixelinfo* info, uint16_t bit_count, _callbackinfo* cb, BYTE** bits);
