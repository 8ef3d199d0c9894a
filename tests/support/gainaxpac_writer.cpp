// The PAC archive writer and its packer.
#include "gainaxpac_writer.h"

#include <stdexcept>

#include "lzss_writer.h"

// Built once on first use and shared. It holds 256 runs of 13 copies of each byte value, one
// ascending and one descending sweep of all values, then 128 zeros, 110 spaces and 18 zeros,
// giving 3328 + 256 + 256 + 256 = 4096 bytes.
const bytes& gainaxpac_ring() {
    static const bytes ring = [] {
        bytes r;
        for (int v = 0; v < 256; v++) r.insert(r.end(), 13, (uint8_t)v);
        for (int v = 0; v < 256; v++) r.push_back((uint8_t)v);
        for (int v = 255; v >= 0; v--) r.push_back((uint8_t)v);
        r.insert(r.end(), 128, 0x00);
        r.insert(r.end(), 110, 0x20);
        r.insert(r.end(), 18, 0x00);
        return r;
    }();
    return ring;
}

// No check ties unpacked_size to the code, so a test can write a head that disagrees with its
// data.
bytes gainaxpac_packed(const bytes& code, uint32_t unpacked_size) {
    bytes out;
    put_u32le(out, (uint32_t)code.size());
    put_u32le(out, unpacked_size);
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

bytes gainaxpac_pack(const bytes& data) {
    lzss_writer_params p;
    // Only the ring changes from the default parameters, which lets the packer refer into the
    // prefilled bytes.
    p.ring = gainaxpac_ring().data();
    return gainaxpac_packed(lzss_pack(data, p), (uint32_t)data.size());
}

uint32_t gainaxpac_member_offset(const std::vector<bytes>& members, size_t i) {
    // Members follow a 64-byte head and one 4-byte slot per member. With members of sizes 10, 20
    // and 20, member 2 starts at 64 + 12 + 30 = 106.
    uint32_t at = 64 + 4 * (uint32_t)members.size();
    for (size_t k = 0; k < i; k++) at += (uint32_t)members[k].size();
    return at;
}

bytes gainaxpac_archive(const std::vector<bytes>& members) {
    // The size test comes first, so the last two members are read only when there are at least
    // two.
    if (members.size() < 2 || members[members.size() - 1].size() != members[members.size() - 2].size())
        throw std::invalid_argument("the last two members must be of equal size");
    const uint8_t magic[16] = {0x83, 0x47, 0x83, 0x94, 0x83, 0x40, 0x96, 0x83,
                               0x90, 0x9D, 0x83, 0x66, 0x81, 0x5B, 0x83, 0x5E};
    bytes out(magic, magic + 16);
    // After the 16 magic bytes come 256, the count, the summed sizes and 36 zeros, filling the
    // head to 64 bytes.
    put_u32le(out, 256);
    put_u32le(out, (uint32_t)members.size());
    uint32_t data_size = 0;
    for (const bytes& m : members) data_size += (uint32_t)m.size();
    put_u32le(out, data_size);
    out.insert(out.end(), 36, 0);
    // Only the first count - 1 members get an offset.
    for (size_t i = 0; i + 1 < members.size(); i++) put_u32le(out, gainaxpac_member_offset(members, i));
    put_u32le(out, 0xFFFFFFFF);  // the unused slot
    for (const bytes& m : members) out.insert(out.end(), m.begin(), m.end());
    return out;
}
