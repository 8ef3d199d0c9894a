// Short-entry test archives and the Elf DAT2 packed code.
#include "short_entry_writer.h"

#include <cstring>

namespace {

// Writes the n low bytes of v little-endian starting at `at`; b must already reach at + n.
void put_le(bytes& b, size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; k++) b[at + k] = (uint8_t)(v >> (8 * k));
}

// A name exactly as long as the field fills it with no zero terminator.
bytes name_field(const std::string& name, size_t width) {
    bytes f(width, 0);
    memcpy(f.data(), name.data(), std::min(name.size(), width));
    return f;
}

// r must be 0..7; the callers mask it with 7.
uint8_t rotate_left(uint8_t b, unsigned r) { return r ? (uint8_t)(b << r | b >> (8 - r)) : b; }

// Members lie back to back in order, so this sum is member i's offset within the data area.
uint32_t data_size_before(const archive_members& m, size_t i) {
    uint32_t at = 0;
    for (size_t k = 0; k < i; k++) at += (uint32_t)m[k].data.size();
    return at;
}

// Plain 20-byte entries with offsets from `base`, then the edit.
bytes table20(const archive_members& m, uint32_t base, const short_archive_options& o) {
    // base is 0 for offsets counted from the data area (Elf DAT2, DAT3, Silky DAT2) or the data
    // start for offsets counted from the file start (Elf ARC).
    bytes plain;
    for (size_t i = 0; i < m.size(); i++) {
        const bytes e = entry20(m[i].name, base + data_size_before(m, i), (uint32_t)m[i].data.size());
        plain.insert(plain.end(), e.begin(), e.end());
    }
    // The edit sees the plain bytes, so a test can set any field to anything and still get a
    // correctly scrambled table.
    if (o.edit) o.edit(plain);
    return plain;
}

bytes with_data(bytes out, const archive_members& m) {
    for (const archive_member& a : m) out.insert(out.end(), a.data.begin(), a.data.end());
    return out;
}

bytes counted_header(size_t n, const short_archive_options& o) {
    // A u16 count, little-endian, then R and K as given; a count above 65535 keeps only its low 16
    // bits.
    return bytes{(uint8_t)n, (uint8_t)(n >> 8), o.rotation, o.key};
}

}  // namespace

bytes entry20(const std::string& name, uint32_t offset, uint32_t size) {
    bytes e = name_field(name, 14);
    e.resize(20);
    put_le(e, 14, offset, 4);
    // The size field has 16 bits, so a member above 65535 bytes keeps only the low bits of its
    // size.
    put_le(e, 18, size, 2);
    return e;
}

bytes entry19(const std::string& name, uint32_t size, uint32_t offset) {
    bytes e = name_field(name, 13);
    e.resize(19);
    put_le(e, 13, size, 2);
    put_le(e, 15, offset, 4);
    return e;
}

bytes scramble_left(const bytes& plain, unsigned rotate, uint8_t key, uint8_t step) {
    // Rotating right by r is rotating left by (8 - r) & 7. With rotate 3 each byte is stored
    // rotated left by 5, and the reader's left rotation by 3 brings it back before the XOR.
    return scramble_right(plain, (8 - (rotate & 7)) & 7, key, step);
}

bytes scramble_right(const bytes& plain, unsigned rotate, uint8_t key, uint8_t step) {
    bytes out(plain.size());
    // The key wraps modulo 256: from 0xF0 with step 1 it is 0xFF at byte 15 and 0x00 at byte 16,
    // still inside the first entry.
    for (size_t i = 0; i < plain.size(); i++, key = (uint8_t)(key + step))
        out[i] = rotate_left((uint8_t)(plain[i] ^ key), rotate & 7);
    return out;
}

// The 4-byte header and 20 bytes per entry: three members put the data at 64.
uint32_t elfdat2_data_start(size_t n) { return (uint32_t)(4 + 20 * n); }
uint32_t silkysdat2_data_start(size_t n) { return (uint32_t)(2 + 20 * n); }
uint32_t silkysdat3_data_start(size_t n) { return (uint32_t)(2 + 19 * n); }
uint32_t elfarc_data_start(size_t n, uint32_t gap) { return (uint32_t)(16 + 20 * n + gap); }
uint32_t member_start(const archive_members& m, uint32_t data_start, size_t i) {
    return data_start + data_size_before(m, i);
}

bytes elfdat2_archive(const archive_members& m, const short_archive_options& o) {
    bytes out = counted_header(m.size(), o);
    // Only the low three bits of o.rotation act on the scramble, while the header keeps the whole
    // byte.
    const bytes t = scramble_left(table20(m, 0, o), o.rotation, o.key, 1);
    out.insert(out.end(), t.begin(), t.end());
    return with_data(out, m);
}

bytes elfdat3_archive(const archive_members& m, const short_archive_options& o) {
    bytes out = counted_header(m.size(), o);
    const bytes t = scramble_right(table20(m, 0, o), o.rotation, o.key, 1);
    out.insert(out.end(), t.begin(), t.end());
    return with_data(out, m);
}

bytes silkysdat2_archive(const archive_members& m, const short_archive_options& o) {
    bytes out{(uint8_t)m.size(), (uint8_t)(m.size() >> 8)};
    // Rotation 0 and the fixed first key; o.rotation and o.key have no effect here.
    const bytes t = scramble_left(table20(m, 0, o), 0, SILKYSDAT2_FIRST_KEY, 1);
    out.insert(out.end(), t.begin(), t.end());
    return with_data(out, m);
}

bytes silkysdat3_archive(const archive_members& m, const short_archive_options& o) {
    bytes out{(uint8_t)m.size(), (uint8_t)(m.size() >> 8)};
    bytes plain;
    // Unlike the Silky DAT2 and Elf DAT forms, these offsets count from the file start.
    const uint32_t base = silkysdat3_data_start(m.size());
    for (size_t i = 0; i < m.size(); i++) {
        const bytes e = entry19(m[i].name, (uint32_t)m[i].data.size(), base + data_size_before(m, i));
        plain.insert(plain.end(), e.begin(), e.end());
    }
    if (o.edit) o.edit(plain);
    out.insert(out.end(), plain.begin(), plain.end());
    return with_data(out, m);
}

bytes elfarc_archive(const archive_members& m, const short_archive_options& o) {
    bytes out(16, 0);
    memcpy(out.data(), "KAKYUSEI.ARC", 12);
    memcpy(out.data() + 12, "\x01\x00\x00\x00", 4);
    // Step 0 keeps the key at ELFARC_TABLE_XOR for every byte, and rotate 1 stores each byte
    // rotated left by 7.
    const bytes t = scramble_left(table20(m, elfarc_data_start(m.size(), o.gap), o), 1, ELFARC_TABLE_XOR, 0);
    out.insert(out.end(), t.begin(), t.end());
    // A record of zeros has no name: it ends the table.
    const bytes gap = scramble_left(bytes(o.gap, 0), 1, ELFARC_TABLE_XOR, 0);
    // The gap is scrambled like the table, so reading it back the same way gives zeros.
    out.insert(out.end(), gap.begin(), gap.end());
    return with_data(out, m);
}

void elfdat2_code::literal(uint8_t b) {
    // Flag bit 1 and the byte: 9 bits per literal.
    w_.put_bit(1);
    w_.put_bits(8, b);
}

void elfdat2_code::reference(uint32_t from, uint32_t length) {
    w_.put_bit(0);
    w_.put_bits(11, from);
    // Flag bit 0, an 11-bit ring position and the length minus 2 in 4 bits, so lengths 2..17 map
    // to 0..15.
    w_.put_bits(4, length - 2);
}

bytes elfdat2_pack(const bytes& content) {
    elfdat2_code code;
    size_t zeros = 0;
    while (zeros < content.size() && zeros < 17 && content[zeros] == 0) zeros++;
    // The marker: 0 and the top seven bits 1010000 of position 0x500, where the ring still holds zeros.
    code.reference(0x500, (uint32_t)zeros);
    // Starts after the leading zeros, which the marker reference already covers.
    for (size_t i = zeros; i < content.size();) {
        size_t best = 0, best_from = 0;
        // Distances reach back only to output byte 0, never into the ring's first zeros. n may
        // exceed d, so a match can overlap the bytes it produces.
        for (size_t d = 1; d <= 2048 && d <= i; d++) {
            size_t n = 0;
            while (n < 17 && i + n < content.size() && content[i - d + n] == content[i + n]) n++;
            // Only a strictly longer match replaces the best, so among equal lengths the nearest
            // distance wins.
            if (n > best) {
                best = n;
                best_from = i - d;
            }
        }
        if (best >= 2) {
            // The source is given as its ring position: output byte 0 sits at 0x7EF, and byte 17
            // wraps to 0.
            code.reference(elfdat2_ring_position(best_from), (uint32_t)best);
            i += best;
        } else {
            code.literal(content[i++]);
        }
    }
    return code.data();
}

bytes elfdat2_stored(const bytes& content, uint8_t marker) {
    bytes out{marker};
    out.insert(out.end(), content.begin(), content.end());
    return out;
}
