// The Ylz container for tests, written from the table that opens multipictures/chd-multi/ylz.cpp.
#include "ylz_writer.h"

// Reserves the first flag word at offset 0 as two zero bytes that bit() then fills.
ylz_code_writer::ylz_code_writer(uint8_t byte_key, uint16_t flag_key) : byte_key(byte_key), flag_key(flag_key) {
    words.push_back(0);
    out = {0, 0};
}

void ylz_code_writer::bit(uint32_t b) {
    // Bits go into the current word from its low bit. Data bytes pushed in between land after that
    // word, which is why its offset is kept in words.
    if (b) out[words.back() + used / 8] |= (uint8_t)(1u << (used % 8));
    // After 16 bits a fresh word is reserved at the current end, ahead of the data bytes that
    // follow it.
    if (++used == 16) {
        words.push_back(out.size());
        out.push_back(0);
        out.push_back(0);
        used = 0;
    }
}

void ylz_code_writer::literal(uint8_t b) {
    bit(1);
    byte(b);
}

void ylz_code_writer::long_match(uint32_t back, uint32_t length) {
    // back 1 is stored as 8191: its low 8 bits go in the first byte and its high 5 bits above 3
    // length bits. Lengths 3..9 go in those 3 bits as 1..7, while longer ones leave the bits 0 and
    // add a byte, so 264 adds 255.
    const uint32_t v = 8192 - back;
    bit(0);
    bit(1);
    byte((uint8_t)(v & 255));
    if (length <= 9) {
        byte((uint8_t)((v >> 8) << 3 | (length - 2)));
    } else {
        byte((uint8_t)((v >> 8) << 3));
        byte((uint8_t)(length - 9));
    }
}

void ylz_code_writer::short_match(uint32_t back, uint32_t length) {
    bit(0);
    bit(0);
    // The length 2..5 takes two bits, high bit first, and back 1 is written as 255.
    bit((length - 2) >> 1);
    bit((length - 2) & 1);
    byte((uint8_t)(256 - back));
}

void ylz_code_writer::end() {
    bit(0);
    bit(1);
    byte(0);
    byte(0);
    byte(0);
}

bytes ylz_code_writer::data() const {
    bytes d = out;
    for (size_t at : words) {
        // flag_key is applied only here, so bit() can OR into plain words. Data bytes were already
        // XORed with byte_key as they were added.
        d[at] ^= (uint8_t)flag_key;
        d[at + 1] ^= (uint8_t)(flag_key >> 8);
    }
    return d;
}

bytes ylz_pack(const bytes& data, uint8_t byte_key, uint16_t flag_key) {
    ylz_code_writer w(byte_key, flag_key);
    size_t i = 0;
    while (i < data.size()) {
        size_t best = 0, best_back = 0;
        // Every distance up to 8192 that stays inside the data is tried, and the shortest distance
        // of the longest match wins. Matches are capped at 264 and may overlap the bytes being
        // produced.
        for (size_t d = 1; d <= 8192 && d <= i; d++) {
            size_t n = 0;
            while (n < 264 && i + n < data.size() && data[i + n] == data[i + n - d]) n++;
            if (n > best) {
                best = n;
                best_back = d;
            }
        }
        if (best >= 3) {
            w.long_match((uint32_t)best_back, (uint32_t)best);
            i += best;
        } else if (best == 2 && best_back <= 256) {
            w.short_match((uint32_t)best_back, 2);
            i += 2;
        } else {
            w.literal(data[i++]);
        }
    }
    w.end();
    return w.data();
}

bytes ylz_container(const bytes& packed, uint32_t unpacked_size) {
    bytes out;
    put_u32le(out, 0x017A6C59);
    put_u32le(out, unpacked_size);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}
