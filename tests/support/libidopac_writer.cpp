// The PAC LZSS archive writer.
#include "libidopac_writer.h"

#include "lzss_writer.h"

libidopac_record libidopac_member(const std::string& name, const bytes& data) {
    // Packs with the default lzss_pack parameters and keeps the unpacked size for the record.
    return {name, lzss_pack(data), (uint32_t)data.size()};
}

uint32_t libidopac_member_offset(const std::vector<libidopac_record>& records, size_t i) {
    // Each record is 32 bytes (a 20-byte name and three u32 fields) after the 4-byte count, and
    // the offsets are absolute.
    uint32_t at = 4 + 32 * (uint32_t)records.size();
    for (size_t k = 0; k < i; k++) at += (uint32_t)records[k].packed.size();
    return at;
}

bytes libidopac_archive(const std::vector<libidopac_record>& records) {
    bytes out;
    put_u32le(out, (uint32_t)records.size());
    for (size_t i = 0; i < records.size(); i++) {
        const libidopac_record& r = records[i];
        bytes name(r.name.begin(), r.name.end());
        // Longer names are cut to 20 bytes; a name of exactly 20 bytes keeps no terminating zero.
        name.resize(20, 0);
        out.insert(out.end(), name.begin(), name.end());
        put_u32le(out, r.unpacked_size);
        put_u32le(out, (uint32_t)r.packed.size());
        put_u32le(out, libidopac_member_offset(records, i));
    }
    for (const libidopac_record& r : records) out.insert(out.end(), r.packed.begin(), r.packed.end());
    return out;
}
