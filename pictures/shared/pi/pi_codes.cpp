// The code readers of the pair-copy coding.
#include "pi_codes.h"

unsigned pi_position_code(lsb_bitstream& s) {
    unsigned v = s.read_bits(2);
    if (v < 2) return v;
    if (v == 2) return 2 + s.read_bits(1);
    unsigned u = s.read_bits(2);
    // Each 3 escapes to the next group, so codes run from 0 to 11, the indices pi_distance takes.
    if (u < 3) return 4 + u;
    unsigned t = s.read_bits(2);
    if (t < 3) return 7 + t;
    return 10 + s.read_bits(1);
}

uint32_t pi_length_code(lsb_bitstream& s, int max_i) {
    if (s.read_bit() == 1) return 1;
    int i = 1;
    while (i < max_i && s.read_bit() == 0) i++;
    return ((uint32_t)1 << i) + s.read_bits(i);
}

int pi_length_cap(uint64_t pairs) {
    // The smallest i from 1 to 30 with 2^i at least pairs: 1000 pairs give 10.
    int i = 1;
    while (i < 30 && ((uint64_t)1 << i) < pairs) i++;
    return i;
}

int64_t pi_distance(unsigned code, uint32_t width) {
    const int64_t w = width;
    const int64_t distances[12] = {2 * w,     2,         w,         2 * w + 2, 4 * w,     w - 2,
                                   2 * w - 2, w + 2,     4 * w + 2, 4 * w - 2, 2 * w + 4, 2 * w - 4};
    return code < 12 ? distances[code] : 0;
}
