// Test encoders of the ED8 family.
#include "ed8_writer.h"

#include <stdexcept>

namespace {

const uint8_t sig4[4] = {0x8D, 0x5D, 0x8C, 0xCB};

void put_sig4(bytes& b) { b.insert(b.end(), sig4, sig4 + 4); }

}  // namespace

// ---- ED8 ----

bytes ed8_file(uint16_t width, uint16_t height, uint8_t coding, const std::vector<uint32_t>& palette,
               const bytes& data, const bytes& extra) {
    bytes f;
    put_str(f, ".8Bit");
    put_sig4(f);
    put_u8(f, 0);
    put_u8(f, coding);
    put_u8(f, 0);
    put_u8(f, 0);
    put_u8(f, 0);
    put_u16le(f, width);
    put_u16le(f, height);
    put_u16le(f, (uint32_t)palette.size());
    put_u16le(f, (uint32_t)extra.size());
    put_u32le(f, (uint32_t)data.size());
    // Each colour is written low byte first, so 0xRRGGBB is stored as blue, green, red.
    for (uint32_t c : palette) {
        put_u8(f, c & 0xFF);
        put_u8(f, (c >> 8) & 0xFF);
        put_u8(f, (c >> 16) & 0xFF);
    }
    f.insert(f.end(), extra.begin(), extra.end());
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

bytes ed8_blocks(const bytes& data, size_t block_size) {
    bytes out;
    // Each block carries a CX tag, two fixed filler words and its own length. Ten bytes in blocks
    // of 4 give blocks of 4, 4 and 2, and empty data give no block.
    for (size_t at = 0; at < data.size(); at += block_size) {
        size_t n = data.size() - at < block_size ? data.size() - at : block_size;
        put_str(out, "CX");
        put_u32le(out, 0x12345678);
        put_u16le(out, (uint32_t)n);
        put_u16le(out, 0xABCD);
        out.insert(out.end(), data.begin() + (long)at, data.begin() + (long)(at + n));
    }
    return out;
}

bytes ed8_block_code(const bytes& pixels) {
    // Positions before the start read as 0, so a picture that opens with zeros can copy them from
    // there.
    auto value = [&](int64_t i) -> uint8_t { return i < 0 ? 0 : pixels[(size_t)i]; };
    bytes out;
    size_t i = 0;
    while (i < pixels.size()) {
        size_t best_len = 0;
        int best_d = 0;
        // Ties keep the nearest distance. The length cap of 258 is the largest length byte, 255,
        // plus 3.
        for (int d = 1; d <= 256; d++) {
            int64_t dist = d;  // distance byte 0 reaches the whole ring back
            size_t len = 0;
            while (len < 258 && i + len < pixels.size() && value((int64_t)(i + len) - dist) == pixels[i + len]) len++;
            if (len > best_len) {
                best_len = len;
                best_d = d == 256 ? 0 : d;
            }
        }
        // A copy of 3 or more is written as FF, the distance and length - 3: three zeros at the
        // start become FF 01 00.
        if (best_len >= 3) {
            out.push_back(0xFF);
            out.push_back((uint8_t)best_d);
            out.push_back((uint8_t)(best_len - 3));
            i += best_len;
        } else {
            // Since 0xFF opens every copy, a pixel of that value can only be written inside a
            // copy.
            if (pixels[i] == 0xFF) throw std::runtime_error("ED8 block coding: pixel 0xFF needs a copy");
            out.push_back(pixels[i++]);
        }
    }
    return out;
}

bytes ed8_bit_code(const bytes& pixels, uint16_t width) {
    const int64_t w = width;
    // The 14 distances are position codes 0..13. On narrow pictures some of them are 0 or below,
    // such as w - 2 for width 1, and match skips those.
    const int64_t distances[14] = {1,     w,         2,         w + 1,     w - 1,     2 * w, w + 2,
                                   w - 2, 2 * w + 2, 2 * w + 1, 2 * w - 1, 2 * w - 2, 3 * w, 3 * w + 1};
    const size_t n = pixels.size();
    auto value = [&](int64_t i) -> uint8_t { return i < 0 ? 0 : pixels[(size_t)i]; };
    auto match = [&](size_t i, unsigned c) -> size_t {
        if (distances[c] <= 0) return 0;
        size_t len = 0;
        while (i + len < n && value((int64_t)(i + len) - distances[c]) == pixels[i + len]) len++;
        // Codes 0 and 1 may copy a single pixel, while the other codes need two. The length code
        // stores len less this minimum.
        return len < (c > 1 ? 2u : 1u) ? 0 : len;
    };
    auto best = [&](size_t i, int except, unsigned* code) -> size_t {
        size_t best_len = 0;
        for (unsigned c = 0; c < 14; c++) {
            if ((int)c == except) continue;
            size_t len = match(i, c);
            if (len > best_len) {
                best_len = len;
                *code = c;
            }
        }
        return best_len;
    };
    bit_writer bw = writer_for_lsb_bitstream32_rev();
    size_t i = 0;
    // Each round opens with an 8-bit literal pixel. A following 1 bit means another literal comes
    // next, and a 0 bit starts a chain of copies.
    while (i < n) {
        bw.put_bits(8, pixels[i++]);
        if (i == n) break;
        unsigned c = 0;
        if (best(i, -1, &c) == 0) {
            bw.put_bit(1);
            continue;
        }
        bw.put_bit(0);
        put_position_code14(bw, c);
        // A copy runs until the pixel at its distance differs, so its own code cannot match at the
        // next position. Writing that code again therefore ends the chain with a literal, and the
        // next copy is searched among the other codes.
        for (;;) {
            size_t len = match(i, c);
            put_length_code(bw, (uint32_t)(len - (c > 1 ? 2 : 1)));
            i += len;
            if (i == n) break;
            unsigned next = 0;
            if (best(i, (int)c, &next) == 0) {
                put_position_code14(bw, c);
                break;
            }
            put_position_code14(bw, next);
            c = next;
        }
    }
    return bw.finish();
}

// ---- EDT ----

bytes edt_file(uint16_t width, uint16_t height, const bytes& stream, const bytes& literals, const bytes& extra,
               uint8_t flags, uint32_t word18) {
    bytes f;
    put_str(f, ".TRUE");
    put_sig4(f);
    put_u8(f, 0);
    put_u8(f, 0);
    put_u8(f, flags);
    put_u8(f, 0);
    put_u8(f, 0);
    put_u16le(f, width);
    put_u16le(f, height);
    put_u32le(f, word18);
    put_u32le(f, (uint32_t)extra.size());
    put_u32le(f, (uint32_t)stream.size());
    put_u32le(f, (uint32_t)literals.size());
    f.insert(f.end(), extra.begin(), extra.end());
    f.insert(f.end(), stream.begin(), stream.end());
    f.insert(f.end(), literals.begin(), literals.end());
    return f;
}

edt_code edt_encode(const bytes& bgr, uint16_t width) {
    const size_t n = bgr.size() / 3;
    const int64_t w = width;
    // Indexes 0..27 reach 4..1 rows up with dx -3..3, seven to a row, and indexes 28..31 reach
    // 4..1 pixels back on the same row. Index 24 is straight above and index 31 is the previous
    // pixel.
    auto source = [&](int64_t i, int index) -> int64_t {
        int dx = index < 28 ? index % 7 - 3 : index - 32;
        int up = index < 28 ? 4 - index / 7 : 0;
        return i - up * w + dx;
    };
    auto same = [&](int64_t a, int64_t b) {
        return bgr[3 * a] == bgr[3 * b] && bgr[3 * a + 1] == bgr[3 * b + 1] && bgr[3 * a + 2] == bgr[3 * b + 2];
    };
    edt_code out;
    bit_writer bw = writer_for_lsb_bitstream32_rev();
    // The first pixel has no earlier source, so its colour goes to the literals without any code.
    out.literals.insert(out.literals.end(), bgr.begin(), bgr.begin() + 3);
    size_t i = 1;
    // References 24, 23, 25 and 17 are above, above-left, above-right and two rows up.
    const int references[4] = {24, 23, 25, 17};
    const int deltas[4] = {-1, 1, -2, 2};
    while (i < n) {
        size_t best_len = 0;
        int best_index = 0;
        for (int index = 0; index < 32; index++) {
            int64_t src = source((int64_t)i, index);
            // Only sources from 0 up to i - 1 are used, and a copy may overlap the run it is
            // producing.
            if (src < 0 || src >= (int64_t)i) continue;
            size_t len = 0;
            while (i + len < n && same(src + (int64_t)len, (int64_t)(i + len))) len++;
            if (len > best_len) {
                best_len = len;
                best_index = index;
            }
        }
        // Choices are tried in this order: a copy of 2 or more, a delta, a one-pixel copy, then a
        // literal. A copy is a two-bit 2, its five-bit index and its length less 1.
        if (best_len >= 2) {
            bw.put_bits(2, 2);
            bw.put_bits(5, (uint32_t)best_index);
            put_length_code(bw, (uint32_t)(best_len - 1));
            i += best_len;
            continue;
        }
        // A delta on the previous pixel (choice -1) or on one of the four references above.
        bool coded = false;
        // The first candidate whose three channel differences all fit is used, trying the previous
        // pixel before the references.
        for (int choice = -1; choice < 4 && !coded; choice++) {
            int64_t ref = choice < 0 ? (int64_t)i - 1 : source((int64_t)i, references[choice]);
            if (ref < 0 || ref >= (int64_t)i) continue;
            int codes[3];
            bool fits = true;
            for (int c = 0; c < 3 && fits; c++) {
                // Clamping to 2..253 keeps base - 2 and base + 2 inside a byte. A reference
                // channel of 0 and a pixel channel of 1 give base 2, diff -1 and code 0.
                int base = bgr[3 * ref + c] < 2 ? 2 : bgr[3 * ref + c] > 253 ? 253 : bgr[3 * ref + c];
                int diff = bgr[3 * i + c] - base;
                codes[c] = -1;
                if (diff == 0) codes[c] = 4;
                for (int a = 0; a < 4; a++)
                    if (deltas[a] == diff) codes[c] = a;
                fits = codes[c] >= 0;
            }
            if (!fits) continue;
            // A delta is a two-bit 3, then 0 for the previous pixel or 1 and the reference number,
            // then for each channel 0 for no change or 1 and its delta code.
            bw.put_bits(2, 3);
            if (choice < 0) {
                bw.put_bit(0);
            } else {
                bw.put_bit(1);
                bw.put_bits(2, (uint32_t)choice);
            }
            for (int c = 0; c < 3; c++) {
                if (codes[c] == 4) {
                    bw.put_bit(0);
                } else {
                    bw.put_bit(1);
                    bw.put_bits(2, (uint32_t)codes[c]);
                }
            }
            coded = true;
        }
        if (coded) {
            i++;
        } else if (best_len == 1) {
            bw.put_bits(2, 2);
            bw.put_bits(5, (uint32_t)best_index);
            put_length_code(bw, 0);
            i++;
        } else {
            // A literal costs one 0 bit in the stream and three bytes in the literal run.
            bw.put_bit(0);
            out.literals.insert(out.literals.end(), bgr.begin() + (long)(3 * i), bgr.begin() + (long)(3 * i + 3));
            i++;
        }
    }
    out.stream = bw.finish();
    return out;
}

// ---- EDO ----

void edo_default_order(edo_picture& p) {
    // Table t lists eight colours counting up from t and wrapping past 15: table 14 starts 14, 15,
    // 0, 1.
    for (int t = 0; t < 16; t++)
        for (int i = 0; i < 8; i++) p.order[t][i] = (uint8_t)((t + i) & 15);
}

bytes edo_file(const edo_picture& p, const bytes& stream) {
    bytes f;
    put_str(f, ".");
    put_sig4(f);
    put_u8(f, 0);
    put_u8(f, 0);
    put_u8(f, p.flags);
    put_u16le(f, p.width_units);
    put_u16le(f, p.height);
    for (int k = 0; k < 8; k++) {
        // The 16 level entries are packed two to a byte, the even entry in the high nibble.
        put_u8(f, (uint32_t)(p.levels[2 * k][2] << 4 | p.levels[2 * k + 1][2]));  // blue
        put_u8(f, (uint32_t)(p.levels[2 * k][0] << 4 | p.levels[2 * k + 1][0]));  // red
        put_u8(f, (uint32_t)(p.levels[2 * k][1] << 4 | p.levels[2 * k + 1][1]));  // green
    }
    // The 16 order tables are packed in pairs, table 2g in the high nibbles and table 2g + 1 in
    // the low nibbles.
    for (int g = 0; g < 8; g++)
        for (int i = 0; i < 8; i++) put_u8(f, (uint32_t)(p.order[2 * g][i] << 4 | p.order[2 * g + 1][i]));
    put_u16le(f, 0);
    f.insert(f.end(), stream.begin(), stream.end());
    return f;
}

namespace {

void put_edo_index(bit_writer& bw, unsigned k) {
    // Indices 0..1 cost 2 bits, 2..3 cost 3, 4..7 cost 5 and 8..15 cost 6, so colours listed
    // earlier in a table are cheaper.
    if (k < 2) {
        bw.put_bit(0);
        bw.put_bits(1, k);
    } else if (k < 4) {
        bw.put_bits(2, 2);
        bw.put_bits(1, k - 2);
    } else if (k < 8) {
        bw.put_bits(3, 6);
        bw.put_bits(2, k - 4);
    } else {
        bw.put_bits(3, 7);
        bw.put_bits(3, k - 8);
    }
}

// Lengths of a run in L codes: chunks of 30000 positions while more remain than a last code can say, then
// the last L, which stands for L + bias positions and is never 30000 itself.
void put_run_lengths(bit_writer& bw, size_t positions, size_t bias) {
    // With bias 2, 60005 positions give 30000, 30000 and 3, while 30001 positions give the single
    // code 29999. Callers pass at least bias positions: transparent runs are at least 2, and
    // copies reach their code's minimum.
    while (positions >= 30000 + bias) {
        put_length_code(bw, 30000);
        positions -= 30000;
    }
    put_length_code(bw, (uint32_t)(positions - bias));
}

}  // namespace

bytes edo_encode(const edo_picture& p) {
    // Each position holds two vertically adjacent pixels, the upper one in the high nibble. A
    // height of 5 gives 3 bands, the last with lower pixels of 0, and a transparent upper pixel
    // makes the whole position transparent.
    const size_t width = 8u * p.width_units;
    const size_t bands = (p.height + 1u) / 2;
    const size_t n = width * bands;
    const int transparent = 0x100;
    std::vector<int> pos(n);
    for (size_t b = 0; b < bands; b++) {
        for (size_t x = 0; x < width; x++) {
            int up = p.pixels[(2 * b) * width + x];
            int lo = 2 * b + 1 < p.height ? p.pixels[(2 * b + 1) * width + x] : 0;
            pos[b * width + x] = up == EDO_TRANSPARENT ? transparent : (up << 4 | (lo < 0 ? 0 : lo));
        }
    }
    uint8_t tables[16][16];
    // Each full table is the eight order entries followed by the unlisted colours in rising order.
    // A duplicate in an order row leaves one colour out, and index_of throws if that colour is
    // needed.
    for (int t = 0; t < 16; t++) {
        int k = 0;
        bool listed[16] = {};
        for (int i = 0; i < 8; i++) {
            tables[t][k++] = p.order[t][i];
            listed[p.order[t][i]] = true;
        }
        for (int c = 0; c < 16 && k < 16; c++)
            if (!listed[c]) tables[t][k++] = (uint8_t)c;
    }
    const size_t distances[14] = {width,     1,  width - 2,     width + 2,    2, width - 4, width - 1,
                                  2 * width, width + 4, width + 1, 16, 2 * width - 2, 2 * width + 2, 4};
    // With flags bit 7 set, code 13 is kept for transparent runs and is never used as a copy.
    const bool runs = (p.flags & 0x80) != 0;
    // As a source, any position before the start or any transparent position reads as 0. A copy
    // stops at a transparent position, so it never covers one.
    auto ring = [&](int64_t j) -> int { return j < 0 || pos[(size_t)j] == transparent ? 0 : pos[(size_t)j]; };
    auto match = [&](size_t i, unsigned c) -> size_t {
        size_t len = 0;
        while (i + len < n && pos[i + len] != transparent &&
               ring((int64_t)(i + len) - (int64_t)distances[c]) == pos[i + len])
            len++;
        return len < (c >= 2 ? 2u : 1u) ? 0 : len;
    };
    auto best = [&](size_t i, unsigned except, unsigned* code) -> size_t {
        size_t best_len = 0;
        for (unsigned c = 0; c < 14; c++) {
            if (c == except || (runs && c == 13)) continue;
            size_t len = match(i, c);
            if (len > best_len) {
                best_len = len;
                *code = c;
            }
        }
        return best_len;
    };
    auto index_of = [&](int table, int colour) -> unsigned {
        for (unsigned k = 0; k < 16; k++)
            if (tables[table][k] == colour) return k;
        throw std::runtime_error("EDO: colour missing from an order table");
    };

    bit_writer bw = writer_for_lsb_bitstream16_rev();
    // literal_code is the code that opens a literal group: 13, or 12 when code 13 holds runs. It
    // becomes the copy's code after a copy and 4 after a run. The value 255 means a literal group
    // has just ended, so a copy must follow, and a one-position copy is then accepted.
    unsigned literal_code = runs ? 12 : 13;
    size_t i = 0;
    while (i < n) {
        if (pos[i] == transparent) {
            if (!runs) throw std::runtime_error("EDO: transparent pixels need flags bit 7");
            size_t run = 0;
            while (i + run < n && pos[i + run] == transparent) run++;
            // A single transparent position is allowed only at the end, where it is written as a
            // run of 2.
            if (run < 2 && i + run < n) throw std::runtime_error("EDO: a transparent run of one position");
            put_position_code14(bw, 13);
            literal_code = 4;
            put_run_lengths(bw, run < 2 ? 2 : run, 2);
            i += run;
            continue;
        }
        unsigned c = 0;
        size_t len = best(i, literal_code, &c);
        if (len >= 2 || (len >= 1 && literal_code == 255)) {
            put_position_code14(bw, c);
            put_run_lengths(bw, len, c >= 2 ? 2 : 1);
            literal_code = c;
            i += len;
            continue;
        }
        if (literal_code == 255) throw std::runtime_error("EDO: no copy after a literal group");
        put_position_code14(bw, literal_code);
        literal_code = 255;
        for (;;) {
            // The upper pixel is coded in the table named by the lower pixel one band up (0 at the
            // top or under transparency), and the lower pixel in the table named by the upper one.
            int context = ring((int64_t)i - (int64_t)width) & 15;
            int up = pos[i] >> 4, lo = pos[i] & 15;
            put_edo_index(bw, index_of(context, up));
            put_edo_index(bw, index_of(up, lo));
            i++;
            if (i == n) break;
            unsigned dummy;
            // A 1 continues the group. The group ends before a transparent position or where a
            // copy of 2 or more can start, and no bit follows the picture's last position.
            bool more = pos[i] != transparent && best(i, 255, &dummy) < 2;
            bw.put_bit(more ? 1 : 0);
            if (!more) break;
        }
    }
    return bw.finish();
}
