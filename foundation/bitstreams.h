// Bit readers over a bytestream: one template, whose readers differ in the unit they fetch (a byte, or a
// little-endian 16- or 32-bit word), the end of the unit they take bits from, and where the first bit of a
// multi-bit read goes. Each has the same operations:
//   read_bits(n)        the next n bits (0..32) as a number; past the end the bits are 0
//   read_bit()          the next bit
//   drop_bits()         forgets the bits of the unit in hand and answers how many there were: the next read
//                       starts at the next unit of the stream
//   seek_aligned(d, w)  seek(d, w) and drop_bits(), answering the position reached, as seek does
//   data_ended()        no byte of the window is left and no bit of it is in hand: every further bit reads 0
//                       and none of them is data
//   only_zeros_left()   no byte of the window is left and every bit in hand is 0: every further bit reads 0
// Plain seeks and byte reads leave the bits in hand alone; a caller that moves the stream under them uses
// seek_aligned (or drop_bits).
#pragma once

#include <cstdint>

#include "bytestream.h"

// The end of the unit the bits are taken from: bit 7 (15, 31) first, or bit 0 first.
enum class bit_end { top, bottom };
// Where the first of the bits of one read_bits goes in the number.
enum class first_bit { highest, lowest };

template <class Unit, bit_end From, first_bit First>
class bit_reader : public bytestream {
    static_assert(From == bit_end::bottom || First == first_bit::highest,
                  "bits taken from the top come out first bit highest");

public:
    explicit bit_reader(_callbackinfo* cb) : bytestream(cb) {}
    virtual uint32_t read_bits(int n);
    virtual uint32_t read_bit();
    virtual int32_t drop_bits();
    virtual int64_t seek_aligned(int64_t distance, int whence);
    bool data_ended() { return (bits_left <= 0 || !unit_has_data) && remaining() <= 0; }
    bool only_zeros_left() { return bit_buffer == 0 && remaining() <= 0; }

protected:
    static constexpr int UNIT_BITS = (int)sizeof(Unit) * 8;
    // Fetches the next unit, whatever is left of the one in hand: straight from the bytes in hand when they
    // hold it whole, else through read_byte, read_u16le or read_u32le. A subclass of a reader therefore cannot
    // change the bytes by replacing those (none does).
    void next_unit();
    // read_bits of n (1..32) bits when fewer are in hand.
    uint32_t read_bits_across(int n);

    int32_t bits_left = 0;
    Unit bit_buffer = 0;
    // Whether the unit in hand holds any byte of the window: one that the window ends inside holds some, one
    // fetched wholly past the end none.
    bool unit_has_data = false;
};

// Bytes, bit 7 first; multi-bit reads put the first bit highest.
using bitstream = bit_reader<uint8_t, bit_end::top, first_bit::highest>;
// Bytes, bit 0 first; multi-bit reads put the first bit lowest.
using lsb_bitstream = bit_reader<uint8_t, bit_end::bottom, first_bit::lowest>;
// Little-endian 32-bit words, bit 31 first; multi-bit reads put the first bit highest.
using bitstream32 = bit_reader<uint32_t, bit_end::top, first_bit::highest>;
// Little-endian 32-bit words, bit 0 first; multi-bit reads append each bit at the bottom: first bit highest.
using lsb_bitstream32_rev = bit_reader<uint32_t, bit_end::bottom, first_bit::highest>;
// Little-endian 16-bit words, bit 0 first; multi-bit reads put the first bit lowest.
using lsb_bitstream16 = bit_reader<uint16_t, bit_end::bottom, first_bit::lowest>;
// Little-endian 16-bit words, bit 0 first; multi-bit reads append each bit at the bottom: first bit highest.
using lsb_bitstream16_rev = bit_reader<uint16_t, bit_end::bottom, first_bit::highest>;

extern template class bit_reader<uint8_t, bit_end::top, first_bit::highest>;
extern template class bit_reader<uint8_t, bit_end::bottom, first_bit::lowest>;
extern template class bit_reader<uint32_t, bit_end::top, first_bit::highest>;
extern template class bit_reader<uint32_t, bit_end::bottom, first_bit::highest>;
extern template class bit_reader<uint16_t, bit_end::bottom, first_bit::lowest>;
extern template class bit_reader<uint16_t, bit_end::bottom, first_bit::highest>;

// A bitstream that can also take bits from the low end of each byte, earlier bytes higher in the result.
class dual_bitstream : public bitstream {
public:
    explicit dual_bitstream(_callbackinfo* cb) : bitstream(cb) {}
    virtual uint32_t read_bits_lsb(int n);
    virtual uint32_t read_bit_lsb();
};
