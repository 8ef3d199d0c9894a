// Bit readers over a bytestream, one class per bit order. Each has the same four operations:
//   read_bits(n)        the next n bits (0..32) as a number, in the class's order; past the end the bits are 0
//   read_bit()          the next bit
//   drop_bits()         forgets the bits of the unit in hand and answers how many there were: the next read
//                       starts at the next byte (or word) of the stream
//   seek_aligned(d, w)  seek(d, w) and drop_bits(), answering the position reached, as seek does
// Plain seeks and byte reads leave the bits in hand alone; a caller that moves the stream under them uses
// seek_aligned (or drop_bits).
#pragma once

#include <cstdint>

#include "bytestream.h"

// Bytes, bit 7 first; multi-bit reads put the first bit highest.
class bitstream : public bytestream {
public:
    explicit bitstream(_callbackinfo* cb);
    virtual uint32_t read_bits(int n);
    virtual uint32_t read_bit();
    virtual int32_t drop_bits();
    virtual int32_t seek_aligned(int32_t distance, int whence);
    // Every further bit and byte reads 0: the bits still buffered are zero and the data has ended.
    bool only_zeros_left() { return bit_buffer == 0 && remaining() <= 0; }

protected:
    int32_t bits_left = 0;
    uint8_t bit_buffer = 0;
};

// A bitstream that can also take bits from the low end of each byte, earlier bytes higher in the result.
class dual_bitstream : public bitstream {
public:
    explicit dual_bitstream(_callbackinfo* cb);
    virtual uint32_t read_bits_lsb(int n);
    virtual uint32_t read_bit_lsb();
};

// Bytes, bit 0 first; multi-bit reads put the first bit lowest.
class lsb_bitstream : public bytestream {
public:
    explicit lsb_bitstream(_callbackinfo* cb);
    virtual uint32_t read_bits(int n);
    virtual uint32_t read_bit();
    virtual int32_t drop_bits();
    virtual int32_t seek_aligned(int32_t distance, int whence);

protected:
    int32_t bits_left = 0;
    uint8_t bit_buffer = 0;
};

// Little-endian 32-bit words, bit 31 first; multi-bit reads put the first bit highest.
class bitstream32 : public bytestream {
public:
    explicit bitstream32(_callbackinfo* cb);
    virtual uint32_t read_bits(int n);
    virtual uint32_t read_bit();
    virtual int32_t drop_bits();
    virtual int32_t seek_aligned(int32_t distance, int whence);

protected:
    int32_t bits_left = 0;
    uint32_t bit_buffer = 0;
};

// Little-endian 32-bit words, bit 0 first; multi-bit reads append each bit at the bottom.
class lsb_bitstream32_rev : public bytestream {
public:
    explicit lsb_bitstream32_rev(_callbackinfo* cb);
    virtual uint32_t read_bits(int n);
    virtual uint32_t read_bit();
    virtual int32_t drop_bits();
    virtual int32_t seek_aligned(int32_t distance, int whence);
    // Every further bit reads 0: the bits still buffered are zero and the data has ended.
    bool only_zeros_left() { return bit_buffer == 0 && remaining() <= 0; }

protected:
    int32_t bits_left = 0;
    uint32_t bit_buffer = 0;
};

// Little-endian 16-bit words, bit 0 first; multi-bit reads put the first bit lowest.
class lsb_bitstream16 : public bytestream {
public:
    explicit lsb_bitstream16(_callbackinfo* cb);
    virtual uint32_t read_bits(int n);
    virtual uint32_t read_bit();
    virtual int32_t drop_bits();
    virtual int32_t seek_aligned(int32_t distance, int whence);

protected:
    int32_t bits_left = 0;
    uint16_t bit_buffer = 0;
};

// Little-endian 16-bit words, bit 0 first; multi-bit reads append each bit at the bottom.
class lsb_bitstream16_rev : public bytestream {
public:
    explicit lsb_bitstream16_rev(_callbackinfo* cb);
    virtual uint32_t read_bits(int n);
    virtual uint32_t read_bit();
    virtual int32_t drop_bits();
    virtual int32_t seek_aligned(int32_t distance, int whence);

protected:
    int32_t bits_left = 0;
    uint16_t bit_buffer = 0;
};
