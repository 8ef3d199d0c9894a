// Test encoders of the LEAF pictures.
#include "leaf_writer.h"

#include <unordered_map>

leaf_lzss_format leaf_rows_format() {
    leaf_lzss_format f;
    f.literal_flag = true;
    f.invert_flags = f.invert_literals = f.invert_references = true;
    return f;
}

leaf_lzss_format lfg_plain_format() { return leaf_lzss_format{}; }

leaf_lzss_format lfg_inverted_format() {
    leaf_lzss_format f;
    f.invert_flags = f.invert_literals = f.invert_references = true;
    f.split_position = true;
    return f;
}

leaf_lzss_format lfb_format() {
    leaf_lzss_format f;
    f.literal_flag = false;
    f.invert_literals = f.invert_references = true;
    return f;
}

// Greedy LZSS: a literal or a 2-byte reference of 12-bit ring position and 4-bit length minus 3
// (3..18 bytes), items grouped eight to a flag byte.
bytes leaf_lzss_pack(const bytes& data, const leaf_lzss_format& f, bool literals_only) {
    // The ring seen as 4096 zero bytes in front of the data: a byte at index q of this history sits at ring
    // position (q - 18) mod 4096 and can be copied while it is at most 4096 bytes back.
    const size_t lead = 4096;
    bytes history(lead, 0);
    history.insert(history.end(), data.begin(), data.end());
    std::unordered_map<uint32_t, std::vector<size_t>> chains;
    auto key = [&](size_t q) {
        return (uint32_t)history[q] | (uint32_t)history[q + 1] << 8 | (uint32_t)history[q + 2] << 16;
    };
    // Seeds the chains with the zero lead so early runs of zeros can be copied from the ring.
    for (size_t q = 0; q + 2 < lead; q++) chains[key(q)].push_back(q);

    bytes out;
    size_t flag_at = 0;
    int flag_bits = 8;
    // A flag byte is opened before the first item of each group of eight, so it precedes those
    // items' bytes; bits are used from bit 7 down.
    auto flag = [&](bool literal) {
        if (flag_bits == 8) {
            flag_at = out.size();
            out.push_back(f.invert_flags ? 0xFF : 0x00);
            flag_bits = 0;
        }
        // Only items matching literal_flag flip their bit away from the flag byte's start value.
        if (literal == f.literal_flag) out[flag_at] ^= (uint8_t)(0x80 >> flag_bits);
        flag_bits++;
    };

    size_t i = lead;
    while (i < history.size()) {
        size_t best_len = 0, best_q = 0;
        // A key needs three bytes, so the last two bytes of the data are always literals.
        if (!literals_only && i + 2 < history.size()) {
            auto it = chains.find(key(i));
            if (it != chains.end()) {
                const std::vector<size_t>& chain = it->second;
                int tried = 0;
                // Candidates are tried newest first, at most 256; once one is more than 4096 back,
                // all older ones are too.
                for (auto q = chain.rbegin(); q != chain.rend() && tried < 256; ++q, ++tried) {
                    if (i - *q > 4096) break;
                    size_t len = 0;
                    while (len < 18 && i + len < history.size() && history[*q + len] == history[i + len]) len++;
                    // Strictly longer wins, so among equal lengths the nearest candidate is kept.
                    if (len > best_len) {
                        best_len = len;
                        best_q = *q;
                    }
                }
            }
        }
        size_t step = 1;
        if (best_len >= 3) {
            flag(false);
            // History index q sits at ring position (q - 18) mod 4096: the first data byte, q =
            // 4096, is at 0xFEE.
            uint32_t position = (uint32_t)((best_q - 18) & 0xFFF);
            uint32_t length = (uint32_t)(best_len - 3);
            uint8_t b0, b1;
            // For position 0xFEE and length 2, the split form gives 0xEE, 0xF2; the plain form
            // writes the word 0xFEE2 low byte first, 0xE2, 0xFE.
            if (f.split_position) {
                b0 = (uint8_t)(position & 0xFF);
                b1 = (uint8_t)((position >> 8) << 4 | length);
            } else {
                uint32_t word = position << 4 | length;
                b0 = (uint8_t)word;
                b1 = (uint8_t)(word >> 8);
            }
            out.push_back(f.invert_references ? (uint8_t)~b0 : b0);
            out.push_back(f.invert_references ? (uint8_t)~b1 : b1);
            step = best_len;
        } else {
            flag(true);
            out.push_back(f.invert_literals ? (uint8_t)~history[i] : history[i]);
        }
        // Every position consumed, inside a copy too, enters its chain so later searches can reach
        // it.
        for (size_t k = 0; k < step; k++, i++)
            if (i + 2 < history.size()) chains[key(i)].push_back(i);
    }
    return out;
}

bytes leaf_rows8(const bytes& pixels, uint32_t width, uint32_t height) {
    bytes rows;
    // Writes the rows in reverse order, e.g. height 3 gives rows 2, 1, 0; pixels must hold width x
    // height bytes.
    for (uint32_t y = height; y-- > 0;)
        rows.insert(rows.end(), pixels.begin() + (long)(y * width), pixels.begin() + (long)((y + 1) * width));
    return rows;
}

bytes leaf_rows555(const std::vector<uint16_t>& words, uint32_t width, uint32_t height) {
    bytes rows;
    for (uint32_t y = height; y-- > 0;)
        for (uint32_t x = 0; x < width; x++) put_u16le(rows, words[y * width + x]);
    return rows;
}

bytes lf2_file(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint16_t transparent, uint16_t b,
               const std::vector<uint32_t>& palette, const bytes& packed) {
    bytes f;
    put_str(f, "LEAF256");
    put_u8(f, 0);
    put_u16le(f, x);
    put_u16le(f, y);
    put_u16le(f, width);
    put_u16le(f, height);
    // The fixed header is 24 bytes, so this field is the offset where the packed data begins after
    // 3 bytes per colour.
    put_u16le(f, (uint32_t)(24 + 3 * palette.size()));
    put_u16le(f, transparent);
    put_u16le(f, b);
    put_u16le(f, (uint32_t)palette.size());
    for (uint32_t c : palette) {
        // Colours are written low byte first: blue, green, red for 0xRRGGBB.
        put_u8(f, c & 0xFF);
        put_u8(f, (c >> 8) & 0xFF);
        put_u8(f, (c >> 16) & 0xFF);
    }
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}

bytes lf3_file(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& packed, uint32_t data_offset,
               uint32_t key) {
    bytes f;
    put_str(f, "LEAF64K");
    put_u8(f, 0);
    put_u16le(f, x);
    put_u16le(f, y);
    put_u16le(f, width);
    put_u16le(f, height);
    // data_offset and key are written as given, after a 24-byte header.
    put_u32le(f, data_offset);
    put_u32le(f, key);
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}

bytes lc3_file(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& mask_packed,
               const bytes& colour_packed) {
    bytes f;
    put_str(f, "LEAFC64");
    put_u8(f, 0);
    put_u16le(f, x);
    put_u16le(f, y);
    put_u16le(f, width);
    put_u16le(f, height);
    // The mask starts right after the 28-byte header, and the colour data right after the mask.
    put_u32le(f, 28);
    put_u32le(f, (uint32_t)(28 + mask_packed.size()));
    put_u32le(f, 0xFFFFFFFF);
    f.insert(f.end(), mask_packed.begin(), mask_packed.end());
    f.insert(f.end(), colour_packed.begin(), colour_packed.end());
    return f;
}

namespace {

// Two pixels into one byte: plain puts bits 3..0 of the left pixel at bits 7, 5, 3, 1 and of the right one at
// 6, 4, 2, 0; inverted puts them at 1, 3, 5, 7 and 0, 2, 4, 6.
uint8_t interleave(int left, int right, bool inverted) {
    uint8_t b = 0;
    for (int j = 0; j < 4; j++) {
        int lbit = (left >> j) & 1, rbit = (right >> j) & 1;
        if (!inverted) {
            // A left pixel of 1 and a right of 0 give 0x02 plain and 0x80 inverted.
            b |= (uint8_t)(lbit << (2 * j + 1) | rbit << (2 * j));
        } else {
            b |= (uint8_t)(lbit << (7 - 2 * j) | rbit << (6 - 2 * j));
        }
    }
    return b;
}

}  // namespace

bytes lfg_unpacked(const bytes& pixels, uint32_t units, uint32_t rows, uint8_t layout, bool inverted) {
    // Each unit is 8 pixels packed into 4 bytes, two pixels per byte, so pixels must hold 8 x
    // units x rows entries.
    const uint32_t width = 8 * units;
    auto unit_byte = [&](uint32_t row, uint32_t unit, int k) {
        const uint8_t* p = &pixels[row * width + 8 * unit + 2 * k];
        return interleave(p[0], p[1], inverted);
    };
    bytes out;
    // Layout 1 writes row by row; any other layout writes each unit's byte column k through all
    // rows, then the next k, so units 2 and rows 3 put unit 0's k = 0 bytes of rows 0, 1, 2 first.
    if (layout == 1) {
        for (uint32_t r = 0; r < rows; r++)
            for (uint32_t u = 0; u < units; u++)
                for (int k = 0; k < 4; k++) out.push_back(unit_byte(r, u, k));
    } else {
        for (uint32_t u = 0; u < units; u++)
            for (int k = 0; k < 4; k++)
                for (uint32_t r = 0; r < rows; r++) out.push_back(unit_byte(r, u, k));
    }
    return out;
}

bytes lfg_file(const lfg_fields& h, uint32_t unpacked_size, const bytes& packed) {
    bytes f;
    put_str(f, "LEAFCODE");
    // Sixteen colours of three 4-bit levels packed two colours per 3 bytes, 24 bytes in all.
    for (int k = 0; k < 8; k++) {
        const uint8_t* e = h.levels[2 * k];
        const uint8_t* o = h.levels[2 * k + 1];
        put_u8(f, (uint32_t)(e[0] << 4 | e[1]));  // red, green of the even colour
        put_u8(f, (uint32_t)(e[2] << 4 | o[0]));  // blue of the even, red of the odd colour
        put_u8(f, (uint32_t)(o[1] << 4 | o[2]));  // green, blue of the odd colour
    }
    put_u16le(f, h.x0);
    put_u16le(f, h.y0);
    put_u16le(f, h.x1);
    put_u16le(f, h.y1);
    put_u8(f, h.layout);
    put_u8(f, h.transparent);
    put_u16le(f, 0);
    // unpacked_size is written as given, not checked against packed.
    put_u32le(f, unpacked_size);
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}

bytes lfb_file(const bytes& bmp) {
    bytes f;
    // The u32 size of the unpacked data precedes the packed stream.
    put_u32le(f, (uint32_t)bmp.size());
    bytes packed = leaf_lzss_pack(bmp, lfb_format());
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}
