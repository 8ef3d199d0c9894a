// The generic LZSS code over a 4096-byte ring: full decode, dry run and head-only decode.
#pragma once

#include <cstdint>

#include "bytestream.h"

struct lzss_params {
    int32_t mode;           // reference layout 0, 1 or 2
    uint32_t input_slack;   // lzss_decode: packed bytes that may stay unread
    uint32_t output_slack;  // lzss_decode: output bytes that may stay unwritten
    int32_t start;          // first ring write position (mod 4096)
    uint8_t fill;           // initial ring byte
    bool invert_flags;      // flag bytes stored complemented
};

constexpr uint32_t LZSS_RING_SIZE = 4096;

// 0 or 2.
int lzss_decode(bytestream* s, const lzss_params* p, BYTE* dst, uint32_t packed_size, uint32_t unpacked_size);
// 0, 2 or 4; *out_size receives the unpacked length.
int lzss_scan(bytestream* s, const lzss_params* p, uint32_t packed_size, uint32_t* out_size);
// 0 or 2; note the order of the last two parameters.
int lzss_decode_head(bytestream* s, const lzss_params* p, BYTE* dst, uint32_t wanted, uint32_t packed_size);
