// Elf ARC archives and split files for tests.
#include "elfarc_writer.h"

#include <cstring>
#include <stdexcept>

#include "lzss_writer.h"

namespace {

// Three XOR key sets, picked as SCHEMES[scheme - 1]: name is XORed into every byte of the name
// field, and size and offset are XORed into the two u32 fields byte by byte, low byte first.
struct scheme_keys {
    uint8_t name;
    uint32_t size, offset;
};
const scheme_keys SCHEMES[3] = {
    {0x3C, 0x71E2D09Bu, 0x6F14A8C3u}, {0x4D, 0xB2096E5Au, 0xD83C17F0u}, {0x9A, 0x0E6CB3F7u, 0x2A59C4D8u}};

// The permutation scramble of the 20-byte form: stored byte j, XOR the running key, is plain byte PERM[j].
const uint8_t PERMUTATION[20] = {3, 10, 17, 4, 11, 18, 5, 12, 19, 6, 13, 0, 7, 14, 1, 8, 15, 2, 9, 16};
// The running key of the permuted form goes key = key * 0x6D + 0x1F mod 256 after every stored
// byte and carries on across entries; with two entries it starts at 2, then 2 * 0x6D + 0x1F =
// 0xF9.
const uint8_t KEY_MULTIPLIER = 0x6D, KEY_ADDEND = 0x1F;

// Offsets count from the start of the archive, so the first data byte follows the count and all
// entries: with name_length 12 and two entries each entry is 20 bytes and the data starts at 4 +
// 40 = 44. Short names are zero-padded; long names are cut with no terminator.
bytes plain_table(const archive_members& entries, uint32_t name_length) {
    const uint32_t entry_size = name_length + 8;
    bytes table;
    put_u32le(table, (uint32_t)entries.size());
    uint32_t at = 4 + entry_size * (uint32_t)entries.size();
    for (const archive_member& m : entries) {
        bytes name(name_length, 0);
        memcpy(name.data(), m.name.data(), std::min<size_t>(m.name.size(), name_length));
        table.insert(table.end(), name.begin(), name.end());
        put_u32le(table, (uint32_t)m.data.size());
        put_u32le(table, at);
        at += (uint32_t)m.data.size();
    }
    return table;
}

bytes with_data(bytes table, const archive_members& entries) {
    for (const archive_member& m : entries) table.insert(table.end(), m.data.begin(), m.data.end());
    return table;
}

}  // namespace

// i may equal the entry count, which gives the end of the table; elfarc_data_at relies on that.
size_t elfarc_entry_at(uint32_t name_length, size_t i) { return 4 + (name_length + 8) * i; }

size_t elfarc_data_at(const archive_members& entries, uint32_t name_length, size_t i) {
    size_t at = elfarc_entry_at(name_length, entries.size());
    for (size_t k = 0; k < i; k++) at += entries[k].data.size();
    return at;
}

bytes elfarc_archive(const archive_members& entries, uint32_t name_length, int scheme) {
    bytes table = plain_table(entries, name_length);
    // Any scheme outside 1..3, negative ones included, leaves the table plain.
    if (scheme >= 1 && scheme <= 3) {
        const scheme_keys& k = SCHEMES[scheme - 1];
        for (size_t i = 0; i < entries.size(); i++) {
            uint8_t* e = table.data() + elfarc_entry_at(name_length, i);
            // The key covers the whole name field, padding zeros included.
            for (uint32_t j = 0; j < name_length; j++) e[j] ^= k.name;
            for (int j = 0; j < 4; j++) {
                e[name_length + j] ^= (uint8_t)(k.size >> (8 * j));
                e[name_length + 4 + j] ^= (uint8_t)(k.offset >> (8 * j));
            }
        }
    }
    return with_data(table, entries);
}

bytes elfarc2_permuted_archive(const archive_members& entries) {
    // A name length of 12 gives 20-byte entries, the length PERMUTATION covers.
    bytes table = plain_table(entries, 12);
    // The key is seeded with the entry count cut to 8 bits.
    uint8_t key = (uint8_t)entries.size();
    for (size_t i = 0; i < entries.size(); i++) {
        uint8_t* e = table.data() + elfarc_entry_at(12, i);
        uint8_t plain[20];
        // The entry is copied first because the loop overwrites e while still reading plain bytes
        // at permuted positions.
        memcpy(plain, e, 20);
        for (int j = 0; j < 20; j++) {
            // Stored byte 0, for instance, holds plain byte 3, which lies in the name field.
            e[j] = plain[PERMUTATION[j]] ^ key;
            key = (uint8_t)(key * KEY_MULTIPLIER + KEY_ADDEND);
        }
    }
    return with_data(table, entries);
}

bytes elfarc_pack(const bytes& data) {
    lzss_writer_params p;
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = LZSS_RING_START;
    return lzss_pack(data, p);
}

archive_members elfarc_split_file(const std::string& base, const std::string& extension, const bytes& data,
                                  const std::vector<size_t>& cuts, const std::vector<std::string>& names) {
    // An empty cuts list gives a single part holding all the data.
    const size_t parts = cuts.size() + 1;
    archive_members out;
    size_t from = 0;
    for (size_t k = 0; k < parts; k++) {
        const size_t to = k < cuts.size() ? cuts[k] : data.size();
        // A cut equal to the one before it gives an empty part, which is still packed and emitted.
        if (to < from || to > data.size()) throw std::logic_error("cuts must rise within the data");
        archive_member m;
        char number[8];
        // The buffer holds a dot, at least three digits and the terminator; part 7 becomes ".007".
        snprintf(number, sizeof(number), ".%03u", (unsigned)k);
        m.name = k < names.size() ? names[k] : base + number;
        if (k == 0) {
            // Only the first part carries the 12-byte header: part count, unpacked size of the
            // whole file, and the extension zero-padded or cut to 4 bytes.
            put_u32le(m.data, (uint32_t)parts);
            put_u32le(m.data, (uint32_t)data.size());
            bytes ext(4, 0);
            memcpy(ext.data(), extension.data(), std::min<size_t>(extension.size(), 4));
            m.data.insert(m.data.end(), ext.begin(), ext.end());
        }
        // Each part is packed separately, so no copy reaches back into an earlier part.
        const bytes code = elfarc_pack(bytes(data.begin() + from, data.begin() + to));
        m.data.insert(m.data.end(), code.begin(), code.end());
        out.push_back(m);
        from = to;
    }
    return out;
}
