// Bit writers for test inputs, the inverse of the foundation's bit readers, and the shared length codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "test_files.h"

enum class bit_order {
    msb_first,  // the first bit written is the top bit of its unit (bitstream, bitstream32)
    lsb_first,  // the first bit written is bit 0 of its unit (lsb_bitstream and the _rev readers)
};

class bit_writer {
public:
    // unit_bytes: 1, 2 or 4; units are stored little-endian.
    bit_writer(int unit_bytes, bit_order order) : unit_bytes_(unit_bytes), order_(order) {}

    void put_bit(unsigned bit) { bits_.push_back(bit ? 1 : 0); }
    // n bits of v, highest first: what read_bits(n) returns for the msb readers and the _rev readers.
    void put_bits(int n, uint32_t v);
    // n bits of v, lowest first: what read_bits(n) returns for lsb_bitstream and lsb_bitstream16.
    void put_bits_lsb(int n, uint32_t v);
    // Writes a code given as a string of '0' and '1', first bit first.
    void put_code(const char* bits) {
        for (; *bits; bits++) put_bit(*bits == '1');
    }
    // Bits written so far.
    size_t size() const { return bits_.size(); }
    // The bytes, the last unit filled up with zero bits.
    bytes finish() const;

private:
    int unit_bytes_;
    bit_order order_;
    bytes bits_;
};

// Writers matching each reader of the foundation.
inline bit_writer writer_for_bitstream() { return bit_writer(1, bit_order::msb_first); }
inline bit_writer writer_for_lsb_bitstream() { return bit_writer(1, bit_order::lsb_first); }
inline bit_writer writer_for_lsb_bitstream32_rev() { return bit_writer(4, bit_order::lsb_first); }
inline bit_writer writer_for_lsb_bitstream16_rev() { return bit_writer(2, bit_order::lsb_first); }

// The length code L of the ED8 family: k one bits, a zero bit, then k bits v (highest first), L = 2^k - 1 + v.
void put_length_code(bit_writer& w, uint32_t length);
// The position code P14 of ED8 and EDO (0..13).
void put_position_code14(bit_writer& w, unsigned code);

// The same as a free function, for tables of codes.
inline void put_code(bit_writer& w, const char* bits) { w.put_code(bits); }
