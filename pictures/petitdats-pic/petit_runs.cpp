// The run codes of the CT, CF and CB pictures. A code byte c and its operands (m and k are bytes):
//
//   24-bit (colour data; R = row bytes)          8-bit (indices and alpha; R = width)
//   00-3F  (c & 3F) + 1 literal bytes            the same
//   40-7F  b: (c & 3F) + 2 bytes b               the same
//   80-8F  m b: ((c & F) << 8) + m + 2 bytes b   the same
//   90-BF  m: ((c & F) << 8) + m + 1 bytes from  the same
//          k x R back, k = 1, 2, 4 for bits 5-4
//          = 1, 2, 3
//   C0-CF  m, a pattern of 3 bytes (bit 3 clear) C0-DF  m, a pattern of 2, 4, 8 or 16 bytes for bits 4-3;
//          or 6 (set), written ((c & 7) << 8) +        written ((c & 7) << 8) + m + 2 times
//          m + 2 times
//   D0-DF  m k: k + 1 pixels from ((c & F) << 8) E0-FF  m k: k + 1 bytes from ((c & F) << 8) + m + 1
//          + m + 1 pixels back (3 bytes each)          bytes back (bit 4 of c is ignored)
//   E0-FF  m k: k + 1 bytes from ((c & F) << 8)
//          + m + 1 bytes back
//
// Every count is cut to the bytes still missing; copies run forward a byte at a time, so they may overlap their
// own output, and a byte before the first one of the output reads as 0.
#include "petit_runs.h"

#include <cstring>

namespace {

// The output of a run code: everything is cut to what is still missing.
struct run_output {
    BYTE* out;
    uint64_t length;
    uint64_t done = 0;

    bool full() const { return done >= length; }
    uint64_t cut(uint64_t n) const { return n < length - done ? n : length - done; }

    void literal(bytestream& s, uint64_t n) {
        n = cut(n);
        // n is at most 64 here; bytes the data no longer holds stay 0.
        s.read(out + done, (uint32_t)n);
        done += n;
    }
    void fill(BYTE value, uint64_t n) {
        n = cut(n);
        memset(out + done, value, n);
        done += n;
    }
    void copy(uint64_t distance, uint64_t n) {
        n = cut(n);
        uint64_t i = 0;
        // Bytes before the output's first one read as 0, which the zero-filled output already holds there.
        if (distance > done) i = distance - done < n ? distance - done : n;
        for (; i < n; i++) out[done + i] = out[done + i - distance];
        done += n;
    }
    void pattern(bytestream& s, uint32_t pattern_length, uint64_t repeats) {
        BYTE p[16] = {};
        s.read(p, pattern_length);
        const uint64_t n = cut(pattern_length * repeats);
        for (uint64_t i = 0; i < n; i++) out[done + i] = p[i % pattern_length];
        done += n;
    }
};

bool cancelled(progress_reporter& reporter, const run_output& o, int base, int span) {
    return reporter.update(base + (int)((uint64_t)span * o.done / o.length), false) != 0;
}

// Codes 00 to BF and the E0 byte copy are the same in both codes.
void common_code(bytestream& s, run_output& o, uint8_t c, uint32_t row_bytes) {
    if (c < 0x40) {
        o.literal(s, (c & 0x3Fu) + 1);
    } else if (c < 0x80) {
        o.fill(s.read_byte(), (c & 0x3Fu) + 2);
    } else if (c < 0x90) {
        const uint32_t m = s.read_byte();
        o.fill(s.read_byte(), ((c & 0x0Fu) << 8) + m + 2);
    } else {  // 90-BF
        static const uint32_t row_factor[4] = {0, 1, 2, 4};
        const uint32_t m = s.read_byte();
        o.copy((uint64_t)row_factor[(c >> 4) & 3] * row_bytes, ((c & 0x0Fu) << 8) + m + 1);
    }
}

}  // namespace

ERRCODE decode_rle24(bytestream& s, BYTE* output, uint64_t length, uint32_t row_bytes, progress_reporter& reporter,
                     int base, int span, uint64_t* produced) {
    run_output o{output, length};
    while (!o.full()) {
        if (cancelled(reporter, o, base, span)) return ERR_CANCELLED;
        if (s.error() != 0) break;
        const uint8_t c = s.read_byte();
        if (c < 0xC0) {
            common_code(s, o, c, row_bytes);
        } else if (c < 0xD0) {
            const uint32_t m = s.read_byte();
            o.pattern(s, (c & 0x08) ? 6 : 3, ((c & 7u) << 8) + m + 2);
        } else {
            const uint32_t m = s.read_byte();
            const uint32_t k = s.read_byte();
            const uint64_t distance = ((c & 0x0Fu) << 8) + m + 1;
            if (c < 0xE0)
                o.copy(3 * distance, 3 * ((uint64_t)k + 1));
            else
                o.copy(distance, (uint64_t)k + 1);
        }
    }
    *produced = o.done;
    return ERR_OK;
}

ERRCODE decode_rle8(bytestream& s, BYTE* output, uint64_t length, uint32_t row_bytes, progress_reporter& reporter,
                    int base, int span, uint64_t* produced) {
    run_output o{output, length};
    while (!o.full()) {
        if (cancelled(reporter, o, base, span)) return ERR_CANCELLED;
        // Once the data have run out every code reads as a literal 0, which the output already holds.
        if (s.error() != 0) break;
        const uint8_t c = s.read_byte();
        if (c < 0xC0) {
            common_code(s, o, c, row_bytes);
        } else if (c < 0xE0) {
            const uint32_t m = s.read_byte();
            o.pattern(s, 2u << ((c >> 3) & 3), ((c & 7u) << 8) + m + 2);
        } else {
            const uint32_t m = s.read_byte();
            const uint32_t k = s.read_byte();
            o.copy(((c & 0x0Fu) << 8) + m + 1, (uint64_t)k + 1);
        }
    }
    *produced = o.done;
    return ERR_OK;
}
