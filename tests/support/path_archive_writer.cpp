// The builders of path_archive_writer.h, written from the tables that open the sognadat (SGS), kogadopak
// (HyPack) and egodat (path-entry) plug-ins' sources.
#include "path_archive_writer.h"

namespace {

// The longest earlier match for data[i..], at most max_length long and max_distance back; 0 when none.
size_t longest_match(const bytes& data, size_t i, size_t max_distance, size_t max_length, size_t* distance) {
    size_t best = 0;
    // Every distance from 1 up to max_distance (but never before the start of data) is tried, and
    // only a strictly longer match replaces the best, so ties keep the nearest distance. The
    // compared source may run into the bytes being matched: at i = 1 in "aaaa", distance 1 gives a
    // match of 3.
    for (size_t d = 1; d <= max_distance && d <= i; d++) {
        size_t n = 0;
        while (n < max_length && i + n < data.size() && data[i + n - d + 0] == data[i + n]) n++;
        if (n > best) {
            best = n;
            *distance = d;
        }
    }
    return best;
}

}  // namespace

// Codes go in groups of eight behind one flag byte, a set bit marking a copy. A copy is two bytes:
// the low 8 bits of the distance, then (length - 1) << 4 with the distance's top 4 bits. A copy of
// 5 from 300 back gives 0x2C, 0x41. Matches under 3 bytes are left as literals.
bytes sgs_pack(const bytes& data) {
    bytes out, group;
    uint8_t flags = 0;
    int bit = 7;
    auto flush = [&] {
        out.push_back(flags);
        out.insert(out.end(), group.begin(), group.end());
        group.clear();
        flags = 0;
        bit = 7;
    };
    for (size_t i = 0; i < data.size();) {
        size_t distance = 0;
        const size_t n = longest_match(data, i, 4095, 16, &distance);
        if (n >= 3) {
            flags |= (uint8_t)(1 << bit);
            group.push_back((uint8_t)distance);
            group.push_back((uint8_t)((n - 1) << 4 | distance >> 8));
            i += n;
        } else {
            group.push_back(data[i++]);
        }
        if (--bit < 0) flush();
    }
    // A short last group is written with its unused flag bits zero; empty input gives an empty
    // stream.
    if (bit != 7) flush();
    return out;
}

// The head is the 12-byte signature and a u32 count (16 bytes). Each table entry is 32 bytes: a
// 19-byte name, the packed byte, stored size, extracted size and offset. With two members the
// first data starts at 80.
bytes sgs_archive(const std::vector<sgs_member>& members, std::vector<uint32_t>* offsets) {
    bytes a;
    put_str(a, "SGS.DAT 1.00");
    put_u32le(a, (uint32_t)members.size());
    bytes data;
    uint32_t at = 16 + 32 * (uint32_t)members.size();
    for (const sgs_member& m : members) {
        const bytes stored = m.packed ? sgs_pack(m.data) : m.data;
        // Only 18 characters are copied, leaving at least one zero in the 19-byte field.
        bytes name(19, 0);
        for (size_t i = 0; i < m.name.size() && i < 18; i++) name[i] = (uint8_t)m.name[i];
        a.insert(a.end(), name.begin(), name.end());
        put_u8(a, m.packed ? 1 : 0);
        put_u32le(a, (uint32_t)stored.size());
        put_u32le(a, (uint32_t)m.data.size());
        put_u32le(a, at);
        if (offsets) offsets->push_back(at);
        at += (uint32_t)stored.size();
        data.insert(data.end(), stored.begin(), stored.end());
    }
    a.insert(a.end(), data.begin(), data.end());
    return a;
}

// Codes go in groups of 32 behind a little-endian flag word, bit 31 for the first code. The copy
// byte's high nibble is length - 1 for 3..14, 14 with one length byte for up to 255, or 15 with
// two (low first). Its low nibble is distance - 1 for 1..10, else 10 + distance / 256 with
// distance % 256 after the length bytes. A copy of 20 from 300 back gives 0xEB, 20, 44, and a
// distance of 1535 keeps the low nibble at 15.
bytes hypack_pack(const bytes& data) {
    bytes out, group;
    uint32_t flags = 0;
    int used = 0;
    auto flush = [&] {
        put_u32le(out, flags);
        out.insert(out.end(), group.begin(), group.end());
        group.clear();
        flags = 0;
        used = 0;
    };
    for (size_t i = 0; i < data.size();) {
        size_t distance = 0;
        const size_t n = longest_match(data, i, 1535, 300, &distance);
        if (n >= 3) {
            flags |= 0x80000000u >> used;
            uint8_t h = n <= 14 ? (uint8_t)(n - 1) : n <= 255 ? 14 : 15;
            uint8_t l = distance <= 10 ? (uint8_t)(distance - 1) : (uint8_t)(10 + distance / 256);
            group.push_back((uint8_t)(h << 4 | l));
            if (h == 14) group.push_back((uint8_t)n);
            if (h == 15) {
                group.push_back((uint8_t)n);
                group.push_back((uint8_t)(n >> 8));
            }
            if (l >= 10) group.push_back((uint8_t)(distance % 256));
            i += n;
        } else {
            group.push_back(data[i++]);
        }
        if (++used == 32) flush();
    }
    if (used) flush();
    return out;
}

// Each directory entry is a 24-byte name field (21 name bytes, 3 extension bytes), then the
// member's offset inside the data area, extracted size, stored size and packed flag, plus 8 bytes
// of 0x3C in version 3 (40 or 48 bytes). The 16-byte head (signature, zero, version, area size,
// count) is followed by the area, the directory and the tail of 0xEE bytes.
bytes hypack_archive(const std::vector<hypack_member>& members, int version, size_t tail,
                     std::vector<uint32_t>* offsets) {
    bytes area, directory;
    for (const hypack_member& m : members) {
        const bytes stored = m.packed ? hypack_pack(m.data) : m.data;
        bytes field(24, 0);
        for (size_t i = 0; i < m.name.size() && i < 21; i++) field[i] = (uint8_t)m.name[i];
        for (size_t i = 0; i < m.extension.size() && i < 3; i++) field[21 + i] = (uint8_t)m.extension[i];
        directory.insert(directory.end(), field.begin(), field.end());
        if (offsets) offsets->push_back((uint32_t)area.size());
        put_u32le(directory, (uint32_t)area.size());
        put_u32le(directory, (uint32_t)m.data.size());
        put_u32le(directory, (uint32_t)stored.size());
        put_u32le(directory, m.packed ? 1 : 0);
        if (version == 3) directory.insert(directory.end(), 8, 0x3C);
        area.insert(area.end(), stored.begin(), stored.end());
    }
    bytes a;
    put_str(a, "HyPack");
    put_u8(a, 0);
    put_u8(a, (uint32_t)version);
    put_u32le(a, (uint32_t)area.size());
    put_u32le(a, (uint32_t)members.size());
    a.insert(a.end(), area.begin(), area.end());
    a.insert(a.end(), directory.begin(), directory.end());
    a.insert(a.end(), tail, 0xEE);
    return a;
}

// An entry's length is 12 for its three u32 plus the name, its zero terminator and the padding.
// Data offsets count from the file's start, after the 4-byte size and the directory. Names "a" and
// "bc" without padding give entries of 14 and 15, a directory of 29 and the first data at 33.
bytes egodat_archive(const std::vector<egodat_member>& members) {
    uint32_t directory_size = 0;
    for (const egodat_member& m : members) directory_size += 12 + (uint32_t)m.name.size() + 1 + (uint32_t)m.padding;
    bytes a;
    put_u32le(a, directory_size);
    uint32_t at = 4 + directory_size;
    for (const egodat_member& m : members) {
        put_u32le(a, 12 + (uint32_t)m.name.size() + 1 + (uint32_t)m.padding);
        put_u32le(a, at);
        put_u32le(a, (uint32_t)m.data.size());
        put_str(a, m.name);
        a.insert(a.end(), 1 + m.padding, 0);
        at += (uint32_t)m.data.size();
    }
    for (const egodat_member& m : members) a.insert(a.end(), m.data.begin(), m.data.end());
    return a;
}
