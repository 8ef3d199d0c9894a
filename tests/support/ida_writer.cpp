// The IDA archive writer and its member packer.
#include "ida_writer.h"

#include "deflate_writer.h"

namespace {

// A length below 64 goes into the code byte itself, ORed with code_bits (0 for copies, 0x40 for
// runs). A repeat of the previous length at 64 or more takes 0x82 with no field. Otherwise the
// code is 0x80 with a byte, 0x81 with a u16, or 0x83 with a u32; for example, 300 becomes 0x81,
// 0x2C, 0x01. Every length becomes the new previous.
void put_length(bytes& out, uint32_t code_bits, uint32_t length, uint32_t* previous) {
    if (length < 64) {
        out.push_back((uint8_t)(code_bits | length));
    } else if (length == *previous) {
        out.push_back((uint8_t)(0x82 | code_bits));
    } else if (length <= 0xFF) {
        out.push_back((uint8_t)(0x80 | code_bits));
        out.push_back((uint8_t)length);
    } else if (length <= 0xFFFF) {
        out.push_back((uint8_t)(0x81 | code_bits));
        put_u16le(out, length);
    } else {
        out.push_back((uint8_t)(0x83 | code_bits));
        put_u32le(out, length);
    }
    *previous = length;
}

}  // namespace

bytes ida_runs(const bytes& data) {
    bytes out;
    // The first code's previous length is the number of code bytes, unknown here: never refer to it.
    uint32_t previous = 0xFFFFFFFF;
    size_t i = 0, literal_start = 0;
    // Writes the pending stretch, from literal_start up to end, as one copy code followed by those
    // bytes. An empty stretch writes nothing.
    auto flush_literals = [&](size_t end) {
        if (end > literal_start) {
            put_length(out, 0, (uint32_t)(end - literal_start), &previous);
            out.insert(out.end(), data.begin() + (long)literal_start, data.begin() + (long)end);
        }
    };
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && data[i + run] == data[i]) run++;
        // Runs of 4 or more become a run code and the repeated byte; shorter runs stay in the
        // pending copy stretch. For example, AAAAB becomes 0x44 'A', then 0x01 'B'.
        if (run >= 4) {
            flush_literals(i);
            put_length(out, 0x40, (uint32_t)run, &previous);
            out.push_back(data[i]);
            i += run;
            literal_start = i;
        } else {
            i += run;
        }
    }
    flush_literals(data.size());
    return out;
}

// Steps apply in order: NOT, XOR with the key, then subtracting the key. The key starts as the low
// byte of seed and then becomes the previous input byte, taken before any step.
bytes ida_transform(const bytes& plain, uint32_t flags, uint32_t seed) {
    bytes out;
    uint8_t key = (uint8_t)seed;
    for (uint8_t v : plain) {
        uint8_t b = v;
        if (flags & IDA_NOT) b = (uint8_t)~b;
        if (flags & IDA_XOR) b ^= key;
        if (flags & IDA_ADD) b = (uint8_t)(b - key);
        out.push_back(b);
        key = v;
    }
    return out;
}

// With IDA_RLE, the run codes are preceded by the u32 size of the zlib data they expand to. The
// transform applies only to packed members.
bytes ida_member(const bytes& data, uint32_t flags, uint32_t seed) {
    if (!(flags & IDA_PACKED)) return data;
    bytes plain = zlib_pack(data);
    if (flags & IDA_RLE) {
        bytes coded;
        put_u32le(coded, (uint32_t)plain.size());
        const bytes runs = ida_runs(plain);
        coded.insert(coded.end(), runs.begin(), runs.end());
        plain = coded;
    }
    return ida_transform(plain, flags, seed);
}

// The 8 bytes of magic and header value, plus 4 for the terminating zero record length, come
// first. Then each record takes 47 + name length bytes: 28 bytes of u32 fields, 16 filler bytes,
// the name length byte, the name, and a u16. For example, a single record named "a" puts its
// member at 8 + 4 + 48 = 60.
uint32_t ida_member_offset(const std::vector<ida_record>& records, size_t i) {
    uint32_t at = 8 + 4;
    for (const ida_record& r : records) at += 47 + (uint32_t)r.name.size();
    for (size_t k = 0; k < i; k++) at += (uint32_t)records[k].stored.size();
    return at;
}

bytes ida_archive(const std::vector<ida_record>& records, uint32_t header_value) {
    bytes out;
    put_str(out, std::string("XAF\0", 4));
    put_u32le(out, header_value);
    for (size_t i = 0; i < records.size(); i++) {
        const ida_record& r = records[i];
        // Each record begins with its own length, the same 47 + name length that ida_member_offset
        // counts.
        put_u32le(out, 47 + (uint32_t)r.name.size());
        put_u32le(out, ida_member_offset(records, i));
        put_u32le(out, (uint32_t)r.stored.size());
        // These two fields, the 16 filler bytes and the trailing u16 are written with fixed byte
        // patterns.
        put_u32le(out, 0xAAAAAAAA);
        put_u32le(out, 0xBBBBBBBB);
        put_u32le(out, r.flags);
        put_u32le(out, r.seed);
        out.insert(out.end(), 16, 0xCC);
        put_u8(out, (uint32_t)r.name.size());
        put_str(out, r.name);
        put_u16le(out, 0xDDDD);
    }
    put_u32le(out, 0);
    for (const ida_record& r : records) out.insert(out.end(), r.stored.begin(), r.stored.end());
    // The reader wants a window of at least 64 bytes.
    while (out.size() < 64) out.push_back(0);
    return out;
}
