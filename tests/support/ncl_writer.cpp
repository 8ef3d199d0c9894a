// The NCL archive writer.
#include "ncl_writer.h"

#include "deflate_writer.h"

bytes ncl_raw_block(uint8_t method_byte, const bytes& payload) {
    // Every byte, the method byte included, is stored plus 10 and wraps at 256.
    bytes out{(uint8_t)(method_byte + 10)};
    for (uint8_t b : payload) out.push_back((uint8_t)(b + 10));
    return out;
}

bytes ncl_block(ncl_method method, const bytes& data) {
    switch (method) {
    case ncl_method::zlib: return ncl_raw_block(2, zlib_pack(data));
    case ncl_method::bzip2: return ncl_raw_block(3, bzip2_pack(data));
    // A stored block falls through to method byte 0 with the data unpacked.
    case ncl_method::stored: break;
    }
    return ncl_raw_block(0, data);
}

// The entry is a u32 block size (the block only), the u32 unpacked size, a u16 name length, the
// name without a terminator, a constant u32, a u16 extra length, the extra bytes and then the
// block.
bytes ncl_entry(const ncl_record& r) {
    bytes out;
    put_u32le(out, (uint32_t)r.block.size());
    put_u32le(out, r.unpacked_size);
    put_u16le(out, (uint32_t)r.name.size());
    put_str(out, r.name);
    put_u32le(out, 0x12345678);
    put_u16le(out, (uint32_t)r.extra.size());
    out.insert(out.end(), r.extra.begin(), r.extra.end());
    out.insert(out.end(), r.block.begin(), r.block.end());
    return out;
}

bytes ncl_archive(const std::vector<ncl_record>& records, bool closed) {
    bytes out;
    for (const ncl_record& r : records) {
        const bytes e = ncl_entry(r);
        out.insert(out.end(), e.begin(), e.end());
    }
    // The closing u32 0 sits where the next entry's block size would be read.
    if (closed) put_u32le(out, 0);
    return out;
}
