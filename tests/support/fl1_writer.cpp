// The FL1 archive writer.
#include "fl1_writer.h"

#include "lzss_writer.h"

// The head is 10 bytes: "PD", the code's length and the unpacked length; the code follows
// unchanged.
bytes fl1_head(const bytes& code, uint32_t unpacked_size) {
    bytes out;
    put_str(out, "PD");
    put_u32le(out, (uint32_t)code.size());
    put_u32le(out, unpacked_size);
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

bytes fl1_packed(const bytes& data) { return fl1_head(lzss_pack(data), (uint32_t)data.size()); }

// The 16-byte archive header comes first, so member i starts at 16 plus the stored sizes before
// it; with i equal to the record count this gives the directory's offset.
uint32_t fl1_member_offset(const std::vector<fl1_record>& records, size_t i) {
    uint32_t at = 16;
    for (size_t k = 0; k < i; k++) at += (uint32_t)records[k].stored.size();
    return at;
}

// Header: "FL1.0", 3 zero bytes, u16 count, u32 directory offset, u16 zero, 16 bytes in all.
bytes fl1_archive(const std::vector<fl1_record>& records) {
    bytes out;
    put_str(out, "FL1.0");
    out.insert(out.end(), 3, 0);
    put_u16le(out, (uint32_t)records.size());
    put_u32le(out, fl1_member_offset(records, records.size()));
    put_u16le(out, 0);
    for (const fl1_record& r : records) out.insert(out.end(), r.stored.begin(), r.stored.end());
    for (const fl1_record& r : records) {
        bytes name(r.name.begin(), r.name.end());
        // resize pads with zeros and cuts longer names to 12 bytes, so every directory entry is 16
        // bytes.
        name.resize(12, 0);
        out.insert(out.end(), name.begin(), name.end());
        put_u32le(out, (uint32_t)r.stored.size());
    }
    return out;
}
