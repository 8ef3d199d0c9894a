// Test encoders of the pair-copy pictures.
#include "pair_copy_writer.h"

#include <stdexcept>

// This writes position codes 0 to 11 in prefix form. Codes 0 and 1 take two bits, 2 and 3 take the
// value 2 plus one bit, and 4 to 6 take 3 plus two bits. Codes 7 to 9 take 3, 3 plus two bits, and
// 10 and 11 take 3, 3, 3 plus one bit. For code 8 the values written are 3, 3 and 1.
void put_pi_position_code(bit_writer& w, unsigned code) {
    if (code < 2) {
        w.put_bits_lsb(2, code);
    } else if (code < 4) {
        w.put_bits_lsb(2, 2);
        w.put_bits_lsb(1, code - 2);
    } else if (code < 7) {
        w.put_bits_lsb(2, 3);
        w.put_bits_lsb(2, code - 4);
    } else if (code < 10) {
        w.put_bits_lsb(2, 3);
        w.put_bits_lsb(2, 3);
        w.put_bits_lsb(2, code - 7);
    } else {
        w.put_bits_lsb(2, 3);
        w.put_bits_lsb(2, 3);
        w.put_bits_lsb(2, 3);
        w.put_bits_lsb(1, code - 10);
    }
}

// One pair is written as a single 1 bit. Otherwise, with i = floor(log2 pairs), the code is i
// zeros, a 1, and the i low bits of pairs - 2^i. For 5 pairs, i = 2: bits 0, 0, 1 and then 1 in
// two bits.
void put_pi_length_code(bit_writer& w, uint32_t pairs) {
    if (pairs == 1) {
        w.put_bit(1);
        return;
    }
    int i = 1;
    while (((uint64_t)1 << (i + 1)) <= pairs) i++;
    w.put_bit(0);
    for (int z = 1; z < i; z++) w.put_bit(0);
    w.put_bit(1);
    w.put_bits_lsb(i, pairs - (1u << i));
}

namespace {

// There is one move-to-front table per previous colour. Table a starts as (16 - a - k) & 15, so
// table 0 reads 0, 15, 14, ..., 1. Each table holds every value 0 to 15 once, and moves keep it
// that way.
struct mtf_tables {
    uint8_t t[16][16];
    mtf_tables() {
        for (int a = 0; a < 16; a++)
            for (int k = 0; k < 16; k++) t[a][k] = (uint8_t)((16 - a - k) & 15);
    }
    // This returns the colour's index before the move and then moves that colour to the front of
    // the previous colour's table.
    unsigned take(int previous, int colour) {
        uint8_t* table = t[previous & 15];
        unsigned k = 0;
        while (table[k] != colour) k++;
        for (unsigned j = k; j > 0; j--) table[j] = table[j - 1];
        table[0] = (uint8_t)colour;
        return k;
    }
};

}  // namespace

// The first pixel is written raw and the second as a literal. After that, each even position gets
// either a run of pairs copied from one of 12 distances, or a literal group. A literal group is
// opened by repeating the previous copy's code.
bytes pair_encode(const bytes& pixels, uint32_t width, int bits_per_pixel, int polarity) {
    const int64_t w = width;
    // The distances are in pixels. For narrow widths, some (w - 2, 2 * w - 4) are zero or
    // negative, and pairs_at gives them 0.
    const int64_t distances[12] = {2 * w,     2,     w,         2 * w + 2, 4 * w,     w - 2,
                                   2 * w - 2, w + 2, 4 * w + 2, 4 * w - 2, 2 * w + 4, 2 * w - 4};
    const size_t n = pixels.size();
    // Positions before the first pixel read as 0.
    auto value = [&](int64_t i) -> uint8_t { return i < 0 ? 0 : pixels[(size_t)i]; };
    // Pairs a copy with code c can cover at i: both pixels of each pair must match, except past the end.
    auto pairs_at = [&](size_t i, unsigned c) -> size_t {
        if (distances[c] <= 0) return 0;
        size_t m = 0;
        while (i + m < n && value((int64_t)(i + m) - distances[c]) == pixels[i + m]) m++;
        // At the end, an odd leftover pixel counts as a pair: 3 matching pixels that reach the end
        // give 2 pairs.
        return i + m == n ? (m + 1) / 2 : m / 2;
    };
    // The code given as except is skipped. On equal counts, the lowest code is kept because only a
    // greater count replaces it.
    auto best = [&](size_t i, unsigned except, unsigned* code) -> size_t {
        size_t best_pairs = 0;
        for (unsigned c = 0; c < 12; c++) {
            if (c == except) continue;
            size_t p = pairs_at(i, c);
            if (p > best_pairs) {
                best_pairs = p;
                *code = c;
            }
        }
        return best_pairs;
    };

    bit_writer bw = writer_for_lsb_bitstream();
    mtf_tables mtf;
    // At 8 bits a literal is the raw colour. Otherwise its move-to-front index k is coded: k of 0
    // or 1 as the bit opposite to polarity and then k. A larger k is the polarity bit and a
    // prefix. With polarity 0 and k = 5, the bits are 0, 1, 0 and then 1 in two bits.
    auto literal = [&](int previous, int colour) {
        if (bits_per_pixel == 8) {
            bw.put_bits_lsb(8, (uint32_t)colour);
            return;
        }
        unsigned k = mtf.take(previous, colour);
        if (k < 2) {
            bw.put_bit(polarity ? 0 : 1);
            bw.put_bit(k);
        } else {
            bw.put_bit((unsigned)polarity);
            if (k < 4) {
                bw.put_bit(0);
                bw.put_bits_lsb(1, k - 2);
            } else if (k < 8) {
                bw.put_bit(1);
                bw.put_bit(0);
                bw.put_bits_lsb(2, k - 4);
            } else {
                bw.put_bit(1);
                bw.put_bit(1);
                bw.put_bits_lsb(3, k - 8);
            }
        }
    };

    // The first pixel is written in bits_per_pixel bits; pixels must not be empty.
    bw.put_bits_lsb(bits_per_pixel, pixels[0]);
    // The second pixel is always coded; a one-pixel picture codes a 0 that is never stored.
    literal(pixels[0], n > 1 ? pixels[1] : 0);
    size_t i = 2;
    // previous_code starts at 0, so code 0 is barred at position 2. The value 255 marks that the
    // last item was a literal group.
    unsigned previous_code = 0;
    while (i < n) {
        unsigned c = 0;
        size_t pairs = best(i, previous_code, &c);
        if (pairs > 0) {
            put_pi_position_code(bw, c);
            put_pi_length_code(bw, (uint32_t)pairs);
            previous_code = c;
            i += 2 * pairs;
            continue;
        }
        // The escape into literals is the previous copy's code. After a literal group there is no
        // such code to repeat, so the case is refused.
        if (previous_code == 255) throw std::runtime_error("pair coding: no copy after a literal group");
        // The previous code was excluded from best, so the decoder can read this repeat as the
        // start of literals.
        put_pi_position_code(bw, previous_code);
        previous_code = 255;
        // Literals go in pairs. After each pair, bit 1 continues while no copy covers a pair at i,
        // and bit 0 ends the group. Reaching the end stops the group with no bit.
        for (;;) {
            literal(pixels[i - 1], pixels[i]);
            if (++i == n) break;
            literal(pixels[i - 1], pixels[i]);
            if (++i == n) break;
            unsigned dummy;
            // With except 255, all 12 codes are tried.
            bool more = best(i, 255, &dummy) == 0;
            bw.put_bit(more ? 1 : 0);
            if (!more) break;
        }
    }
    return bw.finish();
}

// A u16 0xBEEF follows the fields when flags has bit 0x40. The 16-entry palette of 4-bit levels
// (red, green, blue) is written only when bit 0x10 is clear, with two entries packed in three
// bytes. An even entry (1, 2, 3) and an odd entry (4, 5, 6) give 0x12, 0x53 and 0x64.
bytes pr4_file(const pr4_fields& h, const bytes& stream) {
    bytes f;
    put_u8(f, h.flags);
    put_u8(f, h.transparent);
    put_u16le(f, h.x_units);
    put_u16le(f, h.y);
    put_u16le(f, h.unused);
    put_u16le(f, h.width_units);
    put_u16le(f, h.height);
    if (h.flags & 0x40) put_u16le(f, 0xBEEF);
    if (!(h.flags & 0x10)) {
        for (int k = 0; k < 8; k++) {
            const uint8_t* e = h.levels[2 * k];
            const uint8_t* o = h.levels[2 * k + 1];
            put_u8(f, (uint32_t)(e[0] << 4 | e[1]));  // red, green of the even entry
            put_u8(f, (uint32_t)(o[1] << 4 | e[2]));  // green of the odd, blue of the even entry
            put_u8(f, (uint32_t)(o[2] << 4 | o[0]));  // blue, red of the odd entry
        }
    }
    f.insert(f.end(), stream.begin(), stream.end());
    return f;
}

// The leading byte 0x20 and the fields are followed by a zero u16 and 256 palette entries of 4
// bytes each: 0x5A, green, red, blue. For 0xRRGGBB = 0x112233 this gives 5A 22 11 33, and entries
// beyond the given palette are written as 0.
bytes ps1_file(const ps1_fields& h, const bytes& stream) {
    bytes f;
    put_u8(f, 0x20);
    put_u16le(f, h.transparent);
    put_u16le(f, h.x);
    put_u16le(f, h.y);
    put_u16le(f, 0);
    put_u16le(f, h.width);
    put_u16le(f, h.height);
    for (int j = 0; j < 256; j++) {
        uint32_t c = j < (int)h.palette.size() ? h.palette[(size_t)j] : 0;
        put_u8(f, 0x5A);
        put_u8(f, (c >> 8) & 0xFF);   // green
        put_u8(f, (c >> 16) & 0xFF);  // red
        put_u8(f, c & 0xFF);          // blue
    }
    f.insert(f.end(), stream.begin(), stream.end());
    return f;
}
