// The writers of the 24-byte record archives and of HAD archives.
#include "record24_writer.h"

#include <cstring>

namespace {

void put_record(bytes& out, const std::string& name, uint32_t offset, uint32_t size) {
    char field[16] = {};
    // Cut to 16 bytes and NUL-padded; a name of 16 bytes or more has no terminator in the field.
    memcpy(field, name.data(), name.size() < 16 ? name.size() : 16);
    out.insert(out.end(), field, field + 16);
    put_u32le(out, offset);
    put_u32le(out, size);
}

}  // namespace

bytes elfarc3_archive(const archive_members& members, uint32_t gap) {
    bytes out;
    put_u32le(out, (uint32_t)members.size());
    uint32_t offset = 4 + 24 * (uint32_t)members.size();
    for (const archive_member& m : members) {
        // Each member's data is preceded by `gap` filler bytes of 0xEE. The offset skips them.
        offset += gap;
        put_record(out, m.name, offset, (uint32_t)m.data.size());
        offset += (uint32_t)m.data.size();
    }
    for (const archive_member& m : members) {
        out.insert(out.end(), gap, 0xEE);
        out.insert(out.end(), m.data.begin(), m.data.end());
    }
    return out;
}

bytes war_archive(const archive_members& members, const uint8_t key[2]) {
    bytes out;
    put_str(out, "WARC 1.0");
    put_u32le(out, 0);
    bytes directory;
    for (const archive_member& m : members) {
        // Offsets are absolute; the data follows the 12-byte header.
        put_record(directory, m.name, (uint32_t)out.size(), (uint32_t)m.data.size());
        out.insert(out.end(), m.data.begin(), m.data.end());
    }
    const uint32_t start = (uint32_t)out.size();
    // The zero placeholder at 8 is patched, little-endian, with the directory start once the data
    // length is known.
    out[8] = (uint8_t)start;
    out[9] = (uint8_t)(start >> 8);
    out[10] = (uint8_t)(start >> 16);
    out[11] = (uint8_t)(start >> 24);
    // The directory is XORed byte by byte with the two key bytes alternately, `key[0]` on even
    // indices.
    for (size_t i = 0; i < directory.size(); i++) out.push_back(directory[i] ^ key[i & 1]);
    return out;
}

bytes had_archive(const archive_members& members, bool marked) {
    bytes out;
    std::vector<uint32_t> offsets;
    for (const archive_member& m : members) {
        offsets.push_back((uint32_t)out.size());
        out.insert(out.end(), m.data.begin(), m.data.end());
    }
    // The data comes first and the name table last. When `marked`, the bytes 0, '/' come before
    // the table.
    if (marked) {
        out.push_back(0);
        out.push_back('/');
    }
    for (size_t i = 0; i < members.size(); i++) {
        // Each record starts with a 0 byte, or '/' for the first record when `marked`, followed by
        // the name and the member's offset.
        out.push_back(marked && i == 0 ? '/' : 0);
        put_str(out, members[i].name);
        put_u32le(out, offsets[i]);
    }
    return out;
}
