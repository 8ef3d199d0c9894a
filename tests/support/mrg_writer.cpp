// The MRG archive writer and its scrambler.
#include "mrg_writer.h"

#include "lzss_writer.h"

// The member is kept as is: its stored bytes are its data, and its unpacked size is the same
// length.
mrg_record mrg_stored(const std::string& name, const bytes& data) { return {name, data, (uint32_t)data.size(), false}; }

mrg_record mrg_packed(const std::string& name, const bytes& data) {
    lzss_writer_params p;
    p.mode = LZSS_POSITION_LENGTH_HIGH;
    // The unpacked size is the length before packing, while stored holds the LZSS output.
    return {name, lzss_pack(data, p), (uint32_t)data.size(), true};
}

bytes mrg_scramble(const bytes& plain, uint32_t a, uint32_t b, uint32_t data_start) {
    static const uint8_t t1[12] = {0x5a, 0x21, 0x7e, 0x09, 0xc4, 0x13, 0x88, 0x2f, 0xd0, 0x46, 0xb1, 0x9c};
    static const uint8_t t2[12] = {0xe2, 0x6b, 0x04, 0xf7, 0x39, 0xa8, 0x51, 0xcd, 0x1e, 0x72, 0x95, 0x3a};
    // Both indexes are taken mod 12, so any a and b pick a table entry. The sum wraps at 256.
    uint8_t key = (uint8_t)(t1[a % 12] + t2[b % 12]);
    // Only the low byte of data_start - 16 counts. With one record, data_start is 16 + 64 = 80, so
    // the step starts at 64.
    uint8_t step = (uint8_t)(data_start - 16);
    bytes out;
    for (uint8_t p : plain) {
        const uint8_t x = (uint8_t)(p ^ key);
        // The byte is rotated right by one: bit 0 moves to bit 7.
        out.push_back((uint8_t)(x >> 1 | x << 7));
        key = (uint8_t)(key + step);
        // The step falls by one after each byte and wraps at 256. The key therefore grows by a
        // shrinking amount.
        step = (uint8_t)(step - 1);
    }
    return out;
}

uint32_t mrg_member_offset(const std::vector<mrg_record>& records, size_t i) {
    // The data follows a 16-byte header and one 32-byte record per member plus the closing record.
    // For records of 10 and 20 bytes, member 0 starts at 16 + 96 = 112 and member 1 at 122.
    uint32_t at = 16 + 32 * ((uint32_t)records.size() + 1);
    for (size_t k = 0; k < i; k++) at += (uint32_t)records[k].stored.size();
    return at;
}

bytes mrg_directory(const std::vector<mrg_record>& records, uint32_t data_start) {
    bytes out;
    uint32_t at = data_start;
    for (const mrg_record& r : records) {
        bytes name(r.name.begin(), r.name.end());
        // The name field is 14 bytes, zero-padded. Longer names are cut by the resize.
        name.resize(14, 0);
        out.insert(out.end(), name.begin(), name.end());
        put_u32le(out, r.unpacked_size);
        put_u16le(out, r.packed ? 1 : 0);
        // Each record has 14 + 4 + 2 + 4 + 4 + 4 = 32 bytes; this constant fills the field between
        // the packed flag and the stored size.
        put_u32le(out, 0x11111111);
        put_u32le(out, (uint32_t)r.stored.size());
        put_u32le(out, at);
        at += (uint32_t)r.stored.size();
    }
    // The closing record is 28 zero bytes and then the offset where the last member ends, which is
    // the archive size.
    out.insert(out.end(), 28, 0);
    put_u32le(out, at);
    return out;
}

bytes mrg_archive(const std::vector<mrg_record>& records, uint32_t a, uint32_t b) {
    const uint32_t data_start = mrg_member_offset(records, 0);
    bytes out;
    // The 16-byte header is the signature, a, b, data_start and the record count. Only the
    // directory after it is scrambled; the members are written plain.
    put_str(out, std::string("MRG\0", 4));
    put_u16le(out, a);
    put_u16le(out, b);
    put_u32le(out, data_start);
    put_u32le(out, (uint32_t)records.size());
    const bytes directory = mrg_scramble(mrg_directory(records, data_start), a, b, data_start);
    out.insert(out.end(), directory.begin(), directory.end());
    for (const mrg_record& r : records) out.insert(out.end(), r.stored.begin(), r.stored.end());
    return out;
}
