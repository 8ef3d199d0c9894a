// SPD pictures and Peach archives for tests, written from the formats' tables.
#include "spd_writer.h"

#include "lzss_writer.h"

namespace {

// Both helpers write little-endian.
void put_u16(bytes& b, uint32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void put_u32(bytes& b, uint32_t v) {
    put_u16(b, v & 0xFFFF);
    put_u16(b, v >> 16);
}

}  // namespace

bytes spd_runs_data(uint32_t first_kind, const std::vector<uint32_t>& runs, const std::vector<uint16_t>& words,
                    uint32_t pixels_at) {
    bytes d;
    put_u32(d, first_kind);
    // The default offset covers the two u32 fields plus one u32 per run, so three runs put the
    // words at 20. An override of 0 cannot be stored.
    put_u32(d, pixels_at ? pixels_at : 8 + 4 * (uint32_t)runs.size());
    for (uint32_t r : runs) put_u32(d, r);
    for (uint16_t w : words) put_u16(d, w);
    return d;
}

bytes make_spd(uint32_t type, uint16_t width, uint16_t height, const bytes& unpacked, uint32_t unpacked_size) {
    bytes f;
    put_u32(f, type);
    put_u16(f, width);
    put_u16(f, height);
    put_u32(f, unpacked_size ? unpacked_size : (uint32_t)unpacked.size());
    lzss_writer_params p;
    p.mode = LZSS_DISTANCE_WORD;
    p.start = 0;
    p.written_only = true;
    // LZSS with the distance-word mode, the ring starting at position 0 and references only to
    // bytes already written.
    const bytes packed = lzss_pack(unpacked, p);
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}

bytes make_spd_rows(uint16_t width, uint16_t height, const std::vector<uint16_t>& words_bottom_first) {
    bytes d;
    for (uint16_t w : words_bottom_first) put_u16(d, w);
    return make_spd(0x010001FF, width, height, d);
}

bytes make_peach(const std::vector<bytes>& members) {
    const uint32_t k = 0x6E19C2A4;
    const uint32_t n = (uint32_t)members.size();
    bytes f;
    // The table has n + 1 entries, the last being the end of the data, so the first member starts
    // right after the table at 4 * (n + 1).
    uint32_t offset = 4 * (n + 1);
    for (uint32_t j = 0; j <= n; j++) {
        // Entry j is stored as the offset minus (j + 1) * k, modulo 2^32. One 10-byte member gives
        // 8 - k and 18 - 2k.
        put_u32(f, offset - (j + 1) * k);
        if (j < n) offset += (uint32_t)members[j].size();
    }
    for (const bytes& m : members) f.insert(f.end(), m.begin(), m.end());
    return f;
}
