// What GRP and CGR pictures share: a check that leaves the stream at the first of the raw rows, and one decoder
// for them. Both hand on the transparent colour their files declare: bytes 16 to 19 of the _pixelinfo stay 0,
// palette index 0 (8-bit) or black (24-bit).
#pragma once

#include <cstdint>

#include "frames.h"

// Handed from the check to the decoder.
struct grp_header {
    uint32_t row_bytes = 0;  // stored bytes of a row: the width, or 3 x the width for 24 bits
};

// Rows of h.row_bytes, top row first, from the stream's position into a new block of the size the _pixelinfo
// gives; data that ends early leaves the rest zero. ERR_OK, ERR_NO_MEMORY or ERR_CANCELLED.
ERRCODE decode_grp_rows(bytestream& s, grp_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits);

// The palette entries of an 8-bit picture from n bytes of red, green, blue each (n = 3 or 4), as the _pixelinfo
// holds them.
void read_rgb_palette(bytestream& s, _pixelinfo* info, uint32_t entry_bytes);

// The frame both plug-ins share, over each one's stream: each adds its check_picture, which fills the whole
// _pixelinfo and leaves the stream at the first row.
template <class Stream>
struct grp_frame {
    using stream_type = Stream;
    using header_type = grp_header;
    static constexpr unsigned options = FRAME_CHECK_FILLS_INFO | FRAME_CHECK_FAILURE_NOT_SUPPORTED;

    static ERRCODE decode_picture(Stream& s, grp_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return decode_grp_rows(s, h, info, cb, bits);
    }
};
