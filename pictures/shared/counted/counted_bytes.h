// The bytes a stream holds from where it stands, read one at a time and counted: past the end every byte reads 0,
// as the stream's own reads do, and the shortfall is noted, so that a walk over the data can tell that it ran out.
#pragma once

#include <cstdint>

#include "bytestream.h"

struct counted_bytes {
    explicit counted_bytes(bytestream& s) : s(s) {
        const int64_t remaining = s.remaining();
        left = remaining > 0 ? (uint32_t)remaining : 0;
    }

    uint8_t next() {
        if (left == 0) {
            ran_out = true;
            return 0;
        }
        left--;
        return s.read_byte();
    }
    void take(BYTE* dst, uint32_t n) {
        for (uint32_t i = 0; i < n; i++) dst[i] = next();
    }

    bytestream& s;
    uint32_t left = 0;     // bytes not read yet
    bool ran_out = false;  // a byte was asked for past the end
};
