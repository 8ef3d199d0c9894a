// The LOW archive writer.
#include "low_writer.h"

#include <cstring>

bytes low_archive(const archive_members& members) {
    bytes out;
    put_u32le(out, (uint32_t)members.size());
    for (const archive_member& m : members) {
        char name[16] = {};
        // At most 15 name bytes are copied into the zeroed 16-byte field, so its last byte is
        // always zero; records hold no offsets, only sizes.
        memcpy(name, m.name.data(), m.name.size() < 15 ? m.name.size() : 15);
        out.insert(out.end(), name, name + 16);
        put_u32le(out, (uint32_t)m.data.size());
    }
    for (const archive_member& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}
