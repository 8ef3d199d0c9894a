// The G24 family's LZSS code: the dry run its format checks share and the decoder its pictures share.
#include "g24_code.h"

#include "checked.h"
#include "picture_rows.h"

namespace {

constexpr uint32_t RING_MASK = G24_RING_SIZE - 1;
// References may read these never-written bytes just below the start position (as zeros): packers point
// there for runs of zeros at the start.
constexpr uint32_t UNWRITTEN_READABLE_FROM = LZSS_RING_START - 18;

uint32_t code_from_here(bytestream& s) {
    int64_t left = s.remaining();
    return left > 0 ? (uint32_t)left : 0;
}

bool ended_as_asked(int64_t owed, uint32_t code_left, g24_end end) {
    if (owed == 0 && code_left == 0) return true;
    if (end == g24_end::exact || owed > 0) return false;
    return code_left == 0 || (end == g24_end::overshoot_slack && code_left < G24_SLACK);
}

}  // namespace

ERRCODE g24_scan(bytestream& s, uint32_t row_length, uint32_t rows, g24_end end) {
    BYTE* written = heap_alloc(G24_RING_SIZE);
    if (!written) return ERR_NOT_SUPPORTED;
    const int64_t code_start = s.tell();
    // Up to 0x7FFF rows of 0x18000 bytes: more than a signed 32-bit count holds.
    int64_t owed = (int64_t)rows * row_length;
    uint32_t have = code_from_here(s);
    uint32_t pos = LZSS_RING_START, flags = 0, flag_bits = 0;
    ERRCODE r = ERR_NOT_SUPPORTED;
    for (;;) {
        if (owed <= 0 || have == 0) {
            if (ended_as_asked(owed, have, end)) r = ERR_OK;
            break;
        }
        if (flag_bits == 0) {
            flags = s.read_byte();
            flag_bits = 8;
            have--;
        }
        const bool literal = flags & 1u;
        flags >>= 1;
        flag_bits--;
        if (literal) {
            if (have < 1) break;
            s.read_byte();
            have--;
            written[pos] = 1;
            pos = (pos + 1) & RING_MASK;
            owed--;
            continue;
        }
        if (have < 2) break;
        const uint32_t b0 = s.read_byte(), b1 = s.read_byte();
        have -= 2;
        uint32_t src = b0 | (b1 >> 4) << 8;
        const uint32_t length = (b1 & 15u) + 3;
        bool readable = true;
        for (uint32_t i = 0; i < length && readable; i++) {
            readable = written[src] || src >= UNWRITTEN_READABLE_FROM;
            written[pos] = 1;
            pos = (pos + 1) & RING_MASK;
            src = (src + 1) & RING_MASK;
        }
        if (!readable) break;
        owed -= length;
    }
    heap_free(written);
    s.seek(code_start, SEEK_FROM_START);
    return r;
}

g24_decoder::g24_decoder(bytestream& s) : have(code_from_here(s)) {}

uint32_t g24_decoder::decode(bytestream& s, BYTE* dst, uint32_t n) {
    uint32_t made = 0;
    while (made < n) {
        if (copy_left > 0) {
            // The rest of the reference, as far as this piece goes.
            uint32_t k = copy_left < n - made ? copy_left : n - made;
            copy_left -= k;
            while (k--) {
                const BYTE c = ring[copy_src];
                ring[pos] = c;
                dst[made++] = c;
                pos = (pos + 1) & RING_MASK;
                copy_src = (copy_src + 1) & RING_MASK;
            }
            continue;
        }
        if (flag_bits == 0) {
            if (have == 0) break;
            flags = s.read_byte();
            flag_bits = 8;
            have--;
        }
        // Before each item: the code may end here, whatever the flag bits left say.
        if (have == 0) break;
        const bool literal = flags & 1u;
        flags >>= 1;
        flag_bits--;
        if (literal) {
            const BYTE c = s.read_byte();
            have--;
            ring[pos] = c;
            dst[made++] = c;
            pos = (pos + 1) & RING_MASK;
            continue;
        }
        if (have < 2) {
            cut_ = true;
            have = 0;
            break;
        }
        const uint32_t b0 = s.read_byte(), b1 = s.read_byte();
        have -= 2;
        copy_src = b0 | (b1 >> 4) << 8;
        copy_left = (b1 & 15u) + 3;
    }
    return made;
}

void g24_decoder::recent(BYTE* out, uint32_t n) const {
    if (n > G24_RING_SIZE) n = G24_RING_SIZE;
    for (uint32_t i = 0; i < n; i++) out[i] = ring[(pos - n + i) & RING_MASK];
}

ERRCODE decode_g24_rows(bytestream& s, const _pixelinfo* info, uint16_t bit_count, _callbackinfo* cb, BYTE** bits) {
    g24_decoder code(s);
    return make_picture_rows(info, bit_count, false, cb, bits,
                             [&](BYTE* row, uint32_t stride) { code.decode(s, row, stride); });
}
