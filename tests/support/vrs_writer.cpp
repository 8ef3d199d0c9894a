// Test writers of VRS pictures.
#include "vrs_writer.h"

#include <stdexcept>

bytes vrs_file(const vrs_fields& f, const bytes& code) {
    bytes b(f.signature.begin(), f.signature.end());
    put_u16le(b, f.width);
    put_u16le(b, f.height);
    put_u16le(b, f.x);
    put_u16le(b, f.y);
    // The palette always takes 256 entries of 3 bytes, 768 in all, unused ones zero.
    for (size_t i = 0; i < 256; i++) {
        uint32_t c = i < f.palette.size() ? f.palette[i] : 0;
        b.push_back((uint8_t)c);          // blue
        b.push_back((uint8_t)(c >> 16));  // red
        b.push_back((uint8_t)(c >> 8));   // green
    }
    b.insert(b.end(), code.begin(), code.end());
    return b;
}

namespace {

// A count in the low 6 bits (1..63) or, as 0 there, in the next byte (64..319).
void put_counted(bytes& out, uint8_t code, unsigned n) {
    if (n < 1 || n > 319) throw std::invalid_argument("vrs count");
    // 100 is written as the bare code followed by 36.
    if (n < 64) {
        out.push_back((uint8_t)(code | n));
    } else {
        out.push_back(code);
        out.push_back((uint8_t)(n - 64));
    }
}

}  // namespace

vrs_code& vrs_code::literals(const bytes& b) {
    put_counted(out, 0x00, (unsigned)b.size());
    out.insert(out.end(), b.begin(), b.end());
    return *this;
}

vrs_code& vrs_code::fill(unsigned n) {
    put_counted(out, 0x40, n);
    return *this;
}

vrs_code& vrs_code::copy(unsigned distance, unsigned n) {
    // The distance is stored minus one in 12 bits, the top 4 in the first byte's low nibble;
    // lengths 3..9 sit in bits 4-6 as n - 2, and 0 there means a third byte of n - 10: distance
    // 300, length 5 give 0xB1 0x2B.
    if (distance < 1 || distance > 4096 || n < 3 || n > 265) throw std::invalid_argument("vrs copy");
    unsigned d = distance - 1;
    if (n <= 9) {
        out.push_back((uint8_t)(0x80 | (n - 2) << 4 | d >> 8));
        out.push_back((uint8_t)d);
    } else {
        out.push_back((uint8_t)(0x80 | d >> 8));
        out.push_back((uint8_t)d);
        out.push_back((uint8_t)(n - 10));
    }
    return *this;
}

bytes vrs_encode(const bytes& pixels, uint32_t width, uint32_t height) {
    vrs_code code;
    size_t p = 0;  // bytes produced so far: the ring holds the last 8192 of them
    for (uint32_t y = 0; y < height; y++) {
        const size_t row_end = p + width;
        bytes pending;
        auto flush = [&] {
            if (!pending.empty()) code.literals(pending);
            pending.clear();
        };
        while (p < row_end) {
            // A fill repeats the byte before p, which the ring holds once anything was produced.
            size_t run = 0;
            while (p > 0 && p + run < row_end && run < 320 && pixels[p + run] == pixels[p - 1]) run++;
            size_t best_len = 0, best_distance = 0;
            // Copies try every distance back to 4096, may overlap the bytes they produce, and stop
            // at the row end.
            for (size_t d = 1; d <= 4096 && d <= p; d++) {
                size_t n = 0;
                while (p + n < row_end && n < 265 && pixels[p + n - d] == pixels[p + n]) n++;
                if (n > best_len) {
                    best_len = n;
                    best_distance = d;
                }
            }
            // Ties go to the fill: a first row AAAAB gives a literal A, then fill and a distance-1
            // copy both cover 3 bytes and the fill wins, then a literal B.
            if (run >= 2 && run >= best_len) {
                flush();
                code.fill((unsigned)run - 1);
                p += run;
            } else if (best_len >= 3) {
                flush();
                code.copy((unsigned)best_distance, (unsigned)best_len);
                p += best_len;
            } else {
                pending.push_back(pixels[p++]);
                // Pending literals are flushed at 319, the largest count, before each fill or
                // copy, and at each row end.
                if (pending.size() == 319) flush();
            }
        }
        flush();
    }
    return code.out;
}
