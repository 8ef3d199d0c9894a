// LZSS unpacked a piece at a time, the state carried from piece to piece.
#include "lzss_rows.h"

#include <cstring>

#include "pixelinfo.h"
#include "progress.h"

namespace {

constexpr uint32_t RING_MASK = LZSS_RING_SIZE - 1;

}  // namespace

lzss_reference lzss_decode_reference(int32_t mode, uint32_t b0, uint32_t b1, uint32_t pos) {
    switch (mode) {
    case LZSS_POSITION_LENGTH_LOW:
        return {b0 | (b1 & 0xF0u) << 4, (b1 & 0x0Fu) + 3};
    case LZSS_DISTANCE_WORD: {
        const uint32_t w = b0 | b1 << 8;
        return {(pos - (w >> 4)) & RING_MASK, (w & 0x0Fu) + 3};
    }
    default:
        return {b0 | (b1 & 0x0Fu) << 8, (b1 >> 4) + 3};
    }
}

lzss_row_reader::lzss_row_reader(bytestream& s, const lzss_params& p, uint32_t packed_size)
    : s(s), mode(p.mode), invert_flags(p.invert_flags), have(packed_size),
      pos(static_cast<uint32_t>(p.start) & RING_MASK) {
    memset(ring, p.fill, sizeof ring);
    // An unknown layout has nothing to give.
    if (mode < 0 || mode > 2) at_end = true;
}

// Reads the next item: a literal goes into the ring and becomes a copy of one byte from where it was put, a
// reference becomes the copy in progress. False when the data holds no further item.
bool lzss_row_reader::next_item() {
    if (flags_left == 0) {
        if (have == 0) return false;
        flags = s.read_byte();
        have--;
        if (invert_flags) flags = ~flags & 0xFFu;
        flags_left = 8;
    }
    bool literal = (flags & 1u) != 0;
    flags >>= 1;
    flags_left--;
    if (literal) {
        if (have == 0) return false;
        ring[pos] = s.read_byte();
        have--;
        copy_src = pos;
        copy_left = 1;
        return true;
    }
    if (have < 2) return false;
    uint32_t b0 = s.read_byte();
    uint32_t b1 = s.read_byte();
    have -= 2;
    const lzss_reference ref = lzss_decode_reference(mode, b0, b1, pos);
    copy_src = ref.source;
    copy_left = ref.length;
    return true;
}

uint32_t lzss_row_reader::read(BYTE* dst, uint32_t n) {
    uint32_t done = 0;
    while (done < n && !at_end) {
        if (copy_left == 0 && !next_item()) {
            at_end = true;
            break;
        }
        // A byte at a time through the ring: a copy may read what it has itself just written. A literal is a
        // copy of itself, which writes the byte where it already is.
        uint32_t k = copy_left < n - done ? copy_left : n - done;
        for (uint32_t i = 0; i < k; i++) {
            BYTE c = ring[copy_src];
            ring[pos] = c;
            if (dst) dst[done] = c;
            done++;
            pos = (pos + 1) & RING_MASK;
            copy_src = (copy_src + 1) & RING_MASK;
        }
        copy_left -= k;
    }
    return done;
}

ERRCODE unpack_lzss_rows(bytestream& s, const lzss_params& p, BYTE* bits, uint32_t stride, uint32_t height,
                         uint32_t row_length, lzss_row_order order, lzss_final_report final_report,
                         _callbackinfo* cb) {
    const int64_t remaining = s.remaining();
    lzss_row_reader rows(s, p, remaining > 0 ? (uint32_t)remaining : 0);
    progress_reporter reporter((int)height, 16, cb);
    for (uint32_t i = 0; i < height; i++) {
        if (reporter.update((int)i, false)) return ERR_CANCELLED;
        BYTE* row = order == lzss_row_order::top_first ? bottom_up_row(bits, stride, height, i)
                                                      : bits + (uint64_t)i * stride;
        if (rows.read(row, row_length) < row_length) return ERR_OK;
    }
    if (final_report == lzss_final_report::can_cancel && reporter.update((int)height, false)) return ERR_CANCELLED;
    return ERR_OK;
}
