// The PBX archive writer.
#include "pbx_writer.h"

#include <cstring>

bytes pbx_archive(const archive_members& members) {
    const uint32_t data_start = 16 + 16 * (uint32_t)members.size();
    bytes out;
    put_str(out, "PBX head    ");  // 12 bytes nobody reads
    put_u32le(out, data_start);
    // Each record holds the member's end offset, so a member begins where the previous record's
    // end points, and the first begins at data_start (the 16-byte head plus 16 per record).
    uint32_t end = data_start;
    for (const archive_member& m : members) {
        char name[12] = {};
        memcpy(name, m.name.data(), m.name.size() < 12 ? m.name.size() : 12);
        out.insert(out.end(), name, name + 12);
        end += (uint32_t)m.data.size();
        put_u32le(out, end);
    }
    for (const archive_member& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}
