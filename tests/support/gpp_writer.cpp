// GPP test files and their encoder.
#include "gpp_writer.h"

#include <cstring>
#include <stdexcept>

namespace {

// k one bits, a zero, then k + 1 bits: v + 2^(k+1) - 2 (the offsets of copies from strips to the left).
void put_count(bit_writer& w, uint64_t value) {
    // j is the smallest j of at least 1 with value + 2 below 2^(j+1). Then j - 1 ones, a 0 and j
    // bits of value + 2 - 2^j are written. For example, 0 gives 00 and 3 gives 1001.
    int j = 1;
    while (value + 2 >= (2ull << j)) j++;
    for (int i = 1; i < j; i++) w.put_bit(1);
    w.put_bit(0);
    w.put_bits(j, (uint32_t)(value + 2 - (1ull << j)));
}

}  // namespace

bytes gpp_file(const gpp_fields& f, const bytes& stream) {
    bytes b;
    put_str(b, "Gpp ");
    put_u32le(b, 0x12345678);
    // The block length is big-endian and is followed by the block itself.
    put_u16be(b, f.block_length);
    // A block shorter than 5 bytes (which the reader refuses) keeps what fits.
    bytes block(f.block_length < 5 ? 5 : f.block_length, 0x77);
    block[0] = (uint8_t)f.layout;
    // Layout 1 puts x and y big-endian right after the layout byte. Any other layout puts them in
    // the last four bytes.
    const size_t at = f.layout == 1 ? 1 : block.size() - 4;
    block[at] = (uint8_t)(f.x >> 8);
    block[at + 1] = (uint8_t)f.x;
    block[at + 2] = (uint8_t)(f.y >> 8);
    block[at + 3] = (uint8_t)f.y;
    block.resize(f.block_length);
    b.insert(b.end(), block.begin(), block.end());
    // Sixteen RGB triples always follow, with zeros for missing colours, then width and height
    // big-endian.
    put_u16be(b, 16);
    for (size_t j = 0; j < 16; j++) {
        const uint32_t c = j < f.palette.size() ? f.palette[j] : 0;
        put_u8(b, c >> 16);
        put_u8(b, c >> 8);
        put_u8(b, c);
    }
    put_u16be(b, f.width);
    put_u16be(b, f.height);
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

std::vector<uint32_t> gpp_palette_of(const std::vector<uint32_t>& colours) {
    std::vector<uint32_t> out;
    for (uint32_t c : colours) {
        uint32_t e = 0;
        // Each channel's high nibble is copied into its low nibble: a channel of 0x8C becomes
        // 0x88.
        for (int shift : {16, 8, 0}) e |= ((c >> shift & 0xF0) | (c >> (shift + 4) & 0x0F)) << shift;
        out.push_back(e);
    }
    return out;
}

gpp_stream::gpp_stream() {
    // Table t lists the 15 values other than t, starting at t + 1. Move-to-front keeps that set,
    // so the search in literal always ends.
    for (int t = 0; t < 16; t++)
        for (int k = 0; k < 15; k++) tables_[t][k] = (uint8_t)((t + 1 + k) % 16);
}

// The four pixel positions of a strip each keep their own context, and all four restart at 0.
void gpp_stream::start_strip() { memset(context_, 0, 4); }

void gpp_stream::literal(const uint8_t pixels[4]) {
    bits_.put_bit(0);
    for (int i = 0; i < 4; i++) {
        const uint8_t v = pixels[i] & 15;
        // A pixel equal to its context costs a single 0. Otherwise it costs a 1 and its index in
        // the table named by the context, in unary. The tables are shared by all four positions.
        if (v == context_[i]) {
            bits_.put_bit(0);
            continue;
        }
        bits_.put_bit(1);
        uint8_t* table = tables_[context_[i]];
        int k = 0;
        while (table[k] != v) k++;
        for (int n = 0; n < k; n++) bits_.put_bit(1);
        bits_.put_bit(0);
        memmove(table + 1, table, (size_t)k);
        table[0] = v;
        context_[i] = v;
    }
}

// Offsets are folded: 0 and up become even numbers, negatives become odd. For example, 2 becomes 4
// and -1 becomes 1.
void gpp_stream::put_offset(int64_t offset) { put_count(bits_, offset >= 0 ? (uint64_t)(2 * offset) : (uint64_t)(-2 * offset - 1)); }

void gpp_stream::put_length(uint64_t n) {
    if (n < 2) throw std::invalid_argument("gpp copy length");
    // c is the smallest c of at least 1 with n below 2^(c+1). Then c - 1 ones, a 0 and c bits of n
    // - 2^c are written: 2 gives 00 and 5 gives 1001.
    int c = 1;
    while (n >= (2ull << c)) c++;
    for (int i = 1; i < c; i++) bits_.put_bit(1);
    bits_.put_bit(0);
    bits_.put_bits(c, (uint32_t)(n - (1ull << c)));
}

void gpp_stream::copy_left(uint32_t strips_left, int64_t offset, uint64_t n, const uint8_t last[4]) {
    bits_.put_bit(1);
    // One strip left is written 10. Farther strips are written 111, then strips_left - 2 ones and
    // a 0, so two strips gives 1110.
    if (strips_left == 1) {
        bits_.put_bit(0);
    } else {
        bits_.put_bits(2, 3);
        for (uint32_t m = 2; m < strips_left; m++) bits_.put_bit(1);
        bits_.put_bit(0);
    }
    put_offset(offset);
    put_length(n);
    // After a copy the contexts become the copy's last pixels, which the caller supplies.
    memcpy(context_, last, 4);
}

void gpp_stream::copy_same(int64_t offset, uint64_t n, const uint8_t last[4]) {
    // Offsets must be -1 or less. 1 - offset is at least 2 and uses the j scheme of put_count: -1
    // gives 00.
    if (offset > -1) throw std::invalid_argument("gpp same-strip offset");
    bits_.put_bits(3, 6);  // 1, then 1 0
    // 1 - offset = 2^j + v
    const uint64_t u = (uint64_t)(1 - offset);
    int j = 1;
    while (u >= (2ull << j)) j++;
    for (int i = 1; i < j; i++) bits_.put_bit(1);
    bits_.put_bit(0);
    bits_.put_bits(j, (uint32_t)(u - (1ull << j)));
    put_length(n);
    memcpy(context_, last, 4);
}

bytes gpp_encode(const bytes& pixels, uint32_t width, uint32_t height) {
    gpp_stream s;
    // Strips are 4 pixels wide, and only whole strips are coded. Pixels are indexed by the full
    // width.
    for (uint32_t strip = 0; strip < width / 4; strip++) {
        s.start_strip();
        auto row = [&](uint32_t y) { return &pixels[(size_t)y * width + 4 * strip]; };
        for (uint32_t y = 0; y < height;) {
            uint32_t run = 0;
            while (y > 0 && y + run < height && memcmp(row(y + run), row(y - 1), 4) == 0) run++;
            if (run >= 2) {
                s.copy_same(-1, run, row(y - 1));
                y += run;
            } else {
                s.literal(row(y));
                y++;
            }
        }
    }
    return s.finish();
}
