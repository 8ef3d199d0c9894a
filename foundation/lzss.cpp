// The generic LZSS code over a 4096-byte ring: full decode, dry run for format checks, and head-only decode.
//
// Packed data is a flag byte, then eight items whose kind its bits give from bit 0 up: a 1 bit is one literal
// byte, a 0 bit a two-byte reference (ring position and length 3..18, laid out by mode). Every routine counts
// the packed bytes itself and never trusts the stream's end.
#include "lzss.h"

#include <cstring>

#include "checked.h"

namespace {

constexpr uint32_t RING_MASK = LZSS_RING_SIZE - 1;

// Reads one reference (two packed bytes) and gives its ring source and length; false for an unknown mode.
bool read_reference(bytestream* s, int32_t mode, uint32_t pos, uint32_t* src, uint32_t* len) {
    switch (mode) {
    case LZSS_POSITION_LENGTH_LOW: {
        uint32_t b0 = s->read_byte();
        uint32_t b1 = s->read_byte();
        *src = b0 | ((b1 & 0xF0u) << 4);
        *len = (b1 & 0x0Fu) + 3;
        return true;
    }
    case LZSS_DISTANCE_WORD: {
        uint32_t w = s->read_u16le();
        *src = (pos - (w >> 4)) & RING_MASK;
        *len = (w & 0x0Fu) + 3;
        return true;
    }
    case LZSS_POSITION_LENGTH_HIGH: {
        uint32_t b0 = s->read_byte();
        uint32_t b1 = s->read_byte();
        *src = b0 | ((b1 & 0x0Fu) << 8);
        *len = (b1 >> 4) + 3;
        return true;
    }
    default:
        return false;
    }
}

// A ring with every byte at the fill value or the format's start pattern, so that a reference to a never-written
// position reads defined data.
BYTE* new_ring(const lzss_params* p) {
    BYTE* ring = heap_alloc(LZSS_RING_SIZE);
    if (!ring) return nullptr;
    if (p->ring)
        memcpy(ring, p->ring, LZSS_RING_SIZE);
    else
        memset(ring, p->fill, LZSS_RING_SIZE);
    return ring;
}

// The loop both decoders run: up to `room` bytes into dst. A copy longer than the room left fails the decode,
// or, when cut_copies is set (only the head is wanted), stops part-way. Leaves the unread packed count in *have
// and the bytes written in *written.
lzss_result decode_into(bytestream* s, const lzss_params* p, BYTE* dst, uint32_t packed_size, uint32_t room,
                        bool cut_copies, uint32_t* have_out, uint32_t* written_out) {
    BYTE* ring = new_ring(p);
    if (!ring) return LZSS_NO_MEMORY;

    uint32_t pos = static_cast<uint32_t>(p->start) & RING_MASK;
    uint32_t have = packed_size;  // packed bytes not yet read
    uint32_t written = 0;
    lzss_result result = LZSS_OK;
    bool stop = false;

    while (!stop && have > 0 && written < room) {
        uint32_t flags = s->read_byte();
        have--;
        if (p->invert_flags) flags = ~flags;
        for (int bit = 0; bit < 8; bit++, flags >>= 1) {
            if (have == 0 || written >= room) {
                stop = true;
                break;
            }
            if (flags & 1u) {
                BYTE c = s->read_byte();
                have--;
                dst[written++] = c;
                ring[pos] = c;
                pos = (pos + 1) & RING_MASK;
                continue;
            }
            uint32_t src, len;
            if (have < 2 || !read_reference(s, p->mode, pos, &src, &len)) {
                result = LZSS_BAD_DATA;
                stop = true;
                break;
            }
            have -= 2;
            if (len > room - written) {
                if (!cut_copies) {
                    // The whole copy must fit in what is left of the output before a byte moves.
                    result = LZSS_BAD_DATA;
                    stop = true;
                    break;
                }
                len = room - written;
            }
            for (uint32_t i = 0; i < len; i++) {
                BYTE c = ring[src];
                dst[written++] = c;
                ring[pos] = c;
                pos = (pos + 1) & RING_MASK;
                src = (src + 1) & RING_MASK;
            }
        }
    }
    heap_free(ring);
    *have_out = have;
    *written_out = written;
    return result;
}

}  // namespace

lzss_result lzss_decode(bytestream* s, const lzss_params* p, BYTE* dst, uint32_t packed_size,
                        uint32_t unpacked_size) {
    uint32_t have = 0, written = 0;
    lzss_result result = decode_into(s, p, dst, packed_size, unpacked_size, false, &have, &written);
    if (result != LZSS_OK) return result;
    if (have > p->input_slack) return LZSS_BAD_DATA;
    if (unpacked_size - written > p->output_slack) return LZSS_BAD_DATA;
    return LZSS_OK;
}

lzss_result lzss_scan(bytestream* s, const lzss_params* p, uint32_t packed_size, uint32_t* out_size) {
    *out_size = 0;
    // Marks stand in for the ring: non-zero where a byte was written (or everywhere, for a non-zero fill or a
    // start pattern).
    lzss_params marks{};
    marks.fill = p->fill != 0 || p->ring ? 1 : 0;
    BYTE* mark = new_ring(&marks);
    if (!mark) return LZSS_NO_MEMORY;

    uint32_t pos = static_cast<uint32_t>(p->start) & RING_MASK;
    // References to unwritten positions are tolerated only just below the start position, where packers that
    // prime the ring with spaces point.
    uint32_t limit = (static_cast<uint32_t>(p->start) - 18u) & RING_MASK;
    uint32_t have = packed_size;
    uint32_t count = 0;
    lzss_result result = LZSS_OK;

    while (result == LZSS_OK && have > 0) {
        uint32_t flags = s->read_byte();
        have--;
        if (p->invert_flags) flags = ~flags;
        for (int bit = 0; bit < 8 && have > 0; bit++, flags >>= 1) {
            if (flags & 1u) {
                s->read_byte();
                have--;
                mark[pos] = 1;
                pos = (pos + 1) & RING_MASK;
                if (count != UINT32_MAX) count++;
                *out_size = count;
                continue;
            }
            uint32_t src, len;
            if (have < 2 || !read_reference(s, p->mode, pos, &src, &len)) {
                result = LZSS_BAD_DATA;
                break;
            }
            have -= 2;
            for (uint32_t i = 0; i < len; i++) {
                if (mark[src] == 0 && src + 1 < limit) {
                    result = LZSS_BAD_DATA;
                    break;
                }
                mark[pos] = 1;
                pos = (pos + 1) & RING_MASK;
                src = (src + 1) & RING_MASK;
            }
            if (result != LZSS_OK) break;
            // Saturates rather than wraps: a length this large can never be allocated anyway.
            count = count > UINT32_MAX - len ? UINT32_MAX : count + len;
            *out_size = count;
        }
    }
    heap_free(mark);
    return result;
}

lzss_result lzss_decode_head(bytestream* s, const lzss_params* p, BYTE* dst, uint32_t packed_size, uint32_t wanted) {
    if (wanted == 0) return LZSS_OK;
    uint32_t have = 0, written = 0;
    return decode_into(s, p, dst, packed_size, wanted, true, &have, &written);
}

uint64_t lzss_max_output(uint64_t packed) {
    uint64_t groups = packed / 17, rest = packed % 17;
    uint64_t most = groups * 8 * 18;
    if (rest > 0) most += (rest - 1) / 2 * 18 + (rest - 1) % 2;
    return most;
}
