// The chained-record archive builders of chained_writer.h, written from the tables that open the typesdat2,
// bluebelldat and typesdat plug-ins' sources.
#include "chained_writer.h"

// Each record is a u32 data length, the constant 0x12345678, a u16 name length, the name and the
// data.
bytes typesdat2_archive(const std::vector<typesdat2_record>& records) {
    bytes a;
    for (const typesdat2_record& r : records) {
        put_u32le(a, (uint32_t)r.data.size());
        put_u32le(a, 0x12345678);
        put_u16le(a, (uint32_t)r.name.size());
        put_str(a, r.name);
        a.insert(a.end(), r.data.begin(), r.data.end());
    }
    put_u32le(a, 0);
    return a;
}

static bool scrambled(uint8_t marker) { return marker == 0x0B || marker == 0x0D; }

// The first field counts the marker byte along with the data. The second is d, or the data length
// when d is 0. Markers 0x0B and 0x0D add 10 to each byte, modulo 256.
bytes bluebell_archive(const std::vector<bluebell_record>& records) {
    bytes a;
    for (const bluebell_record& r : records) {
        const uint32_t c = (uint32_t)r.data.size() + 1;
        put_u32le(a, c);
        put_u32le(a, r.d ? r.d : c - 1);
        put_u16le(a, (uint32_t)r.extra.size());
        a.insert(a.end(), r.extra.begin(), r.extra.end());
        put_u32le(a, 0xCAFEF00D);
        put_u16le(a, 0);
        put_u8(a, r.marker);
        for (uint8_t b : r.data) put_u8(a, scrambled(r.marker) ? (uint8_t)(b + 10) : b);
    }
    put_u32le(a, 0);
    return a;
}

// A record has 10 bytes before its extra bytes and 7 after them, the last being the marker, so its
// data starts 17 + E bytes in. With E = 2 and 5 data bytes, the data is at 19 and the next record
// at 24.
uint32_t bluebell_data_offset(const std::vector<bluebell_record>& records, size_t i) {
    uint32_t at = 0;
    for (size_t k = 0; k < i; k++) at += 16 + (uint32_t)records[k].extra.size() + (uint32_t)records[k].data.size() + 1;
    return at + 17 + (uint32_t)records[i].extra.size();
}

// Each member is a u32 length, a zero u32 and the bytes.
bytes typesdat_archive(const std::vector<bytes>& members) {
    bytes a;
    for (const bytes& m : members) {
        put_u32le(a, (uint32_t)m.size());
        put_u32le(a, 0);
        a.insert(a.end(), m.begin(), m.end());
    }
    put_u32le(a, 0);
    return a;
}
