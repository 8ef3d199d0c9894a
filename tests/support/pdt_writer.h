// Builds PDT pictures for tests: the seven headers, LZ streams of flagged codes, the bit codes of the "5" kind
// with a small move-to-front encoder, and the escape-byte plane codes of the "4" kinds.
#pragma once

#include <vector>

#include "bit_writer.h"
#include "test_files.h"

// Codes under flag bytes: each group of eight codes is preceded by one byte of their flags, bit 7 first.
class flagged_codes {
public:
    void flag1(const bytes& payload) { add(1, payload); }
    void flag0(const bytes& payload) { add(0, payload); }
    // The flag byte first, then the payloads of its codes.
    bytes finish() const;

private:
    void add(unsigned flag, const bytes& payload);
    struct code {
        unsigned flag;
        bytes payload;
    };
    std::vector<code> codes_;
};

// PDT10 codes (flag 1 literal, 0 copy): a literal pixel (blue, green, red) or a copy of n (1..16) pixels from back (1..4096) pixels back;
// mask codes: a literal alpha byte or a copy of n (2..257) bytes from back (1..256).
void pdt10_pixel(flagged_codes& c, uint8_t blue, uint8_t green, uint8_t red);
void pdt10_copy(flagged_codes& c, uint32_t n, uint32_t back);
void pdt10_alpha(flagged_codes& c, uint8_t a);
void pdt10_alpha_copy(flagged_codes& c, uint32_t n, uint32_t back);
// PDT09, "9" and "8" codes (flag 1 copy, 0 literal): a literal byte, or a copy of n (2..17) bytes from offset-table entry `entry`.
void pdt8_byte(flagged_codes& c, uint8_t b);
void pdt8_copy(flagged_codes& c, uint32_t n, uint32_t entry);

// PDT10: the header with its size field set to the whole file (size_delta added), then colour data, then the
// mask data at the offset the header names (mask_at_end: the offset is the file's size instead).
struct pdt10_fields {
    uint32_t width = 0, height = 0, x = 0, y = 0;
    bytes colour;
    bytes mask;             // empty: no mask
    int32_t size_delta = 0;
    bool mask_at_end = false;
};
bytes pdt10_file(const pdt10_fields& s);

// The 8-bit kinds: "PDT09" (nine = false) or "9", with a palette of 256 u32 and 16 offsets.
struct pdt8_fields {
    bool nine = false;
    uint32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t zero_field = 0;  // PDT09's u32 at 28
    std::vector<uint32_t> palette = std::vector<uint32_t>(256);
    std::vector<uint16_t> offsets = std::vector<uint16_t>(16, 1);
    bytes data;
};
bytes pdt8_file(const pdt8_fields& s);

// A 16-entry palette word from 4-bit channels.
inline uint16_t pdt_word(uint32_t red, uint32_t green, uint32_t blue) {
    return (uint16_t)(green << 8 | red << 4 | blue);
}

// The 4-bit kinds. Corners in the units each header takes (x in 8-pixel columns).
struct pdt4_fields {
    char kind = '8';   // '8', '5', '4' (escapes first) or 'P' ("4" with the palette first)
    uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::vector<uint16_t> palette = std::vector<uint16_t>(16);
    std::vector<uint16_t> offsets = std::vector<uint16_t>(16, 1);  // '8' only
    uint8_t escape[2] = {0xFE, 0xFF};                                 // '4' and 'P'
    bytes data;
};
bytes pdt4_file(const pdt4_fields& s);

// The "8" byte of two pixels: the left pixel's bits 3..0 at bits 1, 3, 5, 7 and the right's at 0, 2, 4, 6.
uint8_t pdt8_interleave(uint8_t left, uint8_t right);

// "5" bit codes, bit 0 of each byte first.
class pdt5_codes {
public:
    void index(uint32_t i);       // 0, i zero bits, 1: entry i of the predicted context's table
    void predicted();             // 1, 0
    void pairs(uint32_t count);   // 1, 1, 0, count: count + 1 copies of the two pixels before
    void fill(uint32_t count);    // 1, 1, 1, count: count + 2 pixels of the last one
    void raw_bits(const std::vector<unsigned>& bits);
    bytes finish() const { return w_.finish(); }

private:
    void count(uint32_t n);
    bit_writer w_ = writer_for_lsb_bitstream();
};

// Codes for pixels (width x height, top row first, values 0..15) with predictions and move-to-front indices
// only: the reference for a round trip through the decoder.
bytes pdt5_encode(const bytes& pixels, uint32_t width, uint32_t height);
