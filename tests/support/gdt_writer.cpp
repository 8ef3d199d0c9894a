/*
 * Writes GDT picture files and the bit codes of their pixel data. gdt_codes keeps one bit_writer
 * of 32-bit words, filled most significant bit first. symbol, raw8, raw16 and copy each append one
 * code, and symbol and copy end in the shared number code. finish returns the words written so
 * far. gdt8_file and gdt24_file both start from the same 20-byte head, then append their own
 * fields, a distance table and the code bytes taken from their fields structs.
 */
#include "gdt_writer.h"

// Prefix classes 0, 10, 110, 1110 and 11110 carry 1, 3, 5, 7 and 8 value bits, covering 0..425.
// For example, n = 12 is written as 110 then 00010 (12 - 10).
void gdt_codes::number(uint32_t n) {
    if (n < 2) {
        w_.put_bit(0);
        w_.put_bit(n);
    } else if (n < 10) {
        w_.put_bits(2, 2);
        w_.put_bits(3, n - 2);
    } else if (n < 42) {
        w_.put_bits(3, 6);
        w_.put_bits(5, n - 10);
    } else if (n < 170) {
        w_.put_bits(4, 14);
        w_.put_bits(7, n - 42);
    } else {
        w_.put_bits(5, 30);
        w_.put_bits(8, n - 170);
    }
}

void gdt_codes::symbol(uint32_t k) {
    w_.put_bit(0);
    number(k);
}
void gdt_codes::raw8(uint32_t v) {
    w_.put_bit(0);
    // The number prefixes never reach five 1 bits, so the six bits 111110 (62) here, and 111111
    // (63) in raw16, cannot be mistaken for a symbol.
    w_.put_bits(6, 62);
    w_.put_bits(8, v);
}
void gdt_codes::raw16(uint32_t v) {
    w_.put_bit(0);
    w_.put_bits(6, 63);
    w_.put_bits(16, v);
}
void gdt_codes::copy(uint32_t index, uint32_t extra) {
    w_.put_bit(1);
    // The index classes are 0 plus 3 bits for 0..7, 10 plus 4 bits for 8..23, and 11 plus 6 bits
    // for 24 on.
    if (index < 8) {
        w_.put_bit(0);
        w_.put_bits(3, index);
    } else if (index < 24) {
        w_.put_bits(2, 2);
        w_.put_bits(4, index - 8);
    } else {
        w_.put_bits(2, 3);
        w_.put_bits(6, index - 24);
    }
    number(extra);
}
void gdt_codes::raw_bits(const std::vector<unsigned>& bits) {
    for (unsigned b : bits) w_.put_bit(b);
}

namespace {

// Twenty bytes: the words 1 and 0, the tag, width, height, depth, type and a zero word.
bytes gdt_head(uint16_t width, uint16_t height, uint8_t depth, uint8_t type) {
    bytes f;
    put_u32le(f, 1);
    put_u32le(f, 0);
    put_str(f, "AGP_");
    put_u16le(f, width);
    put_u16le(f, height);
    put_u8(f, depth);
    put_u8(f, type);
    put_u16le(f, 0);
    return f;
}

void put_distances(bytes& f, const std::vector<gdt_distance>& d) {
    for (const gdt_distance& x : d) {
        // A signed dx is stored as its two's-complement byte.
        put_u8(f, (uint8_t)x.dx);
        put_u8(f, x.dy);
    }
}

}  // namespace

bytes gdt8_file(const gdt8_fields& s) {
    bytes f = gdt_head(s.width, s.height, s.depth, s.type);
    // A non-negative entries_field replaces the count derived from the palette, so a test can
    // write a count that disagrees with the palette bytes.
    put_u16le(f, s.entries_field >= 0 ? (uint32_t)s.entries_field : (uint32_t)(s.palette.size() / 3));
    put_u16le(f, s.contexts);
    put_u16le(f, s.table_size);
    put_u16le(f, s.min_copy);
    put_u32le(f, 0);
    f.insert(f.end(), s.palette.begin(), s.palette.end());
    put_u16le(f, (uint32_t)s.distances.size());
    put_distances(f, s.distances);
    f.insert(f.end(), s.code.begin(), s.code.end());
    return f;
}

bytes gdt24_file(const gdt24_fields& s) {
    bytes f = gdt_head(s.width, s.height, s.depth, s.type);
    put_u16le(f, 0);
    put_u16le(f, s.sixteen_bit ? 1 : 0);
    put_u16le(f, 0);
    put_u16le(f, s.coded ? 1 : 0);
    put_u32le(f, 0);
    // By default the tiles are 16 pixels square, so a width of 33 gives 3 across.
    put_u16le(f, s.across >= 0 ? (uint32_t)s.across : (s.width + 15u) / 16);
    put_u16le(f, s.down >= 0 ? (uint32_t)s.down : (s.height + 15u) / 16);
    for (uint16_t m : s.map) put_u16le(f, m);
    put_u16le(f, (uint32_t)s.palettes.size());
    uint64_t total = 0;
    for (const auto& p : s.palettes) total += p.size();
    // By default the total is the sum of the palette lengths in words, not in bytes.
    put_u32le(f, s.total >= 0 ? (uint32_t)s.total : (uint32_t)total);
    for (const auto& p : s.palettes) {
        put_u16le(f, (uint32_t)p.size());
        for (uint16_t w : p) put_u16le(f, w);
    }
    // The distance table is written only for coded pictures, and the data then follows directly.
    if (s.coded) {
        put_u16le(f, (uint32_t)s.distances.size());
        put_distances(f, s.distances);
    }
    f.insert(f.end(), s.data.begin(), s.data.end());
    return f;
}
