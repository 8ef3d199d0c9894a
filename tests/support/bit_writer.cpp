// Bit writers for test inputs.
#include "bit_writer.h"

// Writes the top bit of the n first: n = 3, v = 5 gives 1, 0, 1. Bits of v above n are dropped.
void bit_writer::put_bits(int n, uint32_t v) {
    for (int i = n - 1; i >= 0; i--) put_bit((v >> i) & 1);
}

void bit_writer::put_bits_lsb(int n, uint32_t v) {
    for (int i = 0; i < n; i++) put_bit((v >> i) & 1);
}

// Packs the stored bits into units of unit_bytes_ and zero-fills the last unit. For msb_first, bit
// j goes to position unit_bits-1-j. Units go out low byte first. With one-byte msb_first units,
// bits 1, 0, 1 give 0xA0.
bytes bit_writer::finish() const {
    const size_t unit_bits = 8 * (size_t)unit_bytes_;
    bytes out;
    for (size_t start = 0; start < bits_.size(); start += unit_bits) {
        uint32_t unit = 0;
        for (size_t j = 0; j < unit_bits && start + j < bits_.size(); j++) {
            size_t position = order_ == bit_order::lsb_first ? j : unit_bits - 1 - j;
            if (bits_[start + j]) unit |= 1u << position;
        }
        for (int b = 0; b < unit_bytes_; b++) out.push_back((uint8_t)(unit >> (8 * b)));
    }
    return out;
}

// Picks the largest k with 2^(k+1)-1 <= length; the 64-bit shift and k < 32 keep large lengths
// from overflowing. For length 5, k = 2, which writes 110 and then 10 (5 - 3). Length 0 is the
// single bit 0.
void put_length_code(bit_writer& w, uint32_t length) {
    int k = 0;
    while (k < 32 && ((uint64_t)1 << (k + 1)) - 1 <= length) k++;
    for (int i = 0; i < k; i++) w.put_bit(1);
    w.put_bit(0);
    w.put_bits(k, (uint32_t)(length - (((uint64_t)1 << k) - 1)));
}

// 0..1 is 0 plus one bit, 2..5 is 10 plus two bits, and 6..13 is 11 plus three bits. Code 9 is 11
// 011.
void put_position_code14(bit_writer& w, unsigned code) {
    if (code < 2) {
        w.put_bit(0);
        w.put_bits(1, code);
    } else if (code < 6) {
        w.put_bits(2, 2);
        w.put_bits(2, code - 2);
    } else {
        w.put_bits(2, 3);
        w.put_bits(3, code - 6);
    }
}
