// The FA2 archive writer and its packer.
#include "fa2_writer.h"

namespace {

// Collects control bits MSB first in 32-bit little-endian words. When a word runs out, the next
// one is reserved at the current end of the output, so data bytes written after a bit come after
// the word that holds that bit.
class bit_sink {
public:
    explicit bit_sink(bytes& out) : out_(out) {}
    void bit(uint32_t b) {
        if (used_ == 32) {
            word_at_ = out_.size();
            out_.insert(out_.end(), 4, 0);
            used_ = 0;
        }
        if (b) {
            // Bit number used_ of the word is bit 31 - used_ of the value; byte k of the
            // little-endian word gets mask >> 8k.
            const uint32_t mask = 1u << (31 - used_);
            for (int k = 0; k < 4; k++) out_[word_at_ + k] |= (uint8_t)(mask >> (8 * k));
        }
        used_++;
    }
    void bits(uint32_t v, int n) {
        while (n-- > 0) bit((v >> n) & 1);
    }
    void byte(uint32_t v) { out_.push_back((uint8_t)v); }

private:
    bytes& out_;
    size_t word_at_ = 0;
    uint32_t used_ = 32;
};

// The offset class is coded as leading zeros plus a terminating 1, except for the last class,
// which is four zeros alone; then come the high bits as a byte and the low_bits low bits. The
// classes cover 0..0x1FF, 0x200..0x3FF, 0x400..0x7FF, 0x800..0xFFF and 0x1000..0x1FFF. For
// example, v = 0x450 is class 2: bits 001, rest 0x50, byte 0x14, low bits 00.
void put_offset(bit_sink& s, uint32_t v) {
    static const struct {
        uint32_t base;
        int low_bits;
    } classes[] = {{0x000, 1}, {0x200, 1}, {0x400, 2}, {0x800, 3}, {0x1000, 4}};
    int k = 4;
    for (int i = 0; i < 5; i++)
        if (v < classes[i].base + (0x100u << classes[i].low_bits)) {
            k = i;
            break;
        }
    for (int i = 0; i < k; i++) s.bit(0);
    if (k < 4) s.bit(1);
    const uint32_t rest = v - classes[k].base;
    s.byte(rest >> classes[k].low_bits);
    s.bits(rest, classes[k].low_bits);
}

// Length code: 3 is 1, 4 is 01, 5..6 is 001 plus 1 bit, 7..10 is 0001 plus 2 bits, 11..26 is 00001
// plus 4 bits, and 27..282 is 00000 plus the byte length - 27. Length 9, for instance, is 0001
// then 10.
void put_length(bit_sink& s, uint32_t length) {
    if (length == 3) return s.bit(1);
    s.bit(0);
    if (length == 4) return s.bit(1);
    s.bit(0);
    if (length <= 6) return s.bit(1), s.bits(length - 5, 1);
    s.bit(0);
    if (length <= 10) return s.bit(1), s.bits(length - 7, 2);
    s.bit(0);
    if (length <= 26) return s.bit(1), s.bits(length - 11, 4);
    s.bit(0);
    s.byte(length - 27);
}

}  // namespace

bytes fa2_encode(const std::vector<fa2_code>& codes) {
    bytes out;
    bit_sink s(out);
    for (const fa2_code& c : codes) {
        switch (c.kind) {
        case fa2_code::literal:
            s.bit(1);
            s.byte(c.value);
            break;
        case fa2_code::near_pair:
            // A near pair stores distance - 1 (0..255) in a data byte.
            s.bits(0b010, 3);
            s.byte(c.value - 1);
            break;
        case fa2_code::far_pair:
        case fa2_code::end: {
            // A far pair codes v = distance - 1 (0x100..0x8FE) as the byte (v - 0x100) >> 3 plus 3
            // low bits. The end code uses v = 0x8FF, which no far pair reaches, giving byte 0xFF
            // and bits 111.
            const uint32_t v = c.kind == fa2_code::end ? 0x8FF : c.value - 1;
            s.bits(0b011, 3);
            s.byte((v - 0x100) >> 3);
            s.bits(v - 0x100, 3);
            break;
        }
        case fa2_code::copy:
            s.bits(0b00, 2);
            put_offset(s, c.value - 1);
            put_length(s, c.length);
            break;
        }
    }
    return out;
}

bytes fa2_pack(const bytes& data) {
    std::vector<fa2_code> codes;
    size_t i = 0;
    while (i < data.size()) {
        uint32_t best_len = 0, best_dist = 0;
        // most is the number of bytes left, capped at 282, the longest copy length can code.
        const size_t most = data.size() - i < 282 ? data.size() - i : 282;
        // The source may overlap the current position, so runs are found at distance 1.
        for (uint32_t d = 1; d <= 0x2000 && d <= i; d++) {
            uint32_t len = 0;
            while (len < most && data[i + len] == data[i + len - d]) len++;
            // A pair reaches less far than a copy.
            if (len == 2 && d > 0x8FF) continue;
            // Ties keep the smallest distance, and the search stops at the first match that
            // reaches most.
            if (len > best_len) {
                best_len = len;
                best_dist = d;
                if (len == most) break;
            }
        }
        if (best_len >= 3) {
            codes.push_back({fa2_code::copy, best_dist, best_len});
        } else if (best_len == 2) {
            // Because of the skip above, a length-2 best always has a distance of at most 0x8FF,
            // which the far pair can code.
            codes.push_back({best_dist <= 256 ? fa2_code::near_pair : fa2_code::far_pair, best_dist});
        } else {
            codes.push_back({fa2_code::literal, data[i]});
            // A literal covers one byte, so i advances by one.
            best_len = 1;
        }
        i += best_len;
    }
    codes.push_back({fa2_code::end, 0});
    return fa2_encode(codes);
}

bytes fa2_literals(const bytes& data) {
    std::vector<fa2_code> codes;
    for (uint8_t b : data) codes.push_back({fa2_code::literal, b});
    codes.push_back({fa2_code::end, 0});
    return fa2_encode(codes);
}

fa2_record fa2_stored(const std::string& name, const bytes& data) { return {name, data, (uint32_t)data.size(), false}; }
fa2_record fa2_packed(const std::string& name, const bytes& data) {
    return {name, fa2_pack(data), (uint32_t)data.size(), true};
}

// Members start at 16, after the header, and each one takes its size rounded up to 16: with sizes
// 5 and 20, member 1 starts at 32 and the directory at 64.
uint32_t fa2_member_offset(const std::vector<fa2_record>& records, size_t i) {
    uint32_t at = 16;
    for (size_t k = 0; k < i; k++) at += ((uint32_t)records[k].stored.size() + 15) / 16 * 16;
    return at;
}

uint32_t fa2_directory_offset(const std::vector<fa2_record>& records) {
    return fa2_member_offset(records, records.size());
}

bytes fa2_archive(const std::vector<fa2_record>& records, bool pack_directory) {
    bytes out;
    // The 16-byte header is the signature, the directory packing flag, three zero bytes, the
    // directory offset and the record count.
    put_str(out, std::string("FA2\0", 4));
    put_u8(out, pack_directory ? 1 : 0);
    out.insert(out.end(), 3, 0);
    put_u32le(out, fa2_directory_offset(records));
    put_u32le(out, (uint32_t)records.size());
    for (const fa2_record& r : records) {
        out.insert(out.end(), r.stored.begin(), r.stored.end());
        while (out.size() % 16) out.push_back(0xEE);
    }
    bytes directory;
    for (const fa2_record& r : records) {
        // Each directory entry is 32 bytes: a 15-byte name, cut or zero-padded, then a flag byte,
        // 8 filler bytes, the unpacked size and the stored size.
        bytes name(r.name.begin(), r.name.end());
        name.resize(15, 0);
        directory.insert(directory.end(), name.begin(), name.end());
        put_u8(directory, r.packed ? 0x02 : 0x00);
        directory.insert(directory.end(), 8, 0x55);
        put_u32le(directory, r.unpacked_size);
        put_u32le(directory, (uint32_t)r.stored.size());
    }
    // A packed directory still starts at the offset in the header; its packed size is recorded
    // nowhere.
    if (pack_directory) directory = fa2_pack(directory);
    out.insert(out.end(), directory.begin(), directory.end());
    return out;
}
