// AGG and AGF test files.
#include "cells_writer.h"

#include <cstring>

namespace {

// AGG's commands go to the writer from writer_for_lsb_bitstream. AGF's go to a bit_writer made
// with 2 and LSB-first order.
bit_writer writer_for(cell_format f) {
    return f == cell_format::agg ? writer_for_lsb_bitstream() : bit_writer(2, bit_order::lsb_first);
}

// The signature is read as exactly 31 characters, then come 0x1A and the 16 entries of 3 levels,
// 80 bytes in all.
void put_header_common(bytes& b, const char* signature, const planar_fields& f) {
    for (int i = 0; i < 31; i++) b.push_back((uint8_t)signature[i]);
    b.push_back(0x1A);
    for (const auto& e : f.levels) b.insert(b.end(), e, e + 3);
}

}  // namespace

// Levels are stored blue, red, green, each channel divided by 17, so 0xFF becomes 15 and 0x88
// becomes 8. Entries past 16 are ignored and absent ones stay 0.
planar_fields planar_fields_of(const std::vector<uint32_t>& palette, uint32_t width_units, uint32_t height) {
    planar_fields f;
    f.width_units = width_units;
    f.height = height;
    for (size_t j = 0; j < 16 && j < palette.size(); j++) {
        f.levels[j][0] = (uint8_t)((palette[j] & 0xFF) / 17);
        f.levels[j][1] = (uint8_t)((palette[j] >> 16 & 0xFF) / 17);
        f.levels[j][2] = (uint8_t)((palette[j] >> 8 & 0xFF) / 17);
    }
    return f;
}

cell_code::cell_code(cell_format f) : format_(f), bits_(writer_for(f)) {}

// AGG keeps argument bytes apart, and file() writes them before the bit stream; AGF puts them in
// the command bit stream itself.
void cell_code::arg(uint8_t b) {
    if (format_ == cell_format::agg)
        args_.push_back(b);
    else
        bits_.put_bits_lsb(8, b);
}

// In AGG a reference is cut to its low byte.
void cell_code::ref(uint32_t d) {
    if (format_ == cell_format::agg)
        args_.push_back((uint8_t)d);
    else
        bits_.put_bits_lsb(format_ == cell_format::agf_list7 ? 7 : 8, d);
}

// k is the smallest value with r below 2^(k+2) - 2, and the k + 1 bits hold r - (2^(k+1) - 2), low
// bit first. r = 0 gives a 0 and then one 0 bit; r = 5 gives k = 1, bits 1 0, then 3 as 1 1.
void cell_code::repeat_count(uint64_t r) {
    int k = 0;
    while (r >= (2ull << (k + 1)) - 2) k++;
    for (int i = 0; i < k; i++) bits_.put_bit(1);
    bits_.put_bit(0);
    const uint64_t v = r - ((2ull << k) - 2);
    for (int i = 0; i < k + 1; i++) bits_.put_bit((unsigned)(v >> i & 1));
}

void cell_code::literal(const cell& c) {
    command(2);
    for (uint8_t b : c) arg(b);
}

void cell_code::repeat(uint64_t r) {
    command(1);
    repeat_count(r);
}

// AGG: the 80-byte common head, 0x33 padding to 130, four u16 fields, the u32 offset of the bit
// stream, 0x44 padding to 158, then the arguments, so the default offset puts the bits right after
// them. AGF: the head, a version word and four u16 fields, 0x55 padding to 154, then the bits.
bytes cell_code::file(const planar_fields& f, uint32_t bits_at) const {
    bytes b;
    if (format_ == cell_format::agg) {
        put_header_common(b, "AGG-ActiveGraphicformat VER-'G'", f);
        b.resize(130, 0x33);
        put_u16le(b, f.x_units);
        put_u16le(b, f.y);
        put_u16le(b, f.width_units);
        put_u16le(b, f.height);
        put_u32le(b, bits_at ? bits_at : 158 + (uint32_t)args_.size());
        b.resize(158, 0x44);
        b.insert(b.end(), args_.begin(), args_.end());
        // A bit stream at 157 starts inside the header's last byte; a later one after a gap of zeros.
        if (bits_at > b.size()) b.resize(bits_at, 0);
    } else {
        put_header_common(b, "AGF - Active Graphic Format    ", f);
        // The version word is 0x100 for agf_list8, 0x101 for agf_list7 and 0x110 for agf_ring.
        put_u16le(b, format_ == cell_format::agf_list8 ? 0x100 : format_ == cell_format::agf_list7 ? 0x101 : 0x110);
        put_u16le(b, f.x_units);
        put_u16le(b, f.y);
        put_u16le(b, f.width_units);
        put_u16le(b, f.height);
        b.resize(154, 0x55);
    }
    const bytes stream = bits_.finish();
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

// A cell covers 8 pixels by 2 rows. Cells run down each 8-pixel column, (height + 1) / 2 per
// column, then on to the next column. Plane p of the upper row goes to byte 2p and of the lower
// row to 2p + 1, with pixel i of the 8 at mask 0x80 >> i; a value 5 at the left of the upper row
// sets 0x80 in bytes 0 and 4. With an odd height the last cell of each column keeps its lower row
// 0.
std::vector<cell> cells_of_pixels(const bytes& pixels, uint32_t width_units, uint32_t height) {
    const uint32_t width = 8 * width_units, per_column = (height + 1) / 2;
    std::vector<cell> out;
    for (uint32_t j = 0; j < width_units; j++) {
        for (uint32_t k = 0; k < per_column; k++) {
            cell c{};
            for (uint32_t half = 0; half < 2; half++) {
                const uint32_t y = 2 * k + half;
                if (y >= height) break;
                for (uint32_t i = 0; i < 8; i++) {
                    const uint8_t v = pixels[(size_t)y * width + 8 * j + i];
                    for (uint32_t plane = 0; plane < 4; plane++)
                        if (v >> plane & 1) c[2 * plane + half] |= (uint8_t)(0x80 >> i);
                }
            }
            out.push_back(c);
        }
    }
    return out;
}

// This inverts cells_of_pixels; cells past width_units * per_column are ignored.
bytes pixels_of_cells(const std::vector<cell>& cells, uint32_t width_units, uint32_t height) {
    const uint32_t width = 8 * width_units, per_column = (height + 1) / 2;
    bytes out((size_t)width * height, 0);
    for (size_t n = 0; n < cells.size() && n < (size_t)width_units * per_column; n++) {
        const uint32_t j = (uint32_t)(n / per_column), k = (uint32_t)(n % per_column);
        for (uint32_t half = 0; half < 2; half++) {
            const uint32_t y = 2 * k + half;
            if (y >= height) break;
            for (uint32_t i = 0; i < 8; i++) {
                uint8_t v = 0;
                for (uint32_t plane = 0; plane < 4; plane++)
                    if (cells[n][2 * plane + half] & (0x80 >> i)) v |= (uint8_t)(1 << plane);
                out[(size_t)y * width + 8 * j + i] = v;
            }
        }
    }
    return out;
}

// A run of cells equal to the one before is sent as repeat(run - 1), and the first cell is always
// a literal. A A A B gives literal A, repeat(1), literal B.
void encode_cells(cell_code& code, const std::vector<cell>& cells) {
    for (size_t n = 0; n < cells.size();) {
        size_t same = 0;
        while (n > 0 && n + same < cells.size() && cells[n + same] == cells[n - 1]) same++;
        if (same > 0) {
            code.repeat(same - 1);
            n += same;
        } else {
            code.literal(cells[n]);
            n++;
        }
    }
}
