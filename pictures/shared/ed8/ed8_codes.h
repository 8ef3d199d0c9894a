// The variable-length codes of the ED8 family: the length code L and the position code P14.
#pragma once

#include <cstdint>

// The most one bits worth counting for a picture of `units` pixels (or positions): with this many, L is already
// at least `units`, so any longer run means "to the end of the picture". Counting stops there, which keeps
// 2^k within 32 bits and ends the code on a stream of one bits that never stops.
inline int length_code_cap(uint64_t units) {
    int k = 1;
    while (k < 31 && ((uint64_t)1 << k) - 1 < units) k++;
    return k;
}

// L: k one bits, a zero bit, then k bits v; L = 2^k - 1 + v, and 0 for k = 0. Reader: a bit reader whose
// read_bits(n) puts the first bit highest. A run that reaches max_k ends without its zero bit.
template <class Reader>
uint32_t read_length_code(Reader& s, int max_k) {
    int k = 0;
    while (k < max_k && s.read_bit() != 0) k++;
    if (k == 0) return 0;
    return ((uint32_t)1 << k) - 1 + s.read_bits(k);
}

// P14: bit 0 then 1 bit (0..1); bits 1, 0 then 2 bits (2..5); bits 1, 1 then 3 bits (6..13).
template <class Reader>
unsigned read_position_code14(Reader& s) {
    if (s.read_bit() == 0) return s.read_bits(1);
    if (s.read_bit() == 0) return 2 + s.read_bits(2);
    return 6 + s.read_bits(3);
}
