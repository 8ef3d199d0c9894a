// The bit readers: one unit size and one bit order each, all refilling from the byte stream.
#include "bitstreams.h"

#include "le_loads.h"

namespace {

// Shifts that give 0 for a count of 32 or more instead of being undefined; a 32-bit unit can be taken whole.
// Counts never reach a unit's width plus one, so for narrower units the plain shifts serve.
template <class Unit>
inline uint32_t shl32(uint32_t v, int n) {
    if constexpr (sizeof(Unit) < 4)
        return v << n;
    else
        return n >= 32 ? 0 : v << n;
}
template <class Unit>
inline uint32_t shr32(uint32_t v, int n) {
    if constexpr (sizeof(Unit) < 4)
        return v >> n;
    else
        return n >= 32 ? 0 : v >> n;
}
template <class Unit>
inline uint32_t low_bits(uint32_t v, int n) {
    if constexpr (sizeof(Unit) < 4)
        return v & ((1u << n) - 1);
    else
        return n >= 32 ? v : v & ((1u << n) - 1);
}

// No format asks for more than 32 bits at once; a larger count reads 32.
inline int clamp_count(int n) { return n > 32 ? 32 : n; }

// The low n bits (1..32) of v in the opposite order.
inline uint32_t reverse_bits(uint32_t v, int n) {
    if (n == 1) return v;
    v = (v >> 1 & 0x55555555u) | (v & 0x55555555u) << 1;
    v = (v >> 2 & 0x33333333u) | (v & 0x33333333u) << 2;
    v = (v >> 4 & 0x0F0F0F0Fu) | (v & 0x0F0F0F0Fu) << 4;
    v = (v >> 8 & 0x00FF00FFu) | (v & 0x00FF00FFu) << 8;
    v = v >> 16 | v << 16;
    return v >> (32 - n);
}

}  // namespace

template <class Unit, bit_end From, first_bit First>
void bit_reader<Unit, From, First>::next_unit() {
    if (avail >= sizeof(Unit)) {
        // The whole unit is in hand: taken as the stream's readers take it, without a call per unit.
        if constexpr (sizeof(Unit) == 1)
            bit_buffer = read_ptr[0];
        else if constexpr (sizeof(Unit) == 2)
            bit_buffer = load_u16le(read_ptr);
        else
            bit_buffer = load_u32le(read_ptr);
        read_ptr += sizeof(Unit);
        avail -= sizeof(Unit);
        unit_has_data = true;
        bits_left = UNIT_BITS;
        return;
    }
    // At the end of what is in hand: the stream refills, or the unit holds only what is left of the window.
    unit_has_data = remaining() > 0;
    if constexpr (sizeof(Unit) == 1)
        bit_buffer = read_byte();
    else if constexpr (sizeof(Unit) == 2)
        bit_buffer = read_u16le();
    else
        bit_buffer = read_u32le();
    bits_left = UNIT_BITS;
}

template <class Unit, bit_end From, first_bit First>
uint32_t bit_reader<Unit, From, First>::read_bit() {
    if (bits_left <= 0) next_unit();
    bits_left--;
    uint32_t bit;
    if constexpr (From == bit_end::top) {
        bit = shr32<Unit>(bit_buffer, UNIT_BITS - 1);
        bit_buffer = (Unit)shl32<Unit>(bit_buffer, 1);
    } else {
        bit = bit_buffer & 1u;
        bit_buffer = (Unit)(bit_buffer >> 1);
    }
    return bit;
}

template <class Unit, bit_end From, first_bit First>
uint32_t bit_reader<Unit, From, First>::read_bits(int n) {
    if (n <= 0) return 0;
    n = clamp_count(n);
    if (n > bits_left) return read_bits_across(n);
    // Every bit asked for is in hand, the common case: nothing else is touched.
    bits_left -= n;
    uint32_t v;
    if constexpr (From == bit_end::top) {
        v = shr32<Unit>(bit_buffer, UNIT_BITS - n);
        bit_buffer = (Unit)shl32<Unit>(bit_buffer, n);
    } else {
        v = low_bits<Unit>(bit_buffer, n);
        bit_buffer = (Unit)shr32<Unit>(bit_buffer, n);
        // From the bottom the bits come lowest first; a reader that puts the first bit highest turns them round.
        if constexpr (First == first_bit::highest) v = reverse_bits(v, n);
    }
    return v;
}

template <class Unit, bit_end From, first_bit First>
uint32_t bit_reader<Unit, From, First>::read_bits_across(int n) {
    uint32_t v = 0;
    if constexpr (From == bit_end::top) {
        while (bits_left < n) {
            // The unread bits stand at the top of the unit.
            if (bits_left > 0) v = shl32<Unit>(v, bits_left) | shr32<Unit>(bit_buffer, UNIT_BITS - bits_left);
            n -= bits_left;
            next_unit();
        }
        // n may be a whole fresh unit here: the shift helpers keep that defined.
        v = shl32<Unit>(v, n) | shr32<Unit>(bit_buffer, UNIT_BITS - n);
        bits_left -= n;
        bit_buffer = (Unit)shl32<Unit>(bit_buffer, n);
    } else {
        int taken = 0;
        for (int left = n; left > 0;) {
            if (bits_left <= 0) next_unit();
            const int k = bits_left < left ? bits_left : left;
            v |= low_bits<Unit>(bit_buffer, k) << taken;  // taken + k <= 32, so taken < 32 here
            taken += k;
            left -= k;
            bits_left -= k;
            bit_buffer = (Unit)shr32<Unit>(bit_buffer, k);
        }
        if constexpr (First == first_bit::highest) v = reverse_bits(v, n);
    }
    return v;
}

template <class Unit, bit_end From, first_bit First>
int32_t bit_reader<Unit, From, First>::drop_bits() {
    const int32_t dropped = bits_left;
    bits_left = 0;
    return dropped;
}

template <class Unit, bit_end From, first_bit First>
int64_t bit_reader<Unit, From, First>::seek_aligned(int64_t distance, int whence) {
    const int64_t pos = seek(distance, whence);
    drop_bits();
    return pos;
}

template class bit_reader<uint8_t, bit_end::top, first_bit::highest>;
template class bit_reader<uint8_t, bit_end::bottom, first_bit::lowest>;
template class bit_reader<uint32_t, bit_end::top, first_bit::highest>;
template class bit_reader<uint32_t, bit_end::bottom, first_bit::highest>;
template class bit_reader<uint16_t, bit_end::bottom, first_bit::lowest>;
template class bit_reader<uint16_t, bit_end::bottom, first_bit::highest>;

// ---- dual_bitstream: a bitstream that can also take bits from the low end ----

uint32_t dual_bitstream::read_bits_lsb(int n) {
    if (n <= 0) return 0;
    n = clamp_count(n);
    uint32_t v = 0;
    if (n <= bits_left) {
        v = low_bits<uint8_t>(bit_buffer, n);
        bits_left -= n;
        bit_buffer = (uint8_t)(bit_buffer >> n);
        return v;
    }
    while (bits_left < n) {
        // Earlier bytes go higher; the unread bits stand right-aligned.
        if (bits_left > 0) v = (v << bits_left) | low_bits<uint8_t>(bit_buffer, bits_left);
        n -= bits_left;
        next_unit();
    }
    v = shl32<uint8_t>(v, n) | low_bits<uint8_t>(bit_buffer, n);
    bits_left -= n;
    bit_buffer = static_cast<uint8_t>(static_cast<uint32_t>(bit_buffer) >> n);
    return v;
}

uint32_t dual_bitstream::read_bit_lsb() {
    if (bits_left <= 0) next_unit();
    bits_left--;
    const uint32_t bit = bit_buffer & 1u;
    bit_buffer = (uint8_t)(bit_buffer >> 1);
    return bit;
}
