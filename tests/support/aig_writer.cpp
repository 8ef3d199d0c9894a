// AIG test files, written from the format's table.
#include "aig_writer.h"

namespace {

// Only the low three bytes of c are written, lowest first, so 0xRRGGBB lands as blue, green, red
// and any top byte is dropped.
void put_colour(bytes& b, uint32_t c) { b.insert(b.end(), {(uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16)}); }
void put_u16(bytes& b, uint32_t v) { b.insert(b.end(), {(uint8_t)v, (uint8_t)(v >> 8)}); }
void put_u32(bytes& b, uint32_t v) {
    put_u16(b, v & 0xFFFF);
    put_u16(b, v >> 16);
}

}  // namespace

// A count of 2..0x7F fits in the one count byte; 0, 1 and anything above 0x7F take the 00 escape
// and a u32 count. For example run(5, 0x102030) gives 05 30 20 10.
aig_codes& aig_codes::run(uint32_t n, uint32_t bgr) {
    if (n >= 2 && n <= 0x7F) {
        data.push_back((uint8_t)n);
    } else {
        data.push_back(0);
        put_u32(data, n);
    }
    put_colour(data, bgr);
    return *this;
}

aig_codes& aig_codes::singles(const std::vector<uint32_t>& bgr) {
    // For example singles({0x112233}) gives 01 01 33 22 11.
    data.insert(data.end(), {1, (uint8_t)bgr.size()});
    for (uint32_t c : bgr) put_colour(data, c);
    return *this;
}

aig_codes& aig_codes::short_list_run(uint32_t entry, uint32_t n) {
    // Bit 7 is set, n sits in bits 5-6 and entry in bits 0-4. For example entry 3, n 2 gives 0xC3.
    // Any n of 1..3 gives 0xA0 or above, clear of list_run's 0x80..0x9F.
    data.push_back((uint8_t)(0x80 | n << 5 | entry));
    return *this;
}

aig_codes& aig_codes::list_run(uint32_t entry, uint32_t n) {
    if (n == 0 || n > 63) {
        data.insert(data.end(), {0x80, (uint8_t)entry});
        put_u32(data, n);
    } else {
        // The top five bits of n join 0x80 and its low bit rides in bit 7 of the entry byte. For
        // example entry 5, n 7 gives 83 85. The escape's second byte has bit 7 clear, which sets
        // it apart from n 1.
        data.insert(data.end(), {(uint8_t)(0x80 | n >> 1), (uint8_t)((n & 1) << 7 | entry)});
    }
    return *this;
}

aig_codes& aig_codes::raw(const bytes& b) {
    data.insert(data.end(), b.begin(), b.end());
    return *this;
}

bytes make_aig(uint16_t width, uint16_t height, const bytes& codes, uint16_t bits) {
    // An 8-byte signature, then four u16 fields, the last a fixed 0x1234.
    bytes f = {'G', 'C', 'm', 'p', 'S', 'H', '0', 0};
    put_u16(f, width);
    put_u16(f, height);
    put_u16(f, bits);
    put_u16(f, 0x1234);
    f.insert(f.end(), codes.begin(), codes.end());
    return f;
}

bytes make_nsc(const std::vector<bytes>& members) {
    bytes f = {'N', 'S', 'C', 'F'};
    // The table holds members + 1 u32s after the 4-byte signature: the first member's start, then
    // each member's end. For example members of 10 and 6 bytes give 16, 26, 32.
    uint32_t offset = 4 + 4 * ((uint32_t)members.size() + 1);
    put_u32(f, offset);
    for (const bytes& m : members) put_u32(f, offset += (uint32_t)m.size());
    for (const bytes& m : members) f.insert(f.end(), m.begin(), m.end());
    return f;
}
