// EDP test files, written from the format's table.
#include "edp_writer.h"

namespace {

void put_u16(bytes& b, uint32_t v) { b.insert(b.end(), {(uint8_t)v, (uint8_t)(v >> 8)}); }
void put_u32(bytes& b, uint32_t v) {
    put_u16(b, v & 0xFFFF);
    put_u16(b, v >> 16);
}

bytes pack_bits(const std::vector<int>& bits) {
    bytes b((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); i++)
        if (bits[i]) b[i / 8] |= (uint8_t)(0x80 >> (i % 8));
    return b;
}

}  // namespace

edp_codes& edp_codes::literal(const bytes& px) {
    flags.push_back(0);
    literals.insert(literals.end(), px.begin(), px.end());
    return *this;
}

edp_codes& edp_codes::copy(uint32_t offset_index, uint32_t n) {
    flags.push_back(1);
    codes.push_back((uint8_t)(offset_index << 4 | (n - 3)));
    return *this;
}

bytes make_edp(const edp_fields& f, const edp_codes& c) {
    bytes b = {'E', 'D', 'P', 0, 1, 2, 3, 4};
    put_u32(b, 64);
    put_u32(b, f.width);
    put_u32(b, f.height);
    put_u16(b, f.x);
    put_u16(b, f.y);
    put_u16(b, f.bits);
    put_u16(b, 0);
    put_u32(b, f.mask.empty() ? 1 : 2);
    b.resize(40, 0x55);
    const uint32_t data_at = f.bits == 8 ? 1088 : 64;
    put_u32(b, data_at);
    put_u32(b, 0);  // mask offset, set below
    const bytes flag_bytes = pack_bits(c.flags);
    // Flag and code counts must not be 0: an unused byte stands in.
    const bytes codes = c.codes.empty() ? bytes{0} : c.codes;
    put_u32(b, (uint32_t)flag_bytes.size());
    put_u32(b, (uint32_t)codes.size());
    b.resize(64, 0x66);
    if (f.bits == 8)
        for (size_t i = 0; i < 256; i++) put_u32(b, i < f.palette.size() ? f.palette[i] & 0xFFFFFF : 0);
    b.insert(b.end(), flag_bytes.begin(), flag_bytes.end());
    b.insert(b.end(), codes.begin(), codes.end());
    b.insert(b.end(), c.literals.begin(), c.literals.end());
    if (!f.mask.empty()) {
        set_u32(b, 44, (uint32_t)b.size());
        const bytes m = pack_bits(f.mask);
        b.insert(b.end(), m.begin(), m.end());
    }
    // The literals must not be empty: D + F + C lies below the file size.
    if (b.size() <= data_at + flag_bytes.size() + codes.size()) b.push_back(0);
    return b;
}
