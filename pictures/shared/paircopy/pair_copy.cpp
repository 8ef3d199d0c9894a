// The code readers of the pair-copy coding.
#include "pair_copy.h"

#include <cstdint>

unsigned pair_position_code(lsb_bitstream& s) {
    unsigned v = s.read_bits(2);
    if (v < 2) return v;
    if (v == 2) return 2 + s.read_bits(1);
    unsigned u = s.read_bits(2);
    if (u < 3) return 4 + u;
    unsigned t = s.read_bits(2);
    if (t < 3) return 7 + t;
    return 10 + s.read_bits(1);
}

namespace {

// Reads zero bits up to the next one bit; false when the data ran out first. *zeros grows by the zero bits read.
// Inside whole bytes the run is skipped a block at a time, so a long stretch of zero bytes costs little.
bool skip_zero_bits(lsb_bitstream& s, uint64_t* zeros) {
    for (;;) {
        // Bit by bit up to a byte boundary: a refill shows as tell() moving on, after which 7 bits remain.
        int64_t before = s.tell();
        int to_boundary = -1;
        for (;;) {
            if (s.read_bit() != 0) return true;
            if (s.error() != 0) return false;
            ++*zeros;
            if (to_boundary < 0 && s.tell() != before) to_boundary = 7;
            if (to_boundary == 0) break;
            if (to_boundary > 0) to_boundary--;
        }
        // No bits are pending now: whole zero bytes are read as bytes.
        BYTE block[4096];
        for (;;) {
            int64_t at = s.tell();
            uint32_t n = s.read(block, sizeof(block));
            if (n == 0) return false;
            uint32_t k = 0;
            while (k < n && block[k] == 0) k++;
            *zeros += 8 * (uint64_t)k;
            if (k < n) {
                s.seek(at + k, SEEK_FROM_START);
                break;
            }
        }
    }
}

}  // namespace

uint32_t pair_length_code(lsb_bitstream& s, int max_i) {
    if (s.read_bit() == 1) return 1;
    // The code is followed to its real end even when it is longer than the picture needs: the check's end rule
    // looks at where the last code ends. Past the end of the data every bit reads 0, so a zero run that has not
    // met its one bit by then stops there (the read past the end is what the dry run refuses).
    int i = 1;
    while (i < max_i) {
        if (s.read_bit() != 0) return ((uint32_t)1 << i) + s.read_bits(i);
        if (s.error() != 0) return ((uint32_t)1 << i) + s.read_bits(i);
        i++;
    }
    uint64_t zeros = 0;
    if (!skip_zero_bits(s, &zeros)) return (uint32_t)1 << max_i;
    uint64_t bits = (uint64_t)i + zeros;
    if (bits == (uint64_t)max_i) return ((uint32_t)1 << max_i) + s.read_bits(max_i);
    // A longer code's value bits only need to be passed over; the value already covers the picture.
    if (bits > 8) {
        bits -= (uint64_t)s.drop_bits();
        uint64_t target = (uint64_t)s.tell() + bits / 8;
        bits %= 8;
        if (target > s.size()) {
            // The bits run past the end: stop there with the stream's report of it, as reading them would.
            s.seek(0, SEEK_FROM_END);
            s.read_byte();
            return (uint32_t)1 << max_i;
        }
        s.seek(target, SEEK_FROM_START);
    }
    if (s.error() == 0) s.read_bits((int)bits);
    return (uint32_t)1 << max_i;
}

int pair_length_cap(uint64_t pairs) {
    int i = 1;
    while (i < 30 && ((uint64_t)1 << i) < pairs) i++;
    return i;
}

int64_t pair_distance(unsigned code, uint32_t width) {
    const int64_t w = width;
    const int64_t distances[12] = {2 * w,     2,         w,         2 * w + 2, 4 * w,     w - 2,
                                   2 * w - 2, w + 2,     4 * w + 2, 4 * w - 2, 2 * w + 4, 2 * w - 4};
    return code < 12 ? distances[code] : 0;
}
