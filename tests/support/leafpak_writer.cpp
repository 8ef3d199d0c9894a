// The Leaf archives for tests.
#include "leafpak_writer.h"

#include <cstring>

namespace {

// Seven scramble keys of differing lengths (13, 11, 11, 11, 11, 11 and 22 bytes), chosen by index;
// a key index must lie in 0..6, as KEYS is indexed without a check.
const bytes KEYS[7] = {
    {0x3E, 0x91, 0xC0, 0x7A, 0x5D, 0x22, 0xB8, 0xF4, 0x19, 0x0C, 0x6E, 0x4A, 0x7B},
    {0xA4, 0x0F, 0x62, 0xD9, 0x1B, 0x87, 0x3C, 0xE5, 0x50, 0x2A, 0x96},
    {0x7C, 0xE1, 0x05, 0xB3, 0x48, 0x9F, 0x26, 0xDA, 0x61, 0x0E, 0xC4},
    {0x19, 0xD6, 0x8A, 0x43, 0xF0, 0x2B, 0x75, 0xCE, 0x0D, 0x94, 0xB7},
    {0xE8, 0x33, 0xA7, 0x0C, 0x5F, 0x96, 0x21, 0xBD, 0x4E, 0x78, 0x0A},
    {0x62, 0xBD, 0x1E, 0x84, 0xF9, 0x07, 0xD3, 0x58, 0x2C, 0xA1, 0x6F},
    {0x0B, 0x7E, 0xC2, 0x35, 0xA9, 0x64, 0x1D, 0xF8, 0x93, 0x4C, 0x27, 0xBA, 0x6D, 0x02, 0xE7, 0x51, 0x98, 0x3F,
     0xC6, 0x8D, 0x40, 0xF5},
};
// Added to the member count in the ":M" header; leafpack_count_bias hands the same value to tests.
const uint16_t COUNT_BIAS = 0x1D5A;

}  // namespace

uint16_t leafpack_count_bias() { return COUNT_BIAS; }

// Byte i gains (or loses) key byte i % key length, modulo 256, so scrambling with add and then
// without restores the data; for example 0xF0 with key byte 0x20 becomes 0x10 when added.
void leafpack_scramble(bytes& data, int key, bool add) {
    const bytes& k = KEYS[key];
    for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(add ? data[i] + k[i % k.size()] : data[i] - k[i % k.size()]);
}

size_t leafpack_member_at(const archive_members& members, const leafpack_options& o, size_t i) {
    // The plain header is "LEAFPACK" and a u16 count (10 bytes); the ":M" header adds ":M", six
    // fixed bytes and its own count (18 bytes).
    size_t at = o.marked ? 18 : 10;
    for (size_t k = 0; k < i; k++) at += members[k].data.size();
    return at;
}

// The directory is the archive's last 24 * count bytes; with a 1000-byte archive and 2 records,
// record 1 starts at 1000 - 48 + 24 = 976.
size_t leafpack_record_at(const bytes& archive, size_t count, size_t i) { return archive.size() - 24 * count + 24 * i; }

bytes leafpack_archive(const archive_members& members, const leafpack_options& o) {
    // An explicit key wins; otherwise the ":M" form uses key 0 and the plain form key 1.
    const int key = o.key >= 0 ? o.key : o.marked ? 0 : 1;
    bytes out;
    put_str(out, "LEAFPACK");
    if (o.marked) {
        put_str(out, ":M");
        put_str(out, "\x01\x02\x03\x04\x05\x06");
        // The biased count is cut to 16 bits, so it wraps when members.size() + COUNT_BIAS passes
        // 0xFFFF.
        put_u16le(out, (uint16_t)(members.size() + COUNT_BIAS));
    } else {
        put_u16le(out, (uint32_t)members.size());
    }
    bytes directory;
    for (const archive_member& m : members) {
        // With no dot, substr(0, npos) keeps the whole name as the base and the extension stays
        // empty.
        const size_t dot = m.name.rfind('.');
        const std::string base = m.name.substr(0, dot);
        const std::string ext = dot == std::string::npos ? "" : m.name.substr(dot + 1);
        bytes record(24, 0);
        // Base bytes past the eighth are dropped; a shorter base is filled out with base_pad.
        for (size_t i = 0; i < 8; i++) record[i] = i < base.size() ? (uint8_t)base[i] : (uint8_t)o.base_pad;
        // The extension field is bytes 8..11; anything past four bytes is dropped and unused bytes
        // stay zero.
        memcpy(record.data() + 8, ext.data(), std::min<size_t>(ext.size(), 4));
        // The offset is taken before the member is appended, so it is the member's absolute
        // position in the archive.
        const uint32_t offset = (uint32_t)out.size(), size = (uint32_t)m.data.size();
        // Offset at 12 and size at 16, both little-endian; bytes 20..23 stay zero.
        for (int i = 0; i < 4; i++) {
            record[12 + i] = (uint8_t)(offset >> (8 * i));
            record[16 + i] = (uint8_t)(size >> (8 * i));
        }
        directory.insert(directory.end(), record.begin(), record.end());
        // The copy is scrambled so the caller's members stay unchanged; each member's scramble
        // restarts at key byte 0.
        bytes data = m.data;
        leafpack_scramble(data, key, true);
        out.insert(out.end(), data.begin(), data.end());
    }
    // The directory is scrambled as one block starting from key byte 0 and appended after the last
    // member.
    leafpack_scramble(directory, key, true);
    out.insert(out.end(), directory.begin(), directory.end());
    return out;
}

bytes leafpak2_code(const bytes& data, int mode) {
    // Mode 2 selects the 2048-byte ring; every other mode selects the 4096-byte ring.
    const size_t ring_size = mode == 2 ? 2048 : 4096;
    bytes ring(ring_size, 0);
    // w is the next ring write position, starting at 0; filled counts the bytes written so far, so
    // matches look only at written positions.
    size_t w = 0, filled = 0;
    bytes out, items;
    uint8_t flags = 0;
    int count = 0;
    // A group is one flag byte followed by its items; bit k of the flag byte marks item k (bit 0
    // first) as a literal.
    const auto flush = [&] {
        out.push_back(flags);
        out.insert(out.end(), items.begin(), items.end());
        items.clear();
        flags = 0;
        count = 0;
    };
    size_t o = 0;
    while (o < data.size()) {
        size_t best = 0, best_from = 0;
        // Each candidate is compared against the ring as it stands before this item, wrapping from
        // the last filled position back to 0.
        for (size_t from = 0; from < filled; from++) {
            size_t n = 0, q = from;
            // At most 273 bytes, which is 18 plus the 255 that the extra length byte can hold.
            while (n < 273 && o + n < data.size() && ring[q] == data[o + n]) {
                n++;
                if (++q == filled) q = 0;
            }
            if (n > best) best = n, best_from = from;
        }
        size_t produced;
        if (best >= 3) {
            // Lengths 3..17 give codes 0..14; code 15 adds a byte holding length - 18, so a match
            // of 20 becomes code 15 with an extra byte of 2.
            const uint32_t code = best <= 17 ? (uint32_t)(best - 3) : 15;
            // The ring position sits above the 4-bit length code, and the word is written low byte
            // first.
            const uint32_t r = (uint32_t)best_from << 4 | code;
            items.push_back((uint8_t)r);
            items.push_back((uint8_t)(r >> 8));
            if (code == 15) items.push_back((uint8_t)(best - 18));
            produced = best;
        } else {
            flags |= (uint8_t)(1 << count);
            items.push_back(data[o]);
            produced = 1;
        }
        // Whatever the item produced is copied into the ring at w, wrapping at ring_size.
        for (size_t k = 0; k < produced; k++) {
            ring[w] = data[o + k];
            w = (w + 1) % ring_size;
            if (filled < ring_size) filled++;
        }
        o += produced;
        if (++count == 8) flush();
    }
    // A final short group keeps zero in its unused flag bits.
    if (count) flush();
    return out;
}

bytes leafpak2_member(const bytes& code, uint32_t unpacked_size) {
    bytes out;
    // The size counts the 8-byte header as well, so 100 bytes of code give 108.
    put_u32le(out, (uint32_t)code.size() + 8);
    put_u32le(out, unpacked_size);
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

size_t leafpak2_member_at(const std::vector<leafpak2_record>& records, size_t i) {
    // Each record is 28 bytes: 12 name, 4 ignored, 4 size, 4 flag, 4 offset. The data follows the
    // 4-byte count and these records.
    size_t at = 4 + 28 * records.size();
    for (size_t k = 0; k < i; k++) at += records[k].stored.size();
    return at;
}

bytes leafpak2_archive(const std::vector<leafpak2_record>& records) {
    bytes out;
    put_u32le(out, (uint32_t)records.size());
    for (size_t i = 0; i < records.size(); i++) {
        const leafpak2_record& r = records[i];
        bytes name(12, 0);
        memcpy(name.data(), r.name.data(), std::min<size_t>(r.name.size(), 12));
        out.insert(out.end(), name.begin(), name.end());
        put_u32le(out, 0xDEADBEEF);  // ignored
        put_u32le(out, (uint32_t)r.stored.size());
        put_u32le(out, r.flag);
        // An empty member gets offset 0 but adds nothing to later offsets.
        put_u32le(out, r.stored.empty() ? 0 : (uint32_t)leafpak2_member_at(records, i));
    }
    for (const leafpak2_record& r : records) out.insert(out.end(), r.stored.begin(), r.stored.end());
    return out;
}

size_t leafpak3_member_at(const std::vector<leafpak3_record>& records, size_t i) {
    // The header is 32 bytes (28 filler bytes, a u16 count, a u16) and is followed by one 32-byte
    // record per member.
    size_t at = 32 + 32 * records.size();
    for (size_t k = 0; k < i; k++) at += records[k].stored.size();
    return at;
}

bytes leafpak3_archive(const std::vector<leafpak3_record>& records) {
    bytes out(28, 0x5A);
    put_u16le(out, (uint32_t)records.size());
    put_u16le(out, 0x1234);
    const size_t data_start = 32 + 32 * records.size();
    for (size_t i = 0; i < records.size(); i++) {
        const leafpak3_record& r = records[i];
        // Unused record bytes are 0xEE; the name occupies 2..13, the offset 16..19 and the size
        // 24..27.
        bytes record(32, 0xEE);
        for (size_t k = 0; k < 12; k++) {
            const uint8_t c = k < r.name.size() ? (uint8_t)r.name[k] : 0;
            // Each byte's nibbles are swapped, so 0x41 becomes 0x14, while the zero padding stays
            // 0.
            record[2 + k] = (uint8_t)(c << 4 | c >> 4);
        }
        // The offset is relative to the start of the data area, so the first non-empty member is
        // at 0, and an empty member also reads 0.
        const uint32_t offset = r.stored.empty() ? 0 : (uint32_t)(leafpak3_member_at(records, i) - data_start);
        const uint32_t size = (uint32_t)r.stored.size();
        for (int k = 0; k < 4; k++) {
            record[16 + k] = (uint8_t)(offset >> (8 * k));
            record[24 + k] = (uint8_t)(size >> (8 * k));
        }
        out.insert(out.end(), record.begin(), record.end());
    }
    for (const leafpak3_record& r : records) out.insert(out.end(), r.stored.begin(), r.stored.end());
    return out;
}

bytes leafpak3_wrapped(const bytes& data) {
    // There are 12 filler bytes, the length at 12, a filler word at 16, and the data from 20.
    bytes out(12, 0x11);
    put_u32le(out, (uint32_t)data.size());
    put_u32le(out, 0x22222222);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bytes leafpak3_packed(const bytes& code, uint32_t unpacked_size, size_t padding) {
    bytes out(12, 0x33);
    // The header totals 36 bytes, so L covers the header plus the code but not the padding; U
    // lands at 24.
    put_u32le(out, 36 + (uint32_t)code.size());
    put_u32le(out, 0x44444444);
    put_u32le(out, 0x55555555);
    put_u32le(out, unpacked_size);
    put_u32le(out, 0x66666666);
    put_u32le(out, 0x77777777);
    out.insert(out.end(), code.begin(), code.end());
    out.insert(out.end(), padding, 0x99);
    return out;
}

bytes leafpak3_code(const bytes& data) {
    bytes out, literals;
    const auto flush = [&] {
        // A literal run is 0x80 | n with n in 1..31, followed by n bytes; 40 pending literals
        // become 0x9F plus 31 bytes, then 0x89 plus 9 bytes.
        for (size_t i = 0; i < literals.size(); i += 31) {
            const size_t n = std::min<size_t>(31, literals.size() - i);
            out.push_back((uint8_t)(0x80 | n));
            out.insert(out.end(), literals.begin() + (long)i, literals.begin() + (long)(i + n));
        }
        literals.clear();
    };
    size_t o = 0;
    while (o < data.size()) {
        size_t run = 1;
        while (o + run < data.size() && data[o + run] == data[o] && run < 257) run++;
        // Zero runs are checked before byte runs: 2..32 zeros take one byte 0xE0..0xFE, and longer
        // runs take 0xFF followed by run - 2, so 100 zeros become FF 62.
        if (data[o] == 0 && run >= 2) {
            flush();
            if (run <= 32) {
                out.push_back((uint8_t)(0xE0 + run - 2));
            } else {
                out.push_back(0xFF);
                out.push_back((uint8_t)(run - 2));
            }
            o += run;
            continue;
        }
        // A byte run is capped at 33 and written as 0xA1..0xBF followed by the byte; whatever
        // remains of a longer run is coded on the next pass.
        if (run >= 3) {
            run = std::min<size_t>(run, 33);
            flush();
            out.push_back((uint8_t)(0xA0 + run - 2));
            out.push_back(data[o]);
            o += run;
            continue;
        }
        size_t best = 0, best_distance = 0;
        // Copies reach back 1..1023 bytes and may overlap the bytes they produce, since data[o + n
        // - d] is input already seen.
        for (size_t d = 1; d <= 1023 && d <= o; d++) {
            size_t n = 0;
            while (n < 33 && o + n < data.size() && data[o + n - d] == data[o + n]) n++;
            if (n > best) best = n, best_distance = d;
        }
        if (best >= 3) {
            flush();
            // With best - 2 in 1..31 the first byte falls in 0x04..0x7F, below every other code;
            // length 5 at distance 300 gives 0x0D 0x2C.
            out.push_back((uint8_t)((best - 2) << 2 | best_distance >> 8));
            out.push_back((uint8_t)best_distance);
            o += best;
            continue;
        }
        // A pending literal is flushed before any other code is written, so output order matches
        // input order.
        literals.push_back(data[o++]);
    }
    flush();
    return out;
}
