// G, XMG and YCG test files.
#include "g_writer.h"

#include <cstring>

namespace {

// Run codes indexed by a run of 0..63 blocks; longer runs put a G_RUN_LONG code first.
const char* const G_RUN[64] = {
    "00110011100101", "1", "000", "011", "0100", "00101", "01010", "001001", "001110", "010111", "0011000",
    "0011010", "0101100", "00100000", "00100011", "00110110", "00111100", "00111111", "001000010", "001000100",
    "001100100", "001101110", "001111010", "001111100", "001111101", "010110111", "0010001010", "0011001011",
    "0011001101", "0011001010", "0011011111", "0011110111", "0101101000", "0101101011", "0101101001",
    "0101101100", "00100001101", "00100001110", "00100010110", "00110011001", "00110011101", "00111101100",
    "01011010100", "00110111100", "00110111101", "01011010101", "01011011011", "001000011110", "001000011001",
    "001000101110", "001100111101", "001000101111", "001100110000", "001000011000", "001100110001",
    "001100111110", "001111011011", "001000011111", "001100111100", "001100111111", "001100111000",
    "001111011010", "010110110101", "010110110100",
};
const char* const G_RUN_LONG[5] = {"00110011100100", "00110011100111", "001100111001101", "0011001110011000",
                                   "0011001110011001"};  // 64, 128, 192, 256, 320
// Escape codes indexed by a pixel's position in its move-to-front table; 15 entries cover
// positions 0..14.
const char* const G_ESCAPE[15] = {"1", "01", "0000", "0010", "00010", "00110", "000110", "001110",
                                  "0001110", "0011110", "00011110", "00011111", "00111111", "001111100",
                                  "001111101"};
// A copy source: its code, how many lines back it reads (0 the current line, 1 the one above, 2
// the one before that) and its column offset in blocks.
struct g_source {
    const char* bits;
    int line, dx;
};
const g_source G_SOURCE[27] = {
    {"11", 1, 0},       {"011", 1, 1},       {"101", 0, -1},     {"0001", 1, -1},   {"00000", 0, -4},
    {"00111", 0, -2},   {"00101", 1, 2},     {"00110", 1, -2},   {"01000", 1, 4},   {"10011", 2, 0},
    {"01011", 2, 1},    {"10001", 2, -1},    {"001001", 0, -8},  {"001000", 1, -4}, {"000011", 1, 8},
    {"010101", 2, -2},  {"010011", 2, 2},    {"010100", 2, -4},  {"100001", 2, 4},  {"100000", 2, 8},
    {"0100100", 1, -8}, {"100101", 0, -16},  {"0000101", 2, -8}, {"0000100", 1, 16}, {"0100101", 2, 16},
    {"1001000", 1, -16}, {"1001001", 2, -16},
};

// The four 4-bit pixels of a block word, at the bit positions g_stream::block takes them from.
unsigned tl(uint16_t b) { return b >> 4 & 15; }
unsigned tr(uint16_t b) { return b & 15; }
unsigned bl(uint16_t b) { return b >> 12 & 15; }
unsigned br(uint16_t b) { return b >> 8 & 15; }

}  // namespace

bytes g_file(const g_fields& f, const bytes& stream) {
    bytes out;
    // The default count is (width / 8) x height: width 8, height 2 gives 2.
    put_u16le(out, f.blocks >= 0 ? (uint32_t)f.blocks : f.width / 8 * f.height);
    put_u16le(out, f.magic);
    put_u16le(out, f.x);
    put_u16le(out, f.y);
    put_u16le(out, f.width);
    put_u16le(out, f.height);
    // 12 bytes of fields, the 48 stored bytes and the zero u32 make the 64-byte header.
    out.insert(out.end(), f.stored, f.stored + 48);
    put_u32le(out, 0);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

g_stream::g_stream(uint32_t width) : blocks_(width / 2) {
    // Each of the three lines holds blocks_ + 1 words, all zero at first, so the first line
    // predicts from zeros.
    for (auto& l : lines_) l.assign(blocks_ + 1, 0);
    for (unsigned t = 0; t < 16; t++)
        for (unsigned k = 0; k < 16; k++) tables_[t][k] = (uint8_t)((t + k + 1) % 16);
}

void g_stream::start_line() {
    if (j_ != 0 || line_ != 0) line_++;
    j_ = 0;
}

void g_stream::pixel(unsigned predicted, unsigned value) {
    if (predicted == value) {
        // A 0 bit means the prediction was right.
        bits_.put_bit(0);
        return;
    }
    bits_.put_bit(1);
    uint8_t* t = tables_[predicted];
    unsigned k = 0;
    while (t[k] != value) k++;
    put_code(bits_, G_ESCAPE[k]);
    // Move-to-front: entries 0..k-1 shift down one and the value takes position 0.
    memmove(t + 1, t, k);
    t[0] = (uint8_t)value;
}

void g_stream::block(uint16_t v) {
    std::vector<uint16_t>& cur = lines_[line_ % 3];
    // (line_ + 2) % 3 is the previous line's buffer.
    const std::vector<uint16_t>& above = lines_[(line_ + 2) % 3];
    // a is the block above, b the one above-left and c the one to the left; at the line's start b
    // and c read 0.
    const uint16_t a = above[j_], b = j_ ? above[j_ - 1] : 0, c = j_ ? cur[j_ - 1] : 0;
    // The leading 1 marks a block; copy writes a 0 instead.
    bits_.put_bit(1);
    const unsigned ntl = tl(v), ntr = tr(v), nbl = bl(v), nbr = br(v);
    // From the second pixel on, predictions also use this block's pixels already coded (ntl, ntr,
    // nbl), so the order TL, TR, BL, BR matters.
    pixel(tl(a) == bl(a) || (tl(a) == tl(b) && tl(a) == tl(c)) ? tl(a) : tr(c) == tl(c) ? tr(c) : br(b), ntl);
    pixel(tr(a) == br(a) || (tr(a) == tr(b) && tr(a) == tr(c)) ? tr(a) : tl(c) == ntl ? tl(c) : bl(a), ntr);
    pixel(bl(a) == ntl || (bl(a) == bl(b) && bl(a) == bl(c)) ? bl(a) : br(c) == bl(c) ? br(c) : tr(c), nbl);
    pixel(br(a) == ntr || (br(a) == br(b) && br(a) == br(c)) ? br(a) : bl(c) == nbl ? bl(c) : ntl, nbr);
    cur[j_++] = v;
}

void g_stream::copy(uint32_t n, int source) {
    bits_.put_bit(0);
    if (n < 64) {
        put_code(bits_, G_RUN[n]);
    } else {
        // Runs of 64 and more take a long code for the whole multiples of 64 (at most 5) and a
        // G_RUN code for the rest: 200 gives G_RUN_LONG[2] (192) and G_RUN[8]. The rest must stay
        // below 64, hence at most 383.
        const uint32_t big = n / 64 > 5 ? 5 : n / 64;
        put_code(bits_, G_RUN_LONG[big - 1]);
        put_code(bits_, G_RUN[n - 64 * big]);
    }
    const g_source& s = G_SOURCE[source];
    put_code(bits_, s.bits);
    std::vector<uint16_t>& cur = lines_[line_ % 3];
    const std::vector<uint16_t>& from = lines_[(line_ + 3 - s.line) % 3];
    // The run stops at the end of the line even if n is larger, and j_ moves with it so later
    // blocks follow the run.
    for (uint32_t k = 0; k < n && j_ < blocks_; k++, j_++) {
        const int64_t at = (int64_t)j_ + s.dx;
        // Columns outside the line read 0.
        cur[j_] = at >= 0 && at < (int64_t)blocks_ ? from[at] : 0;
    }
}

bytes g_encode(const bytes& pixels, uint32_t width, uint32_t height) {
    g_stream s(width);
    const uint32_t blocks = width / 2;
    // Starts as zeros, matching g_stream's zeroed lines for the first line.
    std::vector<uint16_t> above(blocks, 0);
    for (uint32_t i = 0; i < height / 2; i++) {
        s.start_line();
        std::vector<uint16_t> line(blocks);
        for (uint32_t j = 0; j < blocks; j++) {
            // Each block covers 2 x 2 pixels: block line i takes pixel rows 2i and 2i + 1, block j
            // columns 2j and 2j + 1; an odd last row or column is left out.
            const uint8_t* top = &pixels[(size_t)2 * i * width + 2 * j];
            const uint8_t* bottom = top + width;
            line[j] = (uint16_t)(bottom[0] << 12 | bottom[1] << 8 | top[0] << 4 | top[1]);
        }
        uint32_t j = 0;
        while (j < blocks) {
            uint32_t n = 0;
            while (j + n < blocks && n < 383 && line[j + n] == above[j + n]) n++;
            // Runs need at least 2 blocks; a single match is coded as a block.
            if (n >= 2) {
                s.copy(n, 0);
                j += n;
            } else {
                s.block(line[j++]);
            }
        }
        above = line;
    }
    return s.finish();
}

bytes xmg_file(const xmg_fields& f, const bytes& codes) {
    // 780 bytes: 8 bytes of position and size, 4 zero bytes, then 256 palette entries of 3 bytes.
    bytes h(780, 0);
    auto u16 = [&](int at, uint32_t v) {
        h[at] = (uint8_t)v;
        h[at + 1] = (uint8_t)(v >> 8);
    };
    u16(0, f.x);
    u16(2, f.y);
    u16(4, f.width);
    u16(6, f.height);
    for (size_t j = 0; j < f.palette.size() && j < 256; j++) {
        const uint32_t c = f.palette[j];
        h[12 + 3 * j] = (uint8_t)c;              // blue
        h[13 + 3 * j] = (uint8_t)(c >> 16);      // red
        h[14 + 3 * j] = (uint8_t)(c >> 8);       // green
    }
    // Every header byte, zeros included, is XORed with the key and then raised by i x step modulo
    // 256: byte 1 holding 0 becomes 0xF3 + 7 = 0xFA.
    for (uint32_t i = 0; i < 780; i++) h[i] = (uint8_t)((h[i] ^ XMG_TEST_KEY) + i * XMG_TEST_STEP);
    h.insert(h.end(), codes.begin(), codes.end());
    return h;
}

bytes xmg_encode(const bytes& pixels, uint32_t width) {
    bytes out, literal;
    auto flush = [&] {
        size_t at = 0;
        while (at < literal.size()) {
            // Literal runs are cut into pieces of at most 319 bytes; a piece under 64 takes one
            // count byte, a longer one a 0 and the count less 64 (0..255).
            const size_t m = literal.size() - at < 319 ? literal.size() - at : 319;
            if (m < 64) {
                out.push_back((uint8_t)m);
            } else {
                out.push_back(0);
                out.push_back((uint8_t)(m - 64));
            }
            out.insert(out.end(), literal.begin() + (long)at, literal.begin() + (long)(at + m));
            at += m;
        }
        literal.clear();
    };
    size_t p = 0;
    while (p < pixels.size()) {
        size_t r = 0;
        while (p > 0 && p + r < pixels.size() && r < 319 && pixels[p + r] == pixels[p - 1]) r++;
        size_t c = 0;
        // c counts pixels equal to the one a row up; copies code distance width - 1 in 12 bits, so
        // rows wider than 4096 get none.
        if (width <= 4096 && p >= width)
            while (p + c < pixels.size() && c < 265 && pixels[p + c] == pixels[p + c - width]) c++;
        // A repeat wins ties with a copy.
        if (r >= 2 && r >= c) {
            flush();
            if (r <= 64) {
                // Runs of 2..64 fit in one byte 0x41..0x7F; 0x40 alone marks the long form for
                // 65..319.
                out.push_back((uint8_t)(0x40 | (r - 1)));
            } else {
                out.push_back(0x40);  // the next byte + 65 pixels
                out.push_back((uint8_t)(r - 65));
            }
            p += r;
        } else if (c >= 3) {
            flush();
            const uint32_t d = width - 1;
            if (c <= 9) {
                // c - 2 (1..7) goes in bits 4-6 and the distance's top 4 bits in bits 0-3; a 0 in
                // bits 4-6 marks the long form, with c - 10 (0..255) in a third byte.
                out.push_back((uint8_t)(0x80 | (c - 2) << 4 | d >> 8));
                out.push_back((uint8_t)d);
            } else {
                out.push_back((uint8_t)(0x80 | d >> 8));
                out.push_back((uint8_t)d);
                out.push_back((uint8_t)(c - 10));
            }
            p += c;
        } else {
            // Pixels no code covers gather as literals until the next repeat or copy flushes them.
            literal.push_back(pixels[p++]);
        }
    }
    flush();
    return out;
}

bytes ycg_file(const ycg_fields& f, const bytes& codes) {
    bytes out;
    // A 59-byte header: the zero byte, five u16 fields and the 48 level bytes.
    put_u8(out, f.zero);
    put_u16le(out, f.magic);
    put_u16le(out, f.x);
    put_u16le(out, f.y);
    put_u16le(out, f.width);
    put_u16le(out, f.height);
    out.insert(out.end(), f.levels, f.levels + 48);
    out.insert(out.end(), codes.begin(), codes.end());
    return out;
}

bytes ycg_encode(const bytes& pixels, uint32_t width) {
    bytes out;
    size_t p = 0;
    while (p < pixels.size()) {
        size_t c = 0;
        if (p >= width)
            while (p + c < pixels.size() && c < 320 && pixels[p + c] == pixels[p + c - width]) c++;
        // Copies from one row up: 2..64 take one byte 96 + c - 1 (97..127), with runs over 32 cut
        // to 32; 65..320 take the byte 96 and then c - 65.
        if (c >= 2 && c < 65) {
            if (c > 32) c = 32;
            out.push_back((uint8_t)(3 * 32 + c - 1));
            p += c;
        } else if (c >= 65) {
            out.push_back(3 * 32);
            out.push_back((uint8_t)(c - 65));
            p += c;
        } else {
            // Literals keep the low 4 bits, so they stay below 96 and never look like copy bytes.
            out.push_back(pixels[p++] & 15);
        }
    }
    return out;
}
