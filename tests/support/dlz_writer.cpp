// The dlz container for tests, written from the table that opens multipictures/ptm-multi/dlz.cpp: 16-bit flag
// words read from bit 0, the next word taken as soon as the 16th bit is used.
#include "dlz_writer.h"

// The first flag word is reserved before any code, so bits and bytes interleave in the order the
// reader takes them.
dlz_code_writer::dlz_code_writer() { out = {0, 0}; }

void dlz_code_writer::bit(uint32_t b) {
    // Bits 0..7 of a flag word go to its low byte and bits 8..15 to its high byte: bit 9 sets 0x02
    // at word_at + 1.
    if (b) out[word_at + used / 8] |= (uint8_t)(1u << (used % 8));
    // The next word is reserved as soon as the 16th bit is used, so any byte written afterwards
    // follows it, even after the last code.
    if (++used == 16) {
        word_at = out.size();
        out.push_back(0);
        out.push_back(0);
        used = 0;
    }
}

void dlz_code_writer::literal(uint8_t b) {
    bit(1);
    byte(b);
}

void dlz_code_writer::long_match(uint32_t distance, uint32_t length) {
    // m counts 256-byte ranges. Distance 300 gives m = 1 and the byte 512 - 300 = 212, and
    // distances 1..256 give m = 0.
    const uint32_t m = (distance + 255) / 256 - 1;
    bit(0);
    bit(1);
    byte((uint8_t)(256 * (m + 1) - distance));
    // m's code: the first bit and each later k bit inverted, then 1 for each range but the last.
    if (m < 2) {
        bit(!m);
        bit(1);
    } else if (m < 4) {
        bit(!(m - 2));
        bit(0);
        bit(1);
    } else {
        // Distances up to 8192 keep m at 31 or less. For m = 5, k_bits is 2 and k is 1, written as
        // 1, 0, 0, 0, 1.
        const int k_bits = m < 8 ? 2 : m < 16 ? 3 : 4;
        const uint32_t k = m - (1u << k_bits);
        bit(!(k >> (k_bits - 1) & 1));
        bit(0);
        for (int i = k_bits - 2; i >= 0; i--) {
            bit(0);
            bit(!(k >> i & 1));
        }
        if (k_bits < 4) bit(1);
    }
    // Length 5 is two zeros then 1. Lengths 7 and 8 are four zeros, 1 and one bit. Lengths 9..16
    // are six zeros and three bits, most significant first. Longer lengths are five zeros, 1 and a
    // byte holding length - 17.
    if (length <= 6) {
        for (uint32_t i = 3; i < length; i++) bit(0);
        bit(1);
    } else if (length <= 8) {
        for (int i = 0; i < 4; i++) bit(0);
        bit(1);
        bit(length - 7);
    } else if (length <= 16) {
        for (int i = 0; i < 6; i++) bit(0);
        bit((length - 9) >> 2 & 1);
        bit((length - 9) >> 1 & 1);
        bit((length - 9) & 1);
    } else {
        for (int i = 0; i < 5; i++) bit(0);
        bit(1);
        byte((uint8_t)(length - 17));
    }
}

void dlz_code_writer::short_match(uint32_t distance) {
    bit(0);
    bit(0);
    // Distance 1 would write byte 255 then 0, the same prefix that nothing() and end() use, so
    // short matches start at distance 2.
    if (distance <= 256) {
        byte((uint8_t)(256 - distance));
        bit(0);
        return;
    }
    // Distance 600 gives j = 1 and the byte 768 - 600 = 168, then a 1 and the inverted j bits 1,
    // 1, 0.
    const uint32_t j = (distance + 255) / 256 - 2;
    byte((uint8_t)(256 * (2 + j) - distance));
    bit(1);
    bit(!(j >> 2 & 1));
    bit(!(j >> 1 & 1));
    bit(!(j & 1));
}

void dlz_code_writer::nothing() {
    bit(0);
    bit(0);
    byte(255);
    bit(0);
    bit(1);
}

void dlz_code_writer::end() {
    bit(0);
    bit(0);
    byte(255);
    bit(0);
    bit(0);
}

bytes dlz_pack(const bytes& data) {
    dlz_code_writer w;
    size_t i = 0;
    while (i < data.size()) {
        size_t best = 0, best_distance = 0;
        // Every distance up to 8192 is tried, and a match may overlap the bytes it copies. When
        // lengths are equal, the nearest distance is kept.
        for (size_t d = 1; d <= 8192 && d <= i; d++) {
            size_t n = 0;
            while (n < 272 && i + n < data.size() && data[i + n] == data[i + n - d]) n++;
            if (n > best) {
                best = n;
                best_distance = d;
            }
        }
        if (best >= 3) {
            w.long_match((uint32_t)best_distance, (uint32_t)best);
            i += best;
        } else if (best == 2 && best_distance >= 2 && best_distance <= 2304) {
            w.short_match((uint32_t)best_distance);
            i += 2;
        } else {
            w.literal(data[i++]);
        }
    }
    w.end();
    return w.data();
}

bytes dlz_container(const bytes& packed, uint32_t unpacked_size, bool prefix) {
    bytes out;
    if (prefix) put_u32le(out, 0x12345678);
    for (uint8_t b : {0x9D, 0x89, (int)'d', (int)'l', (int)'z'}) out.push_back(b);
    out.push_back((uint8_t)(packed.size() >> 16));
    put_u16le(out, (uint32_t)packed.size() & 0xFFFF);
    put_u16le(out, 0);
    // The unpacked size's bits above bit 16 are stored shifted left by two: 0x30000 gives the byte
    // 12.
    out.push_back((uint8_t)((unpacked_size >> 16) << 2));
    put_u16le(out, unpacked_size & 0xFFFF);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}
