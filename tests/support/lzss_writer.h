// A small LZSS encoder for tests: writes the packed form the generic 4096-byte-ring decoder reads.
#pragma once

#include "lzss.h"
#include "test_files.h"

struct lzss_writer_params {
    int mode = LZSS_POSITION_LENGTH_LOW;  // a reference layout of lzss.h, or 3: a u16 word, position in its high
                                          // twelve bits and length - 3 in its low four (never the word 0xFFFF)
    int start = LZSS_RING_START;          // first ring write position
    uint8_t fill = 0;        // initial ring byte
    bool invert_flags = false;
    bool literals_only = false;  // no references at all
    bool written_only = false;   // references only to ring bytes this data has written, as real packers make
    const uint8_t* ring = nullptr;  // the ring's 4096 bytes before packing, in place of `fill`
    bool end_word = false;       // a last reference item of 0xFFFF that ends the data
};

// Greedy packing of data (references of 3..18 bytes found in the ring, overlapping copies included).
bytes lzss_pack(const bytes& data, const lzss_writer_params& p = {});
