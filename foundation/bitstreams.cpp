// The seven bit readers: one unit size and one bit order each, all refilling from the byte stream.
#include "bitstreams.h"

namespace {

// Shifts that give 0 for a count of 32 or more instead of being undefined; a 32-bit unit can be taken whole.
inline uint32_t shl32(uint32_t v, int n) { return n >= 32 ? 0 : v << n; }
inline uint32_t shr32(uint32_t v, int n) { return n >= 32 ? 0 : v >> n; }
inline uint32_t low_bits(uint32_t v, int n) { return n >= 32 ? v : v & ((1u << n) - 1); }

// No format asks for more than 32 bits at once; a larger count reads 32.
inline int clamp_count(int n) { return n > 32 ? 32 : n; }

// The readers differ only in their unit U (byte, 16- or 32-bit word, fetched by `fetch`) and in the end of
// the unit bits are taken from; these hold each way once. `left` counts the unread bits of `buf`.
template <class U>
constexpr int unit_width = (int)sizeof(U) * 8;

template <class U, class Fetch>
inline void refill_when_empty(int32_t& left, U& buf, Fetch fetch) {
    if (left <= 0) {
        buf = (U)fetch();
        left = unit_width<U>;
    }
}

// The top bit of the unit first; several bits come out first bit highest.
template <class U, class Fetch>
uint32_t msb_bit(int32_t& left, U& buf, Fetch fetch) {
    refill_when_empty(left, buf, fetch);
    uint32_t bit = shr32(buf, unit_width<U> - 1);
    buf = (U)shl32(buf, 1);
    left--;
    return bit;
}

template <class U, class Fetch>
uint32_t msb_bits(int32_t& left, U& buf, int n, Fetch fetch) {
    constexpr int w = unit_width<U>;
    if (n <= 0) return 0;
    n = clamp_count(n);
    uint32_t v = 0;
    while (left < n) {
        // The unread bits stand at the top of the unit.
        if (left > 0) v = shl32(v, left) | shr32(buf, w - left);
        n -= left;
        buf = (U)fetch();
        left = w;
    }
    // n may be a whole fresh unit here: the shift helpers keep that defined.
    v = shl32(v, n) | shr32(buf, w - n);
    left -= n;
    buf = (U)shl32(buf, n);
    return v;
}

// Bit 0 of the unit first.
template <class U, class Fetch>
uint32_t lsb_bit(int32_t& left, U& buf, Fetch fetch) {
    refill_when_empty(left, buf, fetch);
    uint32_t bit = buf & 1u;
    buf = (U)(buf >> 1);
    left--;
    return bit;
}

// Several bits, first bit lowest.
template <class U, class Fetch>
uint32_t lsb_bits(int32_t& left, U& buf, int n, Fetch fetch) {
    if (n <= 0) return 0;
    n = clamp_count(n);
    uint32_t v = 0;
    int taken = 0;
    while (n > 0) {
        refill_when_empty(left, buf, fetch);
        int k = left < n ? left : n;
        v |= low_bits(buf, k) << taken;  // taken + k <= 32, so taken < 32 here
        taken += k;
        n -= k;
        left -= k;
        buf = (U)shr32(buf, k);
    }
    return v;
}

// Several bits, each appended at the bottom: first bit highest.
template <class U, class Fetch>
uint32_t lsb_bits_appended(int32_t& left, U& buf, int n, Fetch fetch) {
    if (n <= 0) return 0;
    n = clamp_count(n);
    uint32_t v = 0;
    for (int i = 0; i < n; i++) v = shl32(v, 1) | lsb_bit(left, buf, fetch);
    return v;
}

inline int32_t drop(int32_t& left) {
    int32_t dropped = left;
    left = 0;
    return dropped;
}

}  // namespace

// ---- bitstream: bytes, bit 7 first ----

bitstream::bitstream(_callbackinfo* cb) : bytestream(cb) {}
uint32_t bitstream::read_bits(int n) { return msb_bits(bits_left, bit_buffer, n, [this] { return read_byte(); }); }
uint32_t bitstream::read_bit() { return msb_bit(bits_left, bit_buffer, [this] { return read_byte(); }); }
int32_t bitstream::drop_bits() { return drop(bits_left); }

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

uint32_t dual_bitstream::read_bit_lsb() { return lsb_bit(bits_left, bit_buffer, [this] { return read_byte(); }); }

// ---- lsb_bitstream: bytes, bit 0 first, first bit lowest ----

lsb_bitstream::lsb_bitstream(_callbackinfo* cb) : bytestream(cb) {}
uint32_t lsb_bitstream::read_bits(int n) {
    return lsb_bits(bits_left, bit_buffer, n, [this] { return read_byte(); });
}
uint32_t lsb_bitstream::read_bit() { return lsb_bit(bits_left, bit_buffer, [this] { return read_byte(); }); }
int32_t lsb_bitstream::drop_bits() { return drop(bits_left); }

int32_t lsb_bitstream::seek_aligned(int32_t distance, int whence) {
    int32_t pos = seek(distance, whence);
    drop_bits();
    return pos;
}

// ---- bitstream32: little-endian 32-bit words, bit 31 first ----

bitstream32::bitstream32(_callbackinfo* cb) : bytestream(cb) {}
uint32_t bitstream32::read_bits(int n) { return msb_bits(bits_left, bit_buffer, n, [this] { return read_u32le(); }); }
uint32_t bitstream32::read_bit() { return msb_bit(bits_left, bit_buffer, [this] { return read_u32le(); }); }
int32_t bitstream32::drop_bits() { return drop(bits_left); }

int32_t bitstream32::seek_aligned(int32_t distance, int whence) {
    int32_t pos = seek(distance, whence);
    drop_bits();
    return pos;
}

// ---- lsb_bitstream32_rev: little-endian 32-bit words, bit 0 first, each bit appended at the bottom ----

lsb_bitstream32_rev::lsb_bitstream32_rev(_callbackinfo* cb) : bytestream(cb) {}

uint32_t lsb_bitstream32_rev::read_bits(int n) {
    return lsb_bits_appended(bits_left, bit_buffer, n, [this] { return read_u32le(); });
}

uint32_t lsb_bitstream32_rev::read_bit() { return lsb_bit(bits_left, bit_buffer, [this] { return read_u32le(); }); }
int32_t lsb_bitstream32_rev::drop_bits() { return drop(bits_left); }

int32_t lsb_bitstream32_rev::seek_aligned(int32_t distance, int whence) {
    int32_t pos = seek(distance, whence);
    drop_bits();
    return pos;
}

// ---- lsb_bitstream16: little-endian 16-bit words, bit 0 first, first bit lowest ----

lsb_bitstream16::lsb_bitstream16(_callbackinfo* cb) : bytestream(cb) {}
uint32_t lsb_bitstream16::read_bits(int n) {
    return lsb_bits(bits_left, bit_buffer, n, [this] { return read_u16le(); });
}
uint32_t lsb_bitstream16::read_bit() { return lsb_bit(bits_left, bit_buffer, [this] { return read_u16le(); }); }
int32_t lsb_bitstream16::drop_bits() { return drop(bits_left); }

int32_t lsb_bitstream16::seek_aligned(int32_t distance, int whence) {
    int32_t pos = seek(distance, whence);
    drop_bits();
    return pos;
}

// ---- lsb_bitstream16_rev: little-endian 16-bit words, bit 0 first, each bit appended at the bottom ----

lsb_bitstream16_rev::lsb_bitstream16_rev(_callbackinfo* cb) : bytestream(cb) {}

uint32_t lsb_bitstream16_rev::read_bits(int n) {
    return lsb_bits_appended(bits_left, bit_buffer, n, [this] { return read_u16le(); });
}

uint32_t lsb_bitstream16_rev::read_bit() { return lsb_bit(bits_left, bit_buffer, [this] { return read_u16le(); }); }
int32_t lsb_bitstream16_rev::drop_bits() { return drop(bits_left); }

int32_t lsb_bitstream16_rev::seek_aligned(int32_t distance, int whence) {
    int32_t pos = seek(distance, whence);
    drop_bits();
    return pos;
}
