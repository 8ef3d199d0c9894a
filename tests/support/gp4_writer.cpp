// GP4 test files and their pixel bit stream encoder.
#include "gp4_writer.h"

#include <cstring>
#include <stdexcept>

uint16_t gp4_palette_word(unsigned red, unsigned green, unsigned blue) {
    // For example, levels (15, 0, 0) give 0x0780. Bits above the fourth of each level are dropped.
    return (uint16_t)((green & 15) << 12 | (red & 15) << 7 | (blue & 15) << 2);
}

void gp4_set_palette(gp4_fields& f, const std::vector<uint32_t>& colours) {
    // At most 16 colours are used, and entries past the list keep their values. Dividing by 17
    // maps 0..255 onto 0..15: 255 gives 15 and 0x88 gives 8.
    for (size_t j = 0; j < 16 && j < colours.size(); j++)
        f.palette[j] = gp4_palette_word((colours[j] >> 16 & 0xFF) / 17, (colours[j] >> 8 & 0xFF) / 17,
                                        (colours[j] & 0xFF) / 17);
}

gp4_stream::gp4_stream() {
    // Table t starts at t and counts up modulo 16, so table 16, used at the top of a column,
    // starts the same as table 0.
    for (int t = 0; t < 17; t++)
        for (int j = 0; j < 16; j++) tables_[t][j] = (uint8_t)((t + j) % 16);
}

void gp4_stream::literal(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
    bits_.put_bit(0);
    // Each nibble is its index in the current context's table, written as that many 1 bits and a
    // 0. The nibble then moves to the front and becomes the next context. For example, a first
    // nibble of 3 after start_column finds index 3 in table 16 and writes 1110.
    for (uint8_t v : {p0, p1, p2, p3}) {
        uint8_t* table = tables_[context_];
        int k = 0;
        while (table[k] != (v & 15)) k++;
        for (int i = 0; i < k; i++) bits_.put_bit(1);
        bits_.put_bit(0);
        memmove(table + 1, table, (size_t)k);
        table[0] = (uint8_t)(v & 15);
        context_ = v & 15;
    }
}

void gp4_stream::put_length(uint32_t length) {
    // The classes are 0 plus 1 bit for 2..3, 10 plus 2 bits for 4..7, and 110 plus 3 bits for
    // 8..15. Next, 111 plus 6 bits gives 16..78, and 111, 111111 and 10 bits give 79..1102 (79 +
    // 1023).
    if (length < 2 || length > 1102) throw std::invalid_argument("gp4 copy length");
    if (length < 4) {
        bits_.put_bit(0);
        bits_.put_bits(1, length - 2);
    } else if (length < 8) {
        bits_.put_bits(2, 2);
        bits_.put_bits(2, length - 4);
    } else if (length < 16) {
        bits_.put_bits(3, 6);
        bits_.put_bits(3, length - 8);
    } else if (length < 79) {
        bits_.put_bits(3, 7);
        bits_.put_bits(6, length - 16);
    } else {
        bits_.put_bits(3, 7);
        bits_.put_bits(6, 63);
        bits_.put_bits(10, length - 79);
    }
}

void gp4_stream::copy_left(int dy, uint32_t length) {
    bits_.put_bit(1);
    bits_.put_bit(0);
    // dy is stored plus 8, so -8..7 becomes 0..15.
    bits_.put_bits(4, (uint32_t)(dy + 8));
    put_length(length);
}

void gp4_stream::copy_up(uint32_t rows_up, uint32_t length) {
    // The code is the position in this list, so one row up is written as 7.
    static const uint32_t ups[8] = {16, 8, 6, 5, 4, 3, 2, 1};
    uint32_t v = 0;
    while (v < 8 && ups[v] != rows_up) v++;
    if (v == 8) throw std::invalid_argument("gp4 rows up");
    bits_.put_bits(3, 6);  // 1, then the source bits 1 0
    bits_.put_bits(3, v);
    put_length(length);
}

void gp4_stream::copy_far(uint32_t columns_left, int dy, uint32_t length) {
    bits_.put_bits(3, 7);  // 1, then the source bits 1 1
    // columns_left - 2 ones and a 0 follow: four columns left gives 110.
    for (uint32_t i = 2; i < columns_left; i++) bits_.put_bit(1);
    bits_.put_bit(0);
    bits_.put_bits(4, (uint32_t)(dy + 8));
    put_length(length);
}

bytes gp4_encode(const bytes& pixels, uint32_t width, uint32_t height) {
    const uint32_t columns = (width + 3) / 4, row_pixels = 4 * columns;
    gp4_stream s;
    // Rows are row_pixels wide, so pixels must hold height rows of 4 * columns bytes.
    auto same_row = [&](uint32_t i, uint32_t a, uint32_t b) {
        return memcmp(&pixels[(size_t)a * row_pixels + 4 * i], &pixels[(size_t)b * row_pixels + 4 * i], 4) == 0;
    };
    for (uint32_t i = 0; i < columns; i++) {
        s.start_column();
        for (uint32_t row = 0; row < height;) {
            uint32_t run = 0;
            while (row > 0 && row + run < height && run < 1102 && same_row(i, row + run, row - 1)) run++;
            if (run >= 2) {
                s.copy_up(1, run);
                row += run;
                continue;
            }
            const uint8_t* p = &pixels[(size_t)row * row_pixels + 4 * i];
            s.literal(p[0], p[1], p[2], p[3]);
            row++;
        }
    }
    return s.finish();
}

bytes gp4_file(const gp4_fields& f, const bytes& stream, const bytes& before) {
    // All header words are big-endian: x, y, width - 1, height - 1 and 16 palette words, 40 bytes
    // in all.
    bytes b = before;
    put_u16be(b, f.x);
    put_u16be(b, f.y);
    put_u16be(b, f.width - 1);
    put_u16be(b, f.height - 1);
    for (uint16_t w : f.palette) put_u16be(b, w);
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

bytes gp4_signature_file(const std::string& signature, const gp4_fields& f, const bytes& stream) {
    // Short signatures are padded with spaces, and longer ones are cut to 16 bytes.
    bytes block(16, ' ');
    memcpy(block.data(), signature.data(), signature.size() < 16 ? signature.size() : 16);
    return gp4_file(f, stream, block);
}

bytes gp4_offset_file(uint16_t header_at, const gp4_fields& f, const bytes& stream) {
    // The 0x5A filler fills the gap. Its first two bytes are then overwritten, so header_at must
    // be at least 2.
    bytes before(header_at, 0x5A);
    before[0] = (uint8_t)header_at;
    before[1] = (uint8_t)(header_at >> 8);
    return gp4_file(f, stream, before);
}
