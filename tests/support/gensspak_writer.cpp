// Whole-archive LZSS archives for tests.
#include "gensspak_writer.h"

#include "lzss_writer.h"

size_t gensspak_member_at(const std::vector<bytes>& members, size_t i) {
    // Each directory record takes 8 bytes, so the first member starts at 8 times the count.
    size_t at = 8 * members.size();
    for (size_t k = 0; k < i; k++) at += members[k].size();
    return at;
}

bytes gensspak_archive(const std::vector<bytes>& members, const std::vector<size_t>& listed) {
    std::vector<size_t> at(members.size());
    // Offsets follow storage order. listed only chooses which record names which member.
    for (size_t i = 0, next = 8 * members.size(); i < members.size(); next += members[i].size(), i++) at[i] = next;
    bytes out;
    for (size_t k = 0; k < members.size(); k++) {
        // A non-empty listed must hold at least as many valid indices as there are members.
        const size_t i = listed.empty() ? k : listed[k];
        put_u32le(out, (uint32_t)at[i]);
        put_u32le(out, (uint32_t)members[i].size());
    }
    for (const bytes& m : members) out.insert(out.end(), m.begin(), m.end());
    return out;
}

bytes gensspak_pack(const bytes& data) {
    lzss_writer_params p;
    p.written_only = true;
    return lzss_pack(data, p);
}
