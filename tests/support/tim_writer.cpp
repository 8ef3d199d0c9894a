// TIM pictures for tests.
#include "tim_writer.h"

bytes tim_file(const tim_fields& s) {
    bytes out;
    put_u32le(out, 0x10);
    put_u32le(out, s.mode | (s.clut ? 8u : 0u));
    if (s.clut) {
        const uint32_t colours = s.tables.empty() ? 0 : (uint32_t)s.tables[0].size();
        // The table block's length is 12 bytes of length word and four 16-bit fields, plus 2 per
        // colour word; the colour count comes from the first table alone.
        put_u32le(out, 12 + 2 * colours * (uint32_t)s.tables.size());
        put_u16le(out, 0);
        put_u16le(out, 480);
        put_u16le(out, colours);
        put_u16le(out, (uint32_t)s.tables.size());
        for (const auto& t : s.tables)
            for (uint16_t w : t) put_u16le(out, w);
    }
    // By default the length is the 12-byte head plus the row bytes.
    put_u32le(out, s.image_block_length >= 0 ? (uint32_t)s.image_block_length : 12 + (uint32_t)s.rows.size());
    put_u16le(out, 320);
    put_u16le(out, 0);
    put_u16le(out, s.units);
    put_u16le(out, s.height);
    out.insert(out.end(), s.rows.begin(), s.rows.end());
    return out;
}

bytes tim_rows4(const bytes& indices) {
    bytes out;
    // Indices go in pairs, the first in the low nibble: 3 and 10 make 0xA3; an odd last index is
    // not written.
    for (size_t i = 0; i + 1 < indices.size(); i += 2) out.push_back((uint8_t)(indices[i] | indices[i + 1] << 4));
    return out;
}

bytes tim_rows15(const std::vector<uint16_t>& words) {
    bytes out;
    for (uint16_t w : words) put_u16le(out, w);
    return out;
}
