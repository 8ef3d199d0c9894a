// The TGL PAK archive writer.
#include "tglpak_writer.h"

#include <cstring>

bytes tglpak_archive(const archive_members& members, uint32_t trailing) {
    bytes out;
    put_str(out, "IPAC");
    put_u16le(out, (uint32_t)members.size());
    put_u16le(out, 0x1234);  // not read
    // Data begins after the 8-byte header (magic, 16-bit count, the unread word) and 24 bytes per
    // record.
    uint32_t offset = 8 + 24 * (uint32_t)members.size();
    for (const archive_member& m : members) {
        char name[16] = {};
        // At most 15 bytes go into the zeroed 16-byte field, so every stored name keeps a NUL.
        memcpy(name, m.name.data(), m.name.size() < 15 ? m.name.size() : 15);
        out.insert(out.end(), name, name + 16);
        put_u32le(out, offset);
        put_u32le(out, (uint32_t)m.data.size());
        offset += (uint32_t)m.data.size();
    }
    for (const archive_member& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
    out.insert(out.end(), trailing, 0xEE);
    return out;
}
