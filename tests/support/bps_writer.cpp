// BPS test files.
#include "bps_writer.h"

#include <cstring>

// Pads the signature to 5 bytes, or cuts it if longer. Then come four big-endian u16 coordinates,
// the palette words and the stream.
bytes bps_file(const bps_fields& f, const bytes& stream) {
    bytes out(f.signature.begin(), f.signature.end());
    out.resize(5, 0);
    put_u16be(out, f.x1);
    put_u16be(out, f.y1);
    put_u16be(out, f.x2);
    put_u16be(out, f.y2);
    for (uint16_t w : f.palette) put_u16be(out, w);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// Puts five fixed bytes in front of the gp4 data.
bytes gps_file(const bytes& gp4) {
    bytes out = {'g', 'p', 's', 0x12, 0x34};
    out.insert(out.end(), gp4.begin(), gp4.end());
    return out;
}

// Starts table t as 0..15 rotated to begin at t: table 3 is 3, 4, ..., 15, 0, 1, 2.
bps_stream::bps_stream(uint32_t height) : height_(height) {
    for (uint32_t t = 0; t < 17; t++)
        for (uint32_t j = 0; j < 16; j++) tables_[t][j] = (uint8_t)((t + j) % 16);
}

// Move-to-front code in the table of the current context. It writes k zero bits and a one, where k
// is v's place. It then moves v to the front and makes v the next context. For table 3, 4, 5, ...,
// v = 5 writes 001 and the table becomes 5, 3, 4, ....
void bps_stream::nibble(uint32_t v) {
    uint8_t* t = tables_[context_];
    uint32_t k = 0;
    while (t[k] != v) k++;
    for (uint32_t i = 0; i < k; i++) bits_.put_bit(0);
    bits_.put_bit(1);
    memmove(t + 1, t, k);
    t[0] = (uint8_t)v;
    context_ = v;
}

// A literal is flag 1, then the high nibble, then the low nibble, each coded in its own context.
void bps_stream::literal(uint8_t byte) {
    bits_.put_bit(1);
    nibble(byte >> 4);
    nibble(byte & 15);
    advance(1);
}

// A copy is flag 0 and then a code for back. Back 1 is 1, back 0 is 01 and back 7 is seven zeros.
// Other values are 00, then back-2 zeros, then a one: back 2 is 001.
void bps_stream::copy(uint32_t back, int offset, uint32_t length) {
    bits_.put_bit(0);
    if (back == 1) {
        bits_.put_bit(1);
    } else if (back == 0) {
        bits_.put_bits(2, 1);
    } else if (back == 7) {
        bits_.put_bits(7, 0);
    } else {
        bits_.put_bits(2, 0);
        for (uint32_t j = 0; j < back - 2; j++) bits_.put_bit(0);
        bits_.put_bit(1);
    }
    // The offset takes 3 bits in row 0 and 4 bits, biased by 8, otherwise.
    if (row_ == 0)
        bits_.put_bits(3, (uint32_t)offset);
    else
        bits_.put_bits(4, (uint32_t)(offset + 8));
    // Length classes are 2..3, 4..7, 8..15, 16..78, and 79 or more with an extra 7-bit field.
    // Length 20 is 000 followed by 6 bits of 4.
    if (length < 4) {
        bits_.put_bit(1);
        bits_.put_bit(length - 2);
    } else if (length < 8) {
        bits_.put_bits(2, 1);
        bits_.put_bits(2, length - 4);
    } else if (length < 16) {
        bits_.put_bits(3, 1);
        bits_.put_bits(3, length - 8);
    } else if (length < 79) {
        bits_.put_bits(3, 0);
        bits_.put_bits(6, length - 16);
    } else {
        bits_.put_bits(3, 0);
        bits_.put_bits(6, 63);
        bits_.put_bits(7, length - 79);
    }
    advance(length);
}

// Each byte holds two 4-bit pixels, and the stream goes column by column, top to bottom. A stretch
// of two or more bytes equal to the previous column becomes copy(1, 0, n). n is capped at 206,
// which is 79 plus the 7-bit maximum of 127.
bytes bps_encode(const bytes& pixels, uint32_t width, uint32_t height) {
    bps_stream s(height);
    auto byte_at = [&](uint32_t column, uint32_t y) {
        return (uint8_t)(pixels[(size_t)y * width + 2 * column] << 4 | pixels[(size_t)y * width + 2 * column + 1]);
    };
    for (uint32_t i = 0; i < width / 2; i++) {
        uint32_t y = 0;
        while (y < height) {
            uint32_t n = 0;
            while (i > 0 && y + n < height && n < 206 && byte_at(i, y + n) == byte_at(i - 1, y + n)) n++;
            if (n >= 2) {
                s.copy(1, 0, n);
                y += n;
            } else {
                s.literal(byte_at(i, y++));
            }
        }
    }
    return s.finish();
}
