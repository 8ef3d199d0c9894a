// Test archives with tables of member offsets.
#include "offset_table_writer.h"

bytes gencskpak_archive(const std::vector<bytes>& members) {
    bytes b;
    uint32_t at = 8 + 4 * (uint32_t)members.size();
    put_u32le(b, (uint32_t)members.size());
    for (const bytes& m : members) {
        put_u32le(b, at);
        at += (uint32_t)m.size();
    }
    put_u32le(b, at);
    for (const bytes& m : members) b.insert(b.end(), m.begin(), m.end());
    return b;
}

bytes minkarc_archive(const std::vector<bytes>& members) {
    bytes b;
    uint32_t at = 6 + 4 * (uint32_t)members.size();
    put_u16le(b, (uint32_t)members.size());
    for (const bytes& m : members) {
        put_u32le(b, at);
        at += (uint32_t)m.size();
    }
    put_u32le(b, at);
    for (const bytes& m : members) b.insert(b.end(), m.begin(), m.end());
    return b;
}
