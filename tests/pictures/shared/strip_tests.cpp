// The strip decoders on their own: what they place, and that they end where the data does and say so.
#include <gtest/gtest.h>

#include "strip_rle.h"
#include "test_files.h"

namespace {

// Each test here builds its stream through this helper, passing the vector's data pointer and its
// size cut to 32 bits, so the vector has to stay alive while the stream is read.
void open(bytestream& s, bytes& b) { s.open_memory("m", b.data(), (uint32_t)b.size(), false, 0); }

TEST(strip_rle, three_forms_of_one_strip) {
    // Two columns: a literal of 3, a run of 13 (into column 1), nothing left over.
    struct form {
        // The test calls each decoder with the stream, the block to fill, the row stride in bytes
        // and a column count of 2; each column holds 8 rows.
        bool (*decode)(bytestream&, BYTE*, uint32_t, uint32_t);
        // stored is the number of bytes per pixel in the code stream and placed is the number
        // written to the block, so grey24 reads 1 byte and writes 3.
        uint32_t stored, placed;
    };
    for (const form& f :
         {form{decode_strip_rle8, 1, 1}, form{decode_strip_rle24, 3, 3}, form{decode_strip_grey24, 1, 3}}) {
        // {3, 0} starts a literal of 3 pixels. The run that follows adds 13 more, so 3 + 13 = 16
        // pixels fill exactly two columns of 8.
        bytes codes = {3, 0};
        for (uint8_t v : {0x10, 0x20, 0x30})
            for (uint32_t k = 0; k < f.stored; k++) codes.push_back((uint8_t)(v + k));
        // The second control byte, 0x80, is what makes this count of 13 a run: one stored value is
        // repeated 13 times.
        codes.insert(codes.end(), {13, 0x80});
        for (uint32_t k = 0; k < f.stored; k++) codes.push_back((uint8_t)(0x40 + k));
        bytestream s(nullptr);
        open(s, codes);
        // The extra 5 bytes after the two columns form a gap. For rle24 that gives 2 * 3 + 5 = 11
        // bytes a row and an 88-byte block.
        const uint32_t stride = 2 * f.placed + 5;
        bytes block(8 * stride, 0xCC);
        EXPECT_TRUE(f.decode(s, block.data(), stride, 2));
        EXPECT_EQ(s.remaining(), 0);
        for (uint32_t col = 0; col < 2; col++)
            for (uint32_t row = 0; row < 8; row++) {
                // Pixels fill column 0 from row 0 to row 7 and then column 1. So i = 0, 1, 2 are
                // the literal values 0x10, 0x20, 0x30, and every later i is the run value 0x40.
                uint32_t i = col * 8 + row;
                uint8_t base = i < 3 ? (uint8_t)(0x10 * (i + 1)) : 0x40;
                // Only rle24 stores distinct bytes per pixel (base + k). rle8 and grey24 store one
                // byte, so all placed bytes equal base; for grey24 that means three equal
                // channels.
                for (uint32_t k = 0; k < f.placed; k++)
                    EXPECT_EQ(block[row * stride + col * f.placed + k], (uint8_t)(base + (f.stored == 1 ? 0 : k)))
                        << col << "," << row << "," << k;
            }
        // The stride's gap is left alone.
        EXPECT_EQ(block[2 * f.placed], 0xCC);
    }
}

TEST(strip_rle, ends_where_the_data_does) {
    struct cut {
        const char* name;
        bytes codes;
        uint32_t placed;  // pixels placed before the end, in column order
    };
    // Each cut must return false and place only the whole pixels before the cut. For example, in
    // the third-pixel cut, {0x04, 0x00} opens a literal whose pixels 1,1,1 and 2,2,2 are whole but
    // whose third has one byte, so 2 are placed.
    const cut cuts[] = {
        {"no data", {}, 0},
        {"half a control word", {0x05}, 0},
        {"a run without its whole value", {0x08, 0x80, 1, 2}, 0},
        {"a literal cut inside its third pixel", {0x04, 0x00, 1, 1, 1, 2, 2, 2, 3}, 2},
        {"counts of 0 to the end", {0, 0, 0, 0, 0x00, 0x80, 9, 9, 9}, 0},
        {"one column of eight, then nothing", {0x08, 0x80, 7, 7, 7}, 8},
    };
    for (const cut& c : cuts) {
        SCOPED_TRACE(c.name);
        bytes codes = c.codes;
        bytestream s(nullptr);
        open(s, codes);
        // A stride of 6 is two 3-byte columns with no gap, over 8 rows.
        bytes block(8 * 6, 0xCC);
        EXPECT_FALSE(decode_strip_rle24(s, block.data(), 6, 2));
        uint32_t placed = 0;
        // A pixel counts as placed when its first byte differs from the 0xCC fill. i % 8 gives the
        // row and i / 8 the column, in the same column order the decoder uses.
        for (uint32_t i = 0; i < 16; i++) placed += block[(i % 8) * 6 + (i / 8) * 3] != 0xCC;
        EXPECT_EQ(placed, c.placed);
        EXPECT_GE(s.remaining(), 0);
    }
}

}  // namespace
