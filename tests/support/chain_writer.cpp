// HHP, DCL and MW1 test files.
#include "chain_writer.h"

// The 2-bit selector k picks the first width that holds run: 15 uses 4 bits, 20 uses 6 and 300
// uses 20.
void put_hhp_run(bit_writer& w, uint32_t run) {
    static const int widths[4] = {4, 6, 8, 20};
    int k = 0;
    while (k < 3 && run >> widths[k]) k++;
    w.put_bits(2, (uint32_t)k);
    w.put_bits(widths[k], run);
}

// The palette is 256 entries of red, green and blue bytes. It is zero past the given colours and
// cut at 256.
bytes hhp_file(const std::vector<uint32_t>& palette_rgb, const bytes& stream) {
    bytes out(768, 0);
    for (size_t j = 0; j < palette_rgb.size() && j < 256; j++) {
        out[3 * j] = (uint8_t)(palette_rgb[j] >> 16);
        out[3 * j + 1] = (uint8_t)(palette_rgb[j] >> 8);
        out[3 * j + 2] = (uint8_t)palette_rgb[j];
    }
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

bytes hhp_encode(const bytes& plane) {
    // Marks: the first pixel of each run of a colour, and after a run followed by 0 a pixel of the run's colour
    // (which the fill clears and which ends the run).
    bit_writer w = writer_for_bitstream();
    // Runs are distances between marks; starting from -1 makes a mark at pixel 0 a run of 1.
    int64_t last = -1;
    // Each mark is a run, an 8-bit colour and 3 zero bits.
    auto mark = [&](size_t at, uint8_t colour) {
        put_hhp_run(w, (uint32_t)((int64_t)at - last));
        w.put_bits(8, colour);
        w.put_bits(3, 0);
        last = (int64_t)at;
    };
    uint8_t fill = 0;
    for (size_t i = 0; i < plane.size(); i++) {
        const uint8_t v = plane[i];
        if (v == fill) continue;
        if (v == 0) {
            mark(i, fill);
        } else {
            mark(i, v);
        }
        fill = v;
    }
    // A run of 0 closes the stream.
    put_hhp_run(w, 0);
    return w.finish();
}

// Skips 0 and 1 take a 2-bit code, and 2..5 take code 2 and 2 bits. Larger skips take code 3, n -
// 3 one bits and a zero, then n bits of skip - (2^n - 2), where n is the smallest value from 3 up
// with skip below 2^(n+1) - 2. So 6 gives code 3, a zero, then 000, and 14 needs n = 4.
void put_dcl_skip(bit_writer& w, uint32_t skip) {
    if (skip < 2) {
        w.put_bits(2, skip);
        return;
    }
    if (skip < 6) {
        w.put_bits(2, 2);
        w.put_bits(2, skip - 2);
        return;
    }
    uint32_t n = 3;
    while (skip >= (2u << n) - 2) n++;
    w.put_bits(2, 3);
    for (uint32_t i = 3; i < n; i++) w.put_bit(1);
    w.put_bit(0);
    w.put_bits((int)n, skip - ((1u << n) - 2));
}

// The 21 ones are the prefix that n = 24 would take, one length past the largest skip the codes
// carry.
void put_dcl_end(bit_writer& w) {
    w.put_bits(2, 3);
    for (int i = 0; i < 21; i++) w.put_bit(1);
    w.put_bit(0);
}

// Bytes go in threes as pixels. A pixel that differs from the current colour is written as the
// skip in pixels since the last written one, then its 3 bytes and a 0 bit. The current colour
// starts at 0, 0, 0, so leading black pixels cost nothing, and a last group of fewer than 3 bytes
// is dropped.
bytes dcl_encode(const bytes& plane) {
    bit_writer w = writer_for_bitstream();
    uint32_t next = 0;  // the position the next skip counts from
    uint8_t current[3] = {0, 0, 0};
    for (uint32_t i = 0; i + 2 < plane.size(); i += 3) {
        if (plane[i] == current[0] && plane[i + 1] == current[1] && plane[i + 2] == current[2]) continue;
        put_dcl_skip(w, (i - next) / 3);
        for (int c = 0; c < 3; c++) {
            w.put_bits(8, plane[i + c]);
            current[c] = plane[i + c];
        }
        w.put_bit(0);
        next = i + 3;
    }
    put_dcl_end(w);
    return w.finish();
}

// Both headers are 32 bytes. MW1 has the left, right, top and bottom u16 fields after a zero u32;
// MW2 has a 1024 field, a zero, then top, left, bottom and right, and the commands' length. The
// 256 palette entries follow as u32 values with the top byte cleared, 1024 bytes in all.
bytes mw1_file(const mw1_fields& f, const bytes& commands) {
    bytes out;
    if (!f.mw2) {
        out = {'M', 'W', 0, 0};
        put_u32le(out, 0);
        put_u16le(out, f.left);
        put_u16le(out, f.right);
        put_u16le(out, f.top);
        put_u16le(out, f.bottom);
        out.resize(32, 0);
    } else {
        out = {'M', 'W', '2', 0};
        put_u32le(out, 1024);
        put_u32le(out, 0);
        put_u16le(out, f.top);
        put_u16le(out, f.left);
        put_u16le(out, f.bottom);
        put_u16le(out, f.right);
        put_u32le(out, (uint32_t)commands.size());
        out.resize(32, 0);
    }
    for (size_t j = 0; j < 256; j++) put_u32le(out, j < f.palette.size() ? f.palette[j] & 0xFFFFFF : 0);
    out.insert(out.end(), commands.begin(), commands.end());
    return out;
}

// At each position the bytes equal to the byte one row up are counted, only from the second row
// and at most 65535 + 262. Two or more become a copy: 2..5 as the one byte 0x58 + n - 2, up to 261
// as 0xC6 and n - 6, and beyond that as 0xE6 and n - 262 in a big-endian u16. Other bytes gather
// as literals, flushed before a copy in pieces of at most 255: below 64 a length byte, else 0xF0 |
// n >> 4 then n, so 100 gives 0xF6, 0x64.
bytes mw1_encode(const bytes& rows, uint32_t width) {
    bytes out, literal;
    auto flush = [&] {
        size_t at = 0;
        while (at < literal.size()) {
            const size_t n = literal.size() - at < 255 ? literal.size() - at : 255;
            if (n < 64) {
                out.push_back((uint8_t)n);
            } else {
                out.push_back((uint8_t)(0xF0 | n >> 4));
                out.push_back((uint8_t)n);  // the low 4 bits repeat in the byte, which is ORed
            }
            out.insert(out.end(), literal.begin() + (long)at, literal.begin() + (long)(at + n));
            at += n;
        }
        literal.clear();
    };
    size_t p = 0;
    while (p < rows.size()) {
        size_t n = 0;
        while (p >= width && p + n < rows.size() && n < 65535 + 262 && rows[p + n] == rows[p + n - width]) n++;
        if (n >= 2) {
            flush();
            if (n <= 5) {
                out.push_back((uint8_t)(0x40 | 6 << 2 | (n - 2)));
            } else if (n <= 261) {
                out.push_back(0xC6);
                out.push_back((uint8_t)(n - 6));
            } else {
                out.push_back(0xE6);
                out.push_back((uint8_t)((n - 262) >> 8));
                out.push_back((uint8_t)(n - 262));
            }
            p += n;
        } else {
            literal.push_back(rows[p++]);
        }
    }
    flush();
    return out;
}
