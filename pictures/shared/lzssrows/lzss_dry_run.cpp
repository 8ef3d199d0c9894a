// The ring-map dry run: the data is read, nothing is unpacked.
#include "lzss_dry_run.h"

#include "lzss_rows.h"

bool lzss_ring_dry_run(bytestream& s, const lzss_params& p, uint32_t packed_size, uint64_t total, uint32_t spare) {
    // Layouts outside 0..2 are refused, just as the row reader yields nothing for them.
    if (p.mode < 0 || p.mode > 2) return false;
    bool written[LZSS_RING_SIZE] = {};
    uint32_t pos = static_cast<uint32_t>(p.start) & (LZSS_RING_SIZE - 1);
    uint32_t left = packed_size;
    uint64_t need = total;
    uint32_t flags = 0;
    int flags_left = 0;
    while (need > 0) {
        if (flags_left == 0) {
            if (left == 0) return false;
            flags = s.read_byte();
            left--;
            if (p.invert_flags) flags = ~flags & 0xFFu;
            flags_left = 8;
        }
        // Flag bits are used from bit 0 upward, one per item; a byte of flags covers eight items.
        const bool literal = (flags & 1u) != 0;
        flags >>= 1;
        flags_left--;
        if (literal) {
            if (left == 0) return false;
            s.read_byte();
            left--;
            written[pos] = true;
            pos = (pos + 1) & (LZSS_RING_SIZE - 1);
            need--;
            continue;
        }
        if (left < 2) return false;
        const uint32_t b0 = s.read_byte();
        const uint32_t b1 = s.read_byte();
        left -= 2;
        lzss_reference ref = lzss_decode_reference(p.mode, b0, b1, pos);
        // A reference that would run past total is refused rather than trimmed: with need 2, a
        // length of 3 fails.
        if (ref.length > need) return false;
        for (uint32_t i = 0; i < ref.length; i++) {
            // The source is tested before pos is marked, so an overlapping copy whose source
            // trails pos by one passes once its first byte is written.
            if (!written[ref.source] && ref.source < LZSS_DRY_TOLERATED_FROM) return false;
            written[pos] = true;
            pos = (pos + 1) & (LZSS_RING_SIZE - 1);
            ref.source = (ref.source + 1) & (LZSS_RING_SIZE - 1);
        }
        need -= ref.length;
    }
    // After exactly total bytes, up to spare packed bytes may remain unread.
    return left <= spare;
}
