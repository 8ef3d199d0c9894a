// The generic LZSS code over a 4096-byte ring: full decode, dry run and head-only decode.
#pragma once

#include <cstdint>

#include "bytestream.h"

// The reference layouts (lzss_params::mode): how the two bytes b0, b1 of a reference give the ring position the
// copy starts at and its length, 3..18.
enum lzss_layout : int32_t {
    LZSS_POSITION_LENGTH_LOW = 0,   // position b0 | (b1 & 0xF0) << 4, length (b1 & 0x0F) + 3
    LZSS_DISTANCE_WORD = 1,         // the word w = b0 | b1 << 8: (w >> 4) back from the write position, length
                                    // (w & 0x0F) + 3
    LZSS_POSITION_LENGTH_HIGH = 2,  // position b0 | (b1 & 0x0F) << 8, length (b1 >> 4) + 3
};

struct lzss_params {
    int32_t mode;           // reference layout, an lzss_layout
    uint32_t input_slack;   // lzss_decode: packed bytes that may stay unread
    uint32_t output_slack;  // lzss_decode: output bytes that may stay unwritten
    int32_t start;          // first ring write position (mod 4096)
    uint8_t fill;           // initial ring byte
    bool invert_flags;      // flag bytes stored complemented
    const BYTE* ring;       // when set, the ring's LZSS_RING_SIZE bytes before decoding, in place of `fill`
};

constexpr uint32_t LZSS_RING_SIZE = 4096;
// The first write position most formats use, LZSS_RING_SIZE - 18: one longest copy fits after it.
constexpr uint32_t LZSS_RING_START = 0xFEE;

// What a routine below found. The values are those of the matching ERRCODEs.
enum lzss_result : int {
    LZSS_OK = 0,         // the data follows the rules (and, for lzss_decode, fills the output within the slack)
    LZSS_BAD_DATA = 2,   // it breaks them: not packed this way, damaged, or of another size
    LZSS_NO_MEMORY = 4,  // the working ring could not be had; nothing is known about the data
};

// Decodes packed_size packed bytes from the stream's position into dst, which holds unpacked_size bytes.
lzss_result lzss_decode(bytestream* s, const lzss_params* p, BYTE* dst, uint32_t packed_size,
                        uint32_t unpacked_size);
// A dry run over packed_size packed bytes: *unpacked_size receives the length they unpack to. References to
// ring positions never written are refused, except just below the start position.
lzss_result lzss_scan(bytestream* s, const lzss_params* p, uint32_t packed_size, uint32_t* unpacked_size);
// Decodes only the first `wanted` bytes (a copy is cut where they end), for a look at a packed file's head.
lzss_result lzss_decode_head(bytestream* s, const lzss_params* p, BYTE* dst, uint32_t packed_size, uint32_t wanted);

// The most output `packed` bytes can give: a flag byte and eight references of 18 bytes each per 17 packed
// bytes; a shorter last group holds a flag byte, references and at most one literal. An announced size above
// this cannot be the truth and is never allocated.
uint64_t lzss_max_output(uint64_t packed);
