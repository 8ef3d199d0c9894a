// Elf DAT test archives and the packed member code.
#include "elfdat_writer.h"

#include <algorithm>

// The directory starts at 258 + 2n and holds 6-byte entries (u32 word, u16 size), so the data area
// begins at 258 + 8n, the value elfdat_data_start returns.
bytes elfdat_archive(const std::vector<elfdat_member>& members) {
    const uint32_t n = (uint32_t)members.size();
    bytes b(256, 0xA5);
    put_u16le(b, n);
    for (uint32_t i = 0; i < n; i++) put_u16le(b, 0x7777);
    // next places the implicit members one after another; end tracks the furthest byte of any
    // member, so an explicit offset past the others enlarges the file.
    uint32_t next = elfdat_data_start(n), end = next;
    std::vector<uint32_t> offsets;
    for (const elfdat_member& m : members) {
        // An explicit offset does not move next, so later implicit members continue from where the
        // earlier implicit ones ended.
        const uint32_t at = m.offset ? m.offset : next;
        offsets.push_back(at);
        if (!m.offset) next += (uint32_t)m.stored.size();
        end = std::max(end, at + (uint32_t)m.stored.size());
    }
    for (uint32_t i = 0; i < n; i++) {
        // The offset must fit in bits 0..23, because bit 24 carries the packed flag.
        put_u32le(b, offsets[i] | (members[i].packed ? 1u << 24 : 0) | 0xFE000000u);  // bits 25-31 are ignored
        put_u16le(b, (uint32_t)members[i].stored.size());
    }
    // Gaps are left as zeros; where members overlap, the one later in the list wins, because
    // copying goes in list order.
    b.resize(end, 0);
    for (uint32_t i = 0; i < n; i++) std::copy(members[i].stored.begin(), members[i].stored.end(), b.begin() + offsets[i]);
    return b;
}

// used_ starts at 8, so the first command reserves a flag byte; every eighth command after that
// reserves a fresh one in front of itself. Command k of a group sets bit k when it is a copy.
void elfdat_code::command(bool copy) {
    if (used_ == 8) {
        flag_at_ = out_.size();
        out_.push_back(0);
        used_ = 0;
    }
    if (copy) out_[flag_at_] |= (uint8_t)(1u << used_);
    used_++;
}

void elfdat_code::literal(uint8_t b) {
    command(false);
    out_.push_back(b);
}

void elfdat_code::copy(uint32_t distance, uint32_t length) {
    command(true);
    out_.push_back((uint8_t)distance);
    // Distance 0x123 with length 5 gives the bytes 0x23 and 0x21: length minus 3 goes in the high
    // nibble, distance bits 8..11 in the low nibble.
    out_.push_back((uint8_t)((length - 3) << 4 | (distance >> 8 & 15)));
}

void elfdat_code::long_copy(uint32_t distance, uint8_t length) {
    cut_long_copy(distance);
    out_.push_back(length);
}

void elfdat_code::cut_long_copy(uint32_t distance) {
    command(true);
    out_.push_back((uint8_t)distance);
    // A high nibble of 0xF, which the short form cannot reach because its lengths stop at 17,
    // marks the long form.
    out_.push_back((uint8_t)(0xF0 | (distance >> 8 & 15)));
}

bytes elfdat_pack(const bytes& data) {
    elfdat_code code;
    size_t at = 0;
    while (at < data.size()) {
        size_t best = 0, best_distance = 0;
        // The source may overlap the bytes being produced, so n can exceed distance and a single
        // earlier byte can repeat as a run.
        for (size_t distance = 1; distance <= 4095 && distance <= at; distance++) {
            size_t n = 0;
            while (n < 255 && at + n < data.size() && data[at + n - distance] == data[at + n]) n++;
            if (n > best) {
                best = n;
                best_distance = distance;
            }
        }
        // Lengths 3..17 take the short form and 18..255 the long form. Ties keep the smallest
        // distance because only a strictly longer match replaces the best one.
        if (best >= 3) {
            if (best <= 17)
                code.copy((uint32_t)best_distance, (uint32_t)best);
            else
                code.long_copy((uint32_t)best_distance, (uint8_t)best);
            at += best;
        } else {
            code.literal(data[at++]);
        }
    }
    return code.data();
}
