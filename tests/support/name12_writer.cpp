// The writers of the 12-byte name archives.
#include "name12_writer.h"

#include <cstring>

namespace {

// Each record is 16 bytes: the name zero-padded to 12 bytes, or cut, and then a u32 offset. A
// 12-byte name has no zero byte after it.
void put_record(bytes& out, const std::string& name, uint32_t offset) {
    char field[12] = {};
    memcpy(field, name.data(), name.size() < 12 ? name.size() : 12);
    out.insert(out.end(), field, field + 12);
    put_u32le(out, offset);
}

// The records from 2 with byte offsets, the terminator and the data, after the u16 `first`.
bytes counted_archive(const archive_members& members, uint32_t first, uint32_t trailing) {
    bytes out;
    put_u16le(out, first);
    // The first member starts after the 2-byte field and N + 1 records of 16 bytes.
    uint32_t offset = 2 + 16 * (uint32_t)(members.size() + 1);
    for (const archive_member& m : members) {
        put_record(out, m.name, offset);
        offset += (uint32_t)m.data.size();
    }
    // The terminator has an empty name and the offset where the last member ends.
    put_record(out, "", offset);
    for (const archive_member& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
    // The 0xEE filler lies past the end that the terminator records.
    out.insert(out.end(), trailing, 0xEE);
    return out;
}

}  // namespace

archive_members doarc_held(archive_members members) {
    // Sizes are rounded up to a multiple of 16: 17 bytes becomes 32, and an empty member stays
    // empty.
    for (archive_member& m : members) m.data.resize((m.data.size() + 15) / 16 * 16, 0);
    return members;
}

bytes doarc_archive(const archive_members& members, uint32_t terminator_field) {
    const archive_members held = doarc_held(members);
    bytes out;
    // The directory starts at 0 and all held sizes are multiples of 16, so every offset divides by
    // 16 exactly.
    uint32_t offset = 16 * (uint32_t)(held.size() + 1);
    for (const archive_member& m : held) {
        put_record(out, m.name, offset / 16);
        offset += (uint32_t)m.data.size();
    }
    // ~0u selects the computed end / 16. Any other value is written as given.
    put_record(out, "", terminator_field == ~0u ? offset / 16 : terminator_field);
    for (const archive_member& m : held) out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}

bytes doarc3_archive(const archive_members& members, uint32_t trailing) {
    // The u16 is the record count with the terminator, N + 1.
    return counted_archive(members, (uint32_t)members.size() + 1, trailing);
}

bytes doarc2_archive(const archive_members& members, uint32_t trailing) {
    // The u16 is the directory size in bytes, 16 * (N + 1). That is the first member's offset less
    // the 2-byte field.
    return counted_archive(members, 16 * ((uint32_t)members.size() + 1), trailing);
}
