// Test archives with tables of member offsets.
#include "offset_table_writer.h"

namespace {

// The count in count_bytes bytes, the start of every member and the end, then the members back to back.
bytes offset_table_archive(const std::vector<bytes>& members, uint32_t count_bytes) {
    bytes b;
    uint32_t at = count_bytes + 4 * ((uint32_t)members.size() + 1);
    if (count_bytes == 2)
        put_u16le(b, (uint32_t)members.size());
    else
        put_u32le(b, (uint32_t)members.size());
    for (const bytes& m : members) {
        put_u32le(b, at);
        at += (uint32_t)m.size();
    }
    put_u32le(b, at);
    for (const bytes& m : members) b.insert(b.end(), m.begin(), m.end());
    return b;
}

}  // namespace

bytes gencskpak_archive(const std::vector<bytes>& members) { return offset_table_archive(members, 4); }

bytes minkarc_archive(const std::vector<bytes>& members) { return offset_table_archive(members, 2); }
