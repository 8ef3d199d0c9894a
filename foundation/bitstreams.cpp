// The seven bit readers: one unit size and one bit order each, all refilling from the byte stream.
#include "bitstreams.h"

namespace {

// Shifts that give 0 for a count of 32 or more instead of being undefined; a 32-bit unit can be taken whole.
inline uint32_t shl32(uint32_t v, int n) { return n >= 32 ? 0 : v << n; }
inline uint32_t shr32(uint32_t v, int n) { return n >= 32 ? 0 : v >> n; }
inline uint32_t low_bits(uint32_t v, int n) { return n >= 32 ? v : v & ((1u << n) - 1); }

// No format asks for more than 32 bits at once; a larger count reads 32.
inline int clamp_count(int n) { return n > 32 ? 32 : n; }

}  // namespace

// ---- bitstream: bytes, bit 7 first ----

bitstream::bitstream(_callbackinfo* cb) : bytestream(cb) {}

uint32_t bitstream::read_bits(int n) {
    if (n <= 0) return 0;
    n = clamp_count(n);
    uint32_t v = 0;
    while (bits_left < n) {
        // The unread bits stand at the top of the byte.
        if (bits_left > 0) v = (v << bits_left) | (static_cast<uint32_t>(bit_buffer) >> (8 - bits_left));
        n -= bits_left;
        bit_buffer = read_byte();
        bits_left = 8;
    }
    v = shl32(v, n) | (static_cast<uint32_t>(bit_buffer) >> (8 - n));
    bits_left -= n;
    bit_buffer = static_cast<uint8_t>(static_cast<uint32_t>(bit_buffer) << n);
    return v;
}

uint32_t bitstream::read_bit() {
    if (bits_left <= 0) {
        bit_buffer = read_byte();
        bits_left = 8;
    }
    uint32_t bit = bit_buffer >> 7;
    bit_buffer = static_cast<uint8_t>(bit_buffer << 1);
    bits_left--;
    return bit;
}

int32_t bitstream::drop_bits() {
    int32_t dropped = bits_left;
    bits_left = 0;
    return dropped;
}

int32_t bitstream::seek_aligned(int32_t distance, int whence) {
    int32_t pos = seek(distance, whence);
    drop_bits();
    return pos;
}

// ---- dual_bitstream: a bitstream that can also take bits from the low end ----

dual_bitstream::dual_bitstream(_callbackinfo* cb) : bitstream(cb) {}

uint32_t dual_bitstream::read_bits_lsb(int n) {
    if (n <= 0) return 0;
    n = clamp_count(n);
    uint32_t v = 0;
    while (bits_left < n) {
        // Earlier bytes go higher; the unread bits stand right-aligned.
        if (bits_left > 0) v = (v << bits_left) | low_bits(bit_buffer, bits_left);
        n -= bits_left;
        bit_buffer = read_byte();
        bits_left = 8;
    }
    v = shl32(v, n) | low_bits(bit_buffer, n);
    bits_left -= n;
    bit_buffer = static_cast<uint8_t>(static_cast<uint32_t>(bit_buffer) >> n);
    return v;
}

uint32_t dual_bitstream::read_bit_lsb() {
    if (bits_left <= 0) {
        bit_buffer = read_byte();
        bits_left = 8;
    }
    uint32_t bit = bit_buffer & 1u;
    bit_buffer = static_cast<uint8_t>(bit_buffer >> 1);
    bits_left--;
    return bit;
}

// ---- lsb_bitstream: bytes, bit 0 first, first bit lowest ----

lsb_bitstream::lsb_bitstream(_callbackinfo* cb) : bytestream(cb) {}

uint32_t lsb_bitstream::read_bits(int n) {
    if (n <= 0) return 0;
    n = clamp_count(n);
    uint32_t v = 0;
    int taken = 0;
    while (n > 0) {
        if (bits_left <= 0) {
            bit_buffer = read_byte();
            bits_left = 8;
        }
        int k = bits_left < n ? bits_left : n;
        v |= low_bits(bit_buffer, k) << taken;  // taken + k <= 32, so taken < 32 here
        taken += k;
        n -= k;
        bits_left -= k;
        bit_buffer = static_cast<uint8_t>(static_cast<uint32_t>(bit_buffer) >> k);
    }
    return v;
}

uint32_t lsb_bitstream::read_bit() {
    if (bits_left <= 0) {
        bit_buffer = read_byte();
        bits_left = 8;
    }
    uint32_t bit = bit_buffer & 1u;
    bit_buffer = static_cast<uint8_t>(bit_buffer >> 1);
    bits_left--;
    return bit;
}

int32_t lsb_bitstream::drop_bits() {
    int32_t dropped = bits_left;
    bits_left = 0;
    return dropped;
}

int32_t lsb_bitstream::seek_aligned(int32_t distance, int whence) {
    seek(distance, whence);
    return drop_bits();
}

// ---- bitstream32: little-endian 32-bit words, bit 31 first ----

bitstream32::bitstream32(_callbackinfo* cb) : bytestream(cb) {}

uint32_t bitstream32::read_bits(int n) {
    if (n <= 0) return 0;
    n = clamp_count(n);
    uint32_t v = 0;
    while (bits_left < n) {
        if (bits_left > 0) v = shl32(v, bits_left) | shr32(bit_buffer, 32 - bits_left);
        n -= bits_left;
        bit_buffer = read_u32le();
        bits_left = 32;
    }
    // n may be 32 here (a whole fresh word): the shift helpers keep that defined.
    v = shl32(v, n) | shr32(bit_buffer, 32 - n);
    bits_left -= n;
    bit_buffer = shl32(bit_buffer, n);
    return v;
}

uint32_t bitstream32::read_bit() {
    if (bits_left <= 0) {
        bit_buffer = read_u32le();
        bits_left = 32;
    }
    uint32_t bit = bit_buffer >> 31;
    bit_buffer <<= 1;
    bits_left--;
    return bit;
}

int32_t bitstream32::drop_bits() {
    int32_t dropped = bits_left;
    bits_left = 0;
    return dropped;
}

int32_t bitstream32::seek_aligned(int32_t distance, int whence) {
    seek(distance, whence);
    return drop_bits();
}

// ---- lsb_bitstream32_rev: little-endian 32-bit words, bit 0 first, each bit appended at the bottom ----

lsb_bitstream32_rev::lsb_bitstream32_rev(_callbackinfo* cb) : bytestream(cb) {}

uint32_t lsb_bitstream32_rev::read_bits(int n) {
    if (n <= 0) return 0;
    n = clamp_count(n);
    uint32_t v = 0;
    for (int i = 0; i < n; i++) {
        if (bits_left <= 0) {
            bit_buffer = read_u32le();
            bits_left = 32;
        }
        v = (v << 1) | (bit_buffer & 1u);
        bit_buffer >>= 1;
        bits_left--;
    }
    return v;
}

uint32_t lsb_bitstream32_rev::read_bit() {
    if (bits_left <= 0) {
        bit_buffer = read_u32le();
        bits_left = 32;
    }
    uint32_t bit = bit_buffer & 1u;
    bit_buffer >>= 1;
    bits_left--;
    return bit;
}

int32_t lsb_bitstream32_rev::drop_bits() {
    int32_t dropped = bits_left;
    bits_left = 0;
    return dropped;
}

int32_t lsb_bitstream32_rev::seek_aligned(int32_t distance, int whence) {
    seek(distance, whence);
    return drop_bits();
}

// ---- lsb_bitstream16: little-endian 16-bit words, bit 0 first, first bit lowest ----

lsb_bitstream16::lsb_bitstream16(_callbackinfo* cb) : bytestream(cb) {}

uint32_t lsb_bitstream16::read_bits(int n) {
    if (n <= 0) return 0;
    n = clamp_count(n);
    uint32_t v = 0;
    int taken = 0;
    while (n > 0) {
        if (bits_left <= 0) {
            bit_buffer = read_u16le();
            bits_left = 16;
        }
        int k = bits_left < n ? bits_left : n;
        v |= low_bits(bit_buffer, k) << taken;  // taken + k <= 32, so taken < 32 here
        taken += k;
        n -= k;
        bits_left -= k;
        bit_buffer = static_cast<uint16_t>(static_cast<uint32_t>(bit_buffer) >> k);
    }
    return v;
}

uint32_t lsb_bitstream16::read_bit() {
    if (bits_left <= 0) {
        bit_buffer = read_u16le();
        bits_left = 16;
    }
    uint32_t bit = bit_buffer & 1u;
    bit_buffer = static_cast<uint16_t>(bit_buffer >> 1);
    bits_left--;
    return bit;
}

int32_t lsb_bitstream16::drop_bits() {
    int32_t dropped = bits_left;
    bits_left = 0;
    return dropped;
}

int32_t lsb_bitstream16::seek_aligned(int32_t distance, int whence) {
    seek(distance, whence);
    return drop_bits();
}

// ---- lsb_bitstream16_rev: little-endian 16-bit words, bit 0 first, each bit appended at the bottom ----

lsb_bitstream16_rev::lsb_bitstream16_rev(_callbackinfo* cb) : bytestream(cb) {}

uint32_t lsb_bitstream16_rev::read_bits(int n) {
    if (n <= 0) return 0;
    n = clamp_count(n);
    uint32_t v = 0;
    for (int i = 0; i < n; i++) {
        if (bits_left <= 0) {
            bit_buffer = read_u16le();
            bits_left = 16;
        }
        v = (v << 1) | (bit_buffer & 1u);
        bit_buffer = static_cast<uint16_t>(bit_buffer >> 1);
        bits_left--;
    }
    return v;
}

uint32_t lsb_bitstream16_rev::read_bit() {
    if (bits_left <= 0) {
        bit_buffer = read_u16le();
        bits_left = 16;
    }
    uint32_t bit = bit_buffer & 1u;
    bit_buffer = static_cast<uint16_t>(bit_buffer >> 1);
    bits_left--;
    return bit;
}

int32_t lsb_bitstream16_rev::drop_bits() {
    int32_t dropped = bits_left;
    bits_left = 0;
    return dropped;
}

int32_t lsb_bitstream16_rev::seek_aligned(int32_t distance, int whence) {
    seek(distance, whence);
    return drop_bits();
}
