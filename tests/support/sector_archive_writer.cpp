/*
 * Lays out a sector archive from a layout and returns the file together with each member's start,
 * its whole-sector size and the position of the table's first member entry, so tests can check a
 * reader against them. build_sector_archive walks the members once to number their sectors, then
 * fills the zeroed table, then appends the padded members and the trailer. ald_block builds one
 * ALD member block.
 */
#include "sector_archive_writer.h"

#include <cstring>

sector_archive build_sector_archive(const sector_archive_layout& s) {
    sector_archive a;
    const uint32_t base = s.entry_bytes == 2 && s.shift ? 1 : 0;
    std::vector<uint32_t> numbers;
    uint32_t sector = s.table_sectors;  // counted from 0: the first sector after the table
    // The table holds one number per member start plus one for the end of the last member. The
    // 2-byte form counts from 1, so one table sector and members of 300 and 10 bytes give S0 2,
    // then 2, 4, 5.
    numbers.push_back(s.entry_bytes == 2 ? sector + 1 : sector);
    for (const bytes& m : s.members) {
        a.offsets.push_back(sector * 256 + base);
        const uint32_t n = (uint32_t)(m.size() + 255) / 256;
        a.sizes.push_back(n * 256);
        sector += n;
        numbers.push_back(s.entry_bytes == 2 ? sector + 1 : sector);
    }
    bytes table(s.table_sectors * 256, 0);
    size_t at = 0;
    auto put = [&](uint32_t v) {
        // Entries are little-endian. Entries that no longer fit in table_sectors * 256 bytes are
        // dropped.
        for (int i = 0; i < s.entry_bytes && at < table.size(); i++) table[at++] = (uint8_t)(v >> 8 * i);
    };
    if (s.entry_bytes == 2) put(s.table_sectors + 1);  // S0
    // In the 2-byte form the first entry after S0 sits at 2, plus 1 with the shift byte. In the
    // 3-byte form the entry after e0 sits at 3.
    a.table_at = s.entry_bytes == 2 ? at + base : 3;
    for (uint32_t n : numbers) put(n);
    if (base) a.file.push_back(0xFE);
    a.file.insert(a.file.end(), table.begin(), table.end());
    for (const bytes& m : s.members) {
        bytes padded = m;
        padded.resize((m.size() + 255) / 256 * 256, 0);
        a.file.insert(a.file.end(), padded.begin(), padded.end());
    }
    a.file.insert(a.file.end(), s.trailer.begin(), s.trailer.end());
    return a;
}

bytes ald_block(const std::string& name, const bytes& data, uint32_t header_length, int64_t data_length) {
    bytes b;
    put_u32le(b, header_length);
    put_u32le(b, data_length >= 0 ? (uint32_t)data_length : (uint32_t)data.size());
    put_u32le(b, 0x01020304);
    put_u32le(b, 0x05060708);
    bytes field(16, 0);
    // The header is 32 bytes whatever header_length says; that value only fills the first field.
    memcpy(field.data(), name.data(), name.size() < 16 ? name.size() : 16);
    b.insert(b.end(), field.begin(), field.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
