// The HAR archive writer and its byte pair encoder.
#include "har_writer.h"

#include <algorithm>

// Codes are walked in order: runs of two or more literal codes, or any run reaching the end,
// become a skip byte 127 + count and then one entry; other codes go in groups headed by count - 1.
// E.g. with only 65 -> (1, 2): 192 then 1, 2; 254 then 193; then 189.
bytes bpe_table(const std::map<uint8_t, std::pair<uint8_t, uint8_t>>& pairs) {
    // A code whose left half is itself is a byte: its entry has no right half.
    auto is_literal = [&](uint32_t c) {
        const auto p = pairs.find((uint8_t)c);
        return p == pairs.end() || p->second.first == c;
    };
    auto put_entry = [&](bytes& out, uint32_t c) {
        const auto p = pairs.find((uint8_t)c);
        if (is_literal(c)) {
            out.push_back((uint8_t)c);
        } else {
            out.push_back(p->second.first);
            out.push_back(p->second.second);
        }
    };
    bytes out;
    uint32_t c = 0;
    while (c < 256) {
        uint32_t run = 0;
        while (c + run < 256 && is_literal(c + run)) run++;
        if (run >= 2 || c + run == 256) {
            // A skip covers at most 127 codes, so its byte stays within 128..254.
            const uint32_t skip = run < 127 ? run : 127;
            out.push_back((uint8_t)(127 + skip));
            c += skip;
            if (c == 256) break;
            put_entry(out, c++);  // a skip is always followed by one entry
            continue;
        }
        // A group of entries up to the next run of literals.
        uint32_t k = 0;
        while (c + k < 256 && k < 128 && !(is_literal(c + k) && c + k + 1 < 256 && is_literal(c + k + 1))) k++;
        if (k == 0) k = 1;
        // The group header is k - 1 (0..127); the group stops before two literals in a row so the
        // next pass can skip them.
        out.push_back((uint8_t)(k - 1));
        for (uint32_t i = 0; i < k; i++) put_entry(out, c++);
    }
    return out;
}

bytes bpe_block(const std::map<uint8_t, std::pair<uint8_t, uint8_t>>& pairs, const bytes& codes) {
    bytes out = bpe_table(pairs);
    put_u16be(out, (uint32_t)codes.size());
    out.insert(out.end(), codes.begin(), codes.end());
    return out;
}

bytes bpe_pack(const bytes& data, size_t block_size) {
    bytes out;
    // Empty data gives no blocks at all.
    for (size_t at = 0; at < data.size(); at += block_size) {
        bytes codes(data.begin() + (long)at, data.begin() + (long)std::min(data.size(), at + block_size));
        std::map<uint8_t, std::pair<uint8_t, uint8_t>> pairs;
        for (;;) {
            bool used[256] = {};
            for (uint8_t b : codes) used[b] = true;
            // Pair codes, and the codes their pairs expand through, are taken.
            for (const auto& p : pairs) used[p.first] = used[p.second.first] = used[p.second.second] = true;
            // Reusing a code already in the table would change what an earlier pair expands to, so
            // only codes neither in the block nor in the table are free.
            int free_code = -1;
            for (int c = 0; c < 256 && free_code < 0; c++)
                if (!used[c]) free_code = c;
            std::map<std::pair<uint8_t, uint8_t>, int> counts;
            // Overlapping pairs are all counted, so three equal codes count their pair twice even
            // though the replacement below makes only one.
            for (size_t i = 0; i + 1 < codes.size(); i++) counts[{codes[i], codes[i + 1]}]++;
            std::pair<uint8_t, uint8_t> best{};
            int best_count = 0;
            // The map iterates in ascending order and only a strictly larger count replaces best,
            // so ties go to the lowest pair.
            for (const auto& [pair, n] : counts)
                if (n > best_count) best = pair, best_count = n;
            if (free_code < 0 || best_count < 3) break;
            pairs[(uint8_t)free_code] = best;
            bytes next;
            // Replacement goes left to right without overlap: after a match the second code is
            // skipped.
            for (size_t i = 0; i < codes.size(); i++) {
                if (i + 1 < codes.size() && codes[i] == best.first && codes[i + 1] == best.second) {
                    next.push_back((uint8_t)free_code);
                    i++;
                } else {
                    next.push_back(codes[i]);
                }
            }
            codes = next;
        }
        const bytes block = bpe_block(pairs, codes);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

har_record har_member(const std::string& name, const bytes& data) {
    return {name, bpe_pack(data), (uint32_t)data.size()};
}

// Each record header is 12 bytes plus the name (3 for BP1, 1 length byte, two 4-byte sizes);
// earlier members add header and packed bytes, member i only its header. E.g. a first member named
// a starts at 13.
uint32_t har_member_offset(const std::vector<har_record>& records, size_t i) {
    uint32_t at = 0;
    for (size_t k = 0; k <= i; k++) {
        at += 12 + (uint32_t)records[k].name.size();
        if (k < i) at += (uint32_t)records[k].packed.size();
    }
    return at;
}

bytes har_archive(const std::vector<har_record>& records) {
    bytes out;
    for (const har_record& r : records) {
        put_str(out, "BP1");
        // The length byte counts the two sizes and the name that follow it.
        put_u8(out, 8 + (uint32_t)r.name.size());
        put_u32be(out, (uint32_t)r.packed.size());
        put_u32be(out, r.unpacked_size);
        put_str(out, r.name);
        out.insert(out.end(), r.packed.begin(), r.packed.end());
    }
    return out;
}
