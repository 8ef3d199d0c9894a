// The JAST DAT2 archive writer.
#include "jastdat2_writer.h"

#include <cstring>

bytes jastdat2_archive(const archive_members& members, const jastdat2_layout& layout) {
    // The directory holds at least one slot per member; a larger layout.slots leaves extra slots,
    // which the resize below zero-fills.
    const uint32_t slots = layout.slots > members.size() ? layout.slots : (uint32_t)members.size();
    // A u32 header, then 20-byte slots; with 3 slots the data starts at 4 + 60 = 64, and that
    // value is the header.
    const uint32_t data_start = 4 + 20 * slots;
    bytes out;
    put_u32le(out, data_start);
    uint32_t offset = data_start;
    for (const archive_member& m : members) {
        char name[12] = {};
        memcpy(name, m.name.data(), m.name.size() < 12 ? m.name.size() : 12);
        out.insert(out.end(), name, name + 12);
        // Each recorded offset points past the member's own gap filler, matching the second loop,
        // which writes the gap and then the data.
        offset += layout.gap;
        put_u32le(out, offset);
        put_u32le(out, (uint32_t)m.data.size());
        offset += (uint32_t)m.data.size();
    }
    out.resize(data_start, 0);
    for (const archive_member& m : members) {
        out.insert(out.end(), layout.gap, 0xEE);
        out.insert(out.end(), m.data.begin(), m.data.end());
    }
    return out;
}
