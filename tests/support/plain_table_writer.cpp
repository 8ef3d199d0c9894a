// The writers of the plain offset-table archives.
#include "plain_table_writer.h"

#include <cstring>

namespace {

void put_field(bytes& out, const std::string& text, size_t width, char fill = 0) {
    // Cut to `width` bytes, then padded with `fill` (NUL by default).
    std::string field = text.substr(0, width);
    field.resize(width, fill);
    put_str(out, field);
}

void put_data(bytes& out, const archive_members& members) {
    // Member data back to back in member order, as the offsets of every writer below assume.
    for (const archive_member& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
}

}  // namespace

std::string name83_fields(const std::string& name) {
    const size_t dot = name.rfind('.');
    // With no dot, `rfind` gives npos, so the base is the whole name and the extension is empty.
    // "a.b.c" gives base "a.b".
    std::string base = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    // `resize` also cuts a longer base to 8 and a longer extension to 3. For example, "PIC.BMP"
    // gives "PIC     BMP".
    base.resize(8, ' ');
    extension.resize(3, ' ');
    return base + extension;
}

bytes accentdat_archive(const archive_members& members) {
    bytes out;
    // One record per member plus an end record.
    const uint32_t records = (uint32_t)members.size() + 1;
    put_u32le(out, records);
    // Data starts after the count and all records. For example, two members give 4 + 17*3 = 55.
    uint32_t offset = 4 + 17 * records;
    for (const archive_member& m : members) {
        put_u32le(out, offset);
        put_field(out, m.name, 13);
        offset += (uint32_t)m.data.size();
    }
    // The end record holds the offset just past the last member, with an empty name.
    put_u32le(out, offset);
    put_field(out, "", 13);
    put_data(out, members);
    return out;
}

bytes activepak2_archive(const archive_members& members) {
    bytes out;
    const uint32_t records = (uint32_t)members.size() + 1;
    // The u16 count holds `records` as written.
    put_u16le(out, records);
    // Each record is 11 name bytes, a zero and a u32 offset. The end record is 12 zero bytes and
    // the end offset.
    uint32_t offset = 2 + 16 * records;
    for (const archive_member& m : members) {
        put_str(out, name83_fields(m.name));
        put_u8(out, 0);
        put_u32le(out, offset);
        offset += (uint32_t)m.data.size();
    }
    put_field(out, "", 12);
    put_u32le(out, offset);
    put_data(out, members);
    return out;
}

bytes vfs_archive(const archive_members& members) {
    bytes out;
    put_str(out, "VF");
    put_field(out, "", 6, 'x');
    // Each record is 12 + 7 + 4 + 4 + 5 = 32 bytes.
    const uint32_t directory = 32 * (uint32_t)members.size();
    put_u32le(out, directory);
    put_field(out, "", 4, 'x');
    // Offsets count from file start, past the 16-byte header and the directory.
    uint32_t offset = 16 + directory;
    for (const archive_member& m : members) {
        put_field(out, m.name, 12);
        put_field(out, "", 7, 'x');
        put_u32le(out, offset);
        put_u32le(out, (uint32_t)m.data.size());
        put_field(out, "", 5, 'x');
        offset += (uint32_t)m.data.size();
    }
    put_data(out, members);
    return out;
}

bytes activepak_archive(const archive_members& members) {
    const uint32_t entries = (uint32_t)members.size() + 1;
    // Each entry takes 8 bytes in the offset table and 16 in the name table; the 4 is the two u16
    // fields.
    const uint32_t data_start = 4 + 24 * entries;
    std::vector<uint32_t> offsets(members.size());
    uint32_t offset = data_start;
    // Data is written last member first, so offsets are assigned walking backwards. Member 0 ends
    // up with the largest offset.
    for (size_t i = members.size(); i-- > 0;) {
        offsets[i] = offset;
        offset += (uint32_t)members[i].data.size();
    }
    bytes out;
    put_u16le(out, 0x1234);
    put_u16le(out, entries);
    for (uint32_t o : offsets) {
        put_u32le(out, 0xDEADBEEF);
        put_u32le(out, o);
    }
    put_u32le(out, 0xDEADBEEF);
    // The last offset entry is the end of the data, which is the file size.
    put_u32le(out, offset);
    for (const archive_member& m : members) {
        put_str(out, name83_fields(m.name));
        put_u8(out, 0);
        put_u32le(out, (uint32_t)m.data.size());
    }
    put_field(out, "", 16, 'x');
    for (size_t i = members.size(); i-- > 0;) out.insert(out.end(), members[i].data.begin(), members[i].data.end());
    return out;
}

bytes minkarc2_archive(const archive_members& members, uint32_t extra) {
    const uint32_t n = (uint32_t)members.size();
    // The 48 bytes are ten u32 fields and 8 filler bytes. Each record is a 16-byte name plus
    // offset, size and a constant.
    const uint32_t directory = 48, directory_size = 28 * n + extra;
    uint32_t data_size = 0;
    for (const archive_member& m : members) data_size += (uint32_t)m.data.size();
    const uint32_t data_start = directory + directory_size;
    bytes out;
    put_u32le(out, 0x00435241);
    put_u32le(out, 48);
    put_u32le(out, data_start + data_size);
    put_u32le(out, 40);
    put_u32le(out, directory_size);
    put_u32le(out, data_size);
    put_u32le(out, directory - 40);
    put_u32le(out, directory);
    put_u32le(out, data_start);
    put_u32le(out, n);
    put_field(out, "", 8, 'x');
    // Member offsets count from `data_start`, not from the file start.
    uint32_t offset = 0;
    for (const archive_member& m : members) {
        put_field(out, m.name, 16);
        put_u32le(out, offset);
        put_u32le(out, (uint32_t)m.data.size());
        put_u32le(out, 0xCAFEF00D);
        offset += (uint32_t)m.data.size();
    }
    put_field(out, "", extra, 'x');
    put_data(out, members);
    return out;
}
