// AltairDATs test files, written from the format's table.
#include "altairdats_writer.h"

void altair_bits::bit(unsigned b) {
    // A new bit byte is reserved at the current end of data, so bytes pushed later by byte() land
    // after it, while its bits fill from bit 7 down.
    if (bits_free == 0) {
        bit_byte = data.size();
        data.push_back(0);
        bits_free = 8;
    }
    bits_free--;
    if (b) data[bit_byte] |= (uint8_t)(1u << bits_free);
}

void altair_bits::bits(int n, uint32_t v) {
    for (int i = n - 1; i >= 0; i--) bit((v >> i) & 1);
}

void altair_bits::byte(uint8_t b) { data.push_back(b); }

void altair_bits::gamma(uint32_t v) {
    if (v == 1) {
        bit(0);
        return;
    }
    // n is the index of v's highest set bit: n ones, a zero, then v's n lower bits. For example v
    // 5 gives n 2 and the bits 1 1 0 0 1.
    int n = 0;
    while ((v >> (n + 1)) != 0) n++;
    for (int i = 0; i < n; i++) bit(1);
    bit(0);
    bits(n, v - (1u << n));
}

namespace {

void put_u16(bytes& b, uint32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void put_u32(bytes& b, uint32_t v) {
    put_u16(b, v & 0xFFFF);
    put_u16(b, v >> 16);
}

}  // namespace

bytes make_altairdats(const altairdats_fields& f, const bytes& coded) {
    bytes palette;
    if (f.palette) {
        put_u16(palette, (uint32_t)f.colours.size());
        put_u16(palette, 0x5555);
        for (uint16_t c : f.colours) put_u16(palette, c);
        // An odd count is padded with 0xFFFF, so the block's 4 + 2 * count bytes stay a multiple
        // of 4.
        if (f.colours.size() % 2) put_u16(palette, 0xFFFF);
    }
    bytes b;
    put_u16(b, 0xA183);
    put_u32(b, 0x11111111);
    put_u16(b, 0x2222);
    // The header is 32 bytes, so this u32 at 8 is the whole file's size and the next, at 12, the
    // coded size. The type is at 16 and the flag at 17.
    put_u32(b, (uint32_t)(32 + palette.size() + coded.size()));
    put_u32(b, (uint32_t)coded.size());
    b.push_back(f.type);
    b.push_back(f.palette ? 1 : 0);
    put_u32(b, 0x33333333);
    put_u16(b, 0x4444);
    put_u16(b, f.x);
    put_u16(b, f.y);
    put_u16(b, f.width);
    put_u16(b, f.height);
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), coded.begin(), coded.end());
    return b;
}

bytes make_altair_dat(const std::vector<bytes>& members, uint16_t spare) {
    const uint32_t n = (uint32_t)members.size();
    bytes table, data;
    for (const bytes& m : members) {
        // Each 12-byte entry is the member's offset within the data area and its size twice. For
        // example members of 5 and 3 bytes give (0,5,5) and (5,3,3).
        put_u32(table, (uint32_t)data.size());
        put_u32(table, (uint32_t)m.size());
        put_u32(table, (uint32_t)m.size());
        data.insert(data.end(), m.begin(), m.end());
    }
    bytes b;
    // A 16-byte head: u16 0, the count, spare at 6, then the table and data sizes.
    put_u16(b, 0);
    put_u32(b, n);
    put_u16(b, spare);
    put_u32(b, (uint32_t)table.size());
    put_u32(b, (uint32_t)data.size());
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
