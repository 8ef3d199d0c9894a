// PL4 test files and their encoders.
#include "pl4_writer.h"

#include <cstring>
#include <stdexcept>

void pl4_set_levels(pl4_fields& f, const std::vector<uint32_t>& colours) {
    for (size_t j = 0; j < 16 && j < colours.size(); j++) {
        // Dividing by 17 maps 0..255 onto 0..15. For example, 0xFF gives 15 and 0x88 gives 8. At
        // most 16 colours are read.
        f.levels[j][0] = (uint8_t)((colours[j] >> 16 & 0xFF) / 17);
        f.levels[j][1] = (uint8_t)((colours[j] >> 8 & 0xFF) / 17);
        f.levels[j][2] = (uint8_t)((colours[j] & 0xFF) / 17);
    }
}

bytes pl4_file(const pl4_fields& f, const bytes& data) {
    bytes b;
    // "PL4 ", two fixed bytes, five u16 fields and 48 level bytes make the 64-byte header. K
    // follows only for type 2.
    put_str(b, "PL4 ");
    put_u8(b, 1);
    put_u8(b, 0xEE);
    put_u16le(b, f.type);
    put_u16le(b, f.x_units);
    put_u16le(b, f.y);
    put_u16le(b, f.width_units);
    put_u16le(b, f.height);
    for (const auto& e : f.levels) b.insert(b.end(), e, e + 3);
    if (f.type == 2) put_u16le(b, f.k);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

uint16_t pl4_word(const bytes& pixels, uint32_t width_units, uint32_t half, uint32_t row) {
    uint16_t w = 0;
    for (uint32_t plane = 0; plane < 4; plane++) {
        uint32_t nibble = 0;
        for (uint32_t i = 0; i < 4; i++) {
            // Each row holds 8 * width_units pixels. Half-column `half` covers pixels 4*half to
            // 4*half+3 of the row.
            const uint8_t v = pixels[(size_t)row * 8 * width_units + 4 * half + i];
            // The leftmost of the four pixels lands in the nibble's high bit. For example, pixels
            // 1,0,0,0 give plane 0 nibble 8, so the word is 0x8000.
            nibble = nibble << 1 | (v >> plane & 1);
        }
        w |= (uint16_t)(nibble << (12 - 4 * plane));
    }
    return w;
}

void pl4_put_word(bytes& data, uint16_t word) {
    // A low byte of 0x98 is the copy marker, so such a literal is preceded by 0x98, 0.
    if ((word & 0xFF) == 0x98) {
        data.push_back(0x98);
        data.push_back(0);
    }
    put_u16le(data, word);
}

void pl4_put_word_copy(bytes& data, uint32_t back, uint32_t n) {
    if (back < 1 || back > 1024 || n < 2 || n > 33) throw std::invalid_argument("pl4 word copy");
    // For example, back = 10, n = 5 gives o = 2 and low = 1. The bytes are then 0x98, 0x46, 0x02.
    const uint32_t o = (back - 1) / 4, low = (back - 1) % 4;
    data.push_back(0x98);
    data.push_back((uint8_t)(low << 6 | (n - 2) << 1));
    data.push_back((uint8_t)o);
}

bytes pl4_encode_words(const bytes& pixels, uint32_t width_units, uint32_t height) {
    std::vector<uint16_t> words;
    // Words are ordered half-column by half-column, all rows of each. A distance of `height`
    // therefore points at the same row one half-column back.
    for (uint32_t half = 0; half < 2 * width_units; half++)
        for (uint32_t row = 0; row < height; row++) words.push_back(pl4_word(pixels, width_units, half, row));
    bytes data;
    const size_t back = height;  // the same rows of the half-column before
    for (size_t i = 0; i < words.size();) {
        size_t n = 0;
        while (i >= back && back <= 1024 && n < 33 && i + n < words.size() && words[i + n] == words[i + n - back]) n++;
        if (n >= 4) {
            pl4_put_word_copy(data, (uint32_t)back, (uint32_t)n);
            i += n;
        } else {
            // A short run emits only its first word as a literal. The next pass rescans from the
            // following word.
            pl4_put_word(data, words[i++]);
        }
    }
    return data;
}

pl4_bit_stream::pl4_bit_stream() {
    for (int t = 0; t < 16; t++)
        for (int k = 0; k < 16; k++) tables_[t][k] = (uint8_t)((t + k) % 16);
}

uint8_t pl4_bit_stream::nibble(uint8_t table, uint8_t v) {
    uint8_t* t = tables_[table & 15];
    int k = 0;
    while (t[k] != v) k++;
    // The position k is coded by size class. k 0-1 is a 1 bit and one bit of k; 2-3 is the value 1
    // in two bits plus one bit. 4-7 is the value 1 in three bits plus two bits, and 8-15 is three
    // zero bits plus three bits.
    if (k < 2) {
        bits_.put_bit(1);
        bits_.put_bit((unsigned)k);
    } else if (k < 4) {
        bits_.put_bits(2, 1);
        bits_.put_bit((unsigned)(k - 2));
    } else if (k < 8) {
        bits_.put_bits(3, 1);
        bits_.put_bits(2, (uint32_t)(k - 4));
    } else {
        bits_.put_bits(3, 0);
        bits_.put_bits(3, (uint32_t)(k - 8));
    }
    // Move-to-front: the found nibble moves to index 0, shifting the entries before it up by one.
    memmove(t + 1, t, (size_t)k);
    t[0] = v;
    return v;
}

void pl4_bit_stream::literal(const uint8_t plane_bytes[4]) {
    bits_.put_bit(0);
    for (int plane = 0; plane < 4; plane++) {
        // The high nibble is coded with the table chosen by the plane's previous low nibble. The
        // low nibble then uses the table chosen by this high nibble.
        const uint8_t high = nibble(context_[plane], plane_bytes[plane] >> 4);
        context_[plane] = nibble(high, plane_bytes[plane] & 15);
    }
}

void pl4_bit_stream::copy(unsigned f, uint32_t n) {
    if (n < 1) throw std::invalid_argument("pl4 position copy");
    bits_.put_bit(1);
    bits_.put_bits(2, f);
    int j = 0;
    while (n >= (2u << j)) j++;
    for (int i = 0; i < j; i++) bits_.put_bit(0);
    bits_.put_bit(1);
    bits_.put_bits(j, n - (1u << j));
}

void pl4_plane_bytes(const bytes& pixels, uint32_t width_units, uint32_t x, uint32_t row, uint8_t out[4]) {
    for (uint32_t plane = 0; plane < 4; plane++) {
        uint8_t b = 0;
        // Takes the eight pixels of byte column x, the leftmost in the high bit.
        for (uint32_t i = 0; i < 8; i++) b = (uint8_t)(b << 1 | (pixels[(size_t)row * 8 * width_units + 8 * x + i] >> plane & 1));
        out[plane] = b;
    }
}

bytes pl4_encode_bits(const bytes& pixels, uint32_t width_units, uint32_t height) {
    pl4_bit_stream s;
    for (uint32_t x = 0; x < width_units; x++) {
        for (uint32_t row = 0; row < height;) {
            uint8_t here[4], above[4];
            uint32_t n = 0;
            // Counts the following rows that each equal the row just above them. Row 0 of a column
            // is always a literal.
            while (row > 0 && row + n < height) {
                pl4_plane_bytes(pixels, width_units, x, row + n, here);
                pl4_plane_bytes(pixels, width_units, x, row + n - 1, above);
                if (memcmp(here, above, 4) != 0) break;
                n++;
            }
            if (n >= 1) {
                // Distance code 1 is the row above.
                s.copy(1, n);
                row += n;
            } else {
                pl4_plane_bytes(pixels, width_units, x, row, here);
                s.literal(here);
                row++;
            }
        }
    }
    return s.finish();
}
