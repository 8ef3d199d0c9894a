// Test archives with plain directory tables, written from their layouts.
#include "table_archive_writer.h"

#include <cstring>

namespace {

// name in a field of n bytes, padded with NULs (cut when longer: tests of overlong names pass them so).
void put_field(bytes& b, const std::string& name, size_t n) {
    // At most n bytes of the name are copied and the rest is NUL filled, so a name of n bytes or
    // more keeps no terminator.
    for (size_t i = 0; i < n; i++) b.push_back(i < name.size() ? (uint8_t)name[i] : 0);
}

}  // namespace

bytes escude_archive(const std::vector<bytes>& members, const std::vector<size_t>& table_order) {
    const uint32_t n = (uint32_t)members.size();
    std::vector<uint32_t> offsets;
    // Member data starts after the count, the marker, 8 bytes per record and the closing zero
    // word: 3 members put the first at 12 + 24 = 36.
    uint32_t at = 12 + 8 * n;
    for (const bytes& m : members) {
        offsets.push_back(at);
        at += (uint32_t)m.size();
    }
    bytes b;
    put_u32le(b, n);
    put_u32le(b, 0xFFFFFFFFu);
    for (size_t k = 0; k < n; k++) {
        const size_t i = table_order.empty() ? k : table_order[k];
        put_u32le(b, offsets[i]);
        put_u32le(b, (uint32_t)members[i].size());
    }
    put_u32le(b, 0);
    for (const bytes& m : members) append(b, m);
    return b;
}

bytes fklib_archive(const archive_members& members, uint32_t spare) {
    uint32_t at = 20;
    // Each record takes the name, its NUL and three words; the 20 bytes before them are the
    // 15-character signature, its NUL and the count.
    for (const archive_member& m : members) at += (uint32_t)m.name.size() + 1 + 12;
    bytes b;
    put_str(b, "FKLIB ARCHIVE 0");
    put_u8(b, 0);
    put_u32le(b, (uint32_t)members.size());
    for (const archive_member& m : members) {
        put_str(b, m.name);
        put_u8(b, 0);
        put_u32le(b, spare);
        put_u32le(b, at);
        put_u32le(b, (uint32_t)m.data.size());
        at += (uint32_t)m.data.size();
    }
    for (const archive_member& m : members) append(b, m.data);
    return b;
}

bytes nibble_swapped(const bytes& data) {
    bytes out(data);
    // Truncated to 8 bits, the two shifts exchange the halves: 0x1F becomes 0xF1.
    for (uint8_t& c : out) c = (uint8_t)(c >> 4 | c << 4);
    return out;
}

bytes bid_archive(const archive_members& members, uint32_t second_word) {
    bytes b;
    // The first word is the directory's length, 8 header bytes plus 24 per record, while the
    // offsets count from 0, where the member data begins.
    put_u32le(b, 8 + 24 * (uint32_t)members.size());
    put_u32le(b, second_word);
    uint32_t at = 0;
    for (const archive_member& m : members) {
        put_field(b, m.name, 16);
        put_u32le(b, at);
        put_u32le(b, (uint32_t)m.data.size());
        at += (uint32_t)m.data.size();
    }
    for (const archive_member& m : members) append(b, m.data);
    return b;
}

bytes fgf_numbered_archive(const std::vector<bytes>& members, uint32_t spare) {
    bytes b;
    put_str(b, "@FGF");
    put_u32le(b, 12);
    put_u32le(b, (uint32_t)members.size());
    // 12 header bytes plus 512 records of 12 bytes give 6156; the resize below zero-fills the
    // unused slots.
    uint32_t at = 6156;
    for (const bytes& m : members) {
        put_u32le(b, spare);
        put_u32le(b, at);
        put_u32le(b, (uint32_t)m.size());
        at += (uint32_t)m.size();
    }
    b.resize(6156, 0);
    for (const bytes& m : members) append(b, m);
    return b;
}

bytes fgf_named_archive(const archive_members& members) {
    const size_t n = members.size();
    bytes b;
    put_u32le(b, (uint32_t)n);
    // A slot holds marker 0 for a member and 0xFFFFFFFF when empty; no offsets are stored, so the
    // data starts at 4 + 1200 + 1200 + 78000 = 80404.
    for (size_t i = 0; i < 300; i++) put_u32le(b, i < n ? 0 : 0xFFFFFFFFu);
    for (size_t i = 0; i < 300; i++) put_u32le(b, i < n ? (uint32_t)members[i].data.size() : 0);
    for (size_t i = 0; i < 300; i++) put_field(b, i < n ? members[i].name : "", 260);
    for (const archive_member& m : members) append(b, m.data);
    return b;
}

companion_archive blackpkg_archive(const archive_members& members) {
    companion_archive c;
    for (const archive_member& m : members) {
        put_field(c.directory, m.name, 14);
        // Offsets count from the start of the archive, read as its size before each member is
        // appended.
        put_u32le(c.directory, (uint32_t)c.archive.size());
        put_u32le(c.directory, (uint32_t)m.data.size());
        append(c.archive, m.data);
    }
    return c;
}

companion_archive jast_archive(const std::string& archive_file_name, const archive_members& members) {
    companion_archive c;
    put_str(c.directory, archive_file_name);
    put_u8(c.directory, 0);
    put_str(c.directory, "spare 8!");
    for (const archive_member& m : members) {
        put_field(c.directory, m.name, 16);
        // Records hold only an offset; the end record written after the loop carries the archive's
        // total size, so each member ends where the next record begins.
        put_u32le(c.directory, (uint32_t)c.archive.size());
        append(c.archive, m.data);
    }
    put_field(c.directory, "end", 16);
    put_u32le(c.directory, (uint32_t)c.archive.size());
    return c;
}
