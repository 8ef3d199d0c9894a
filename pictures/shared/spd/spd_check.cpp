// The SPD check: the header rules, a dry run of the LZSS data and, for run-coded pictures, a look at the two
// words that lead the unpacked data.
#include "spd_check.h"

#include "le_loads.h"

lzss_params spd_lzss() {
    lzss_params p{};
    p.mode = LZSS_DISTANCE_WORD;
    p.start = 0;
    return p;
}

ERRCODE check_spd(bytestream& s, spd_header* out, uint32_t offset, uint32_t size) {
    // The window's size is tested first: it bounds every count below, so nothing past it is read.
    if (size <= SPD_HEADER_SIZE) return ERR_NOT_SUPPORTED;
    if (s.seek(offset, SEEK_FROM_START) != offset) return ERR_NOT_SUPPORTED;
    spd_header h;
    h.type = s.read_u32le();
    h.width = s.read_u16le();
    h.height = s.read_u16le();
    h.unpacked_size = s.read_u32le();
    if ((h.type != SPD_ROWS && h.type != SPD_RUNS) || h.width == 0 || h.width > 0x7FFF || h.height == 0 ||
        h.height > 0x7FFF)
        return ERR_NOT_SUPPORTED;
    if (h.type == SPD_ROWS && (uint64_t)h.width * h.height * 2 != h.unpacked_size) return ERR_NOT_SUPPORTED;

    const lzss_params p = spd_lzss();
    const uint32_t packed = size - SPD_HEADER_SIZE;
    uint32_t produced = 0;
    const lzss_result scan = lzss_scan(&s, &p, packed, &produced);
    if (scan != LZSS_OK) return scan == LZSS_NO_MEMORY ? ERR_NO_MEMORY : ERR_NOT_SUPPORTED;
    if (produced != h.unpacked_size && produced != (uint64_t)h.unpacked_size + 1) return ERR_NOT_SUPPORTED;

    if (h.type == SPD_RUNS) {
        s.seek((uint64_t)offset + SPD_HEADER_SIZE, SEEK_FROM_START);
        BYTE head[8] = {};
        if (lzss_decode_head(&s, &p, head, packed, 8) != LZSS_OK) return ERR_NOT_SUPPORTED;
        const uint32_t kind = load_u32le(head);
        const uint32_t pixels_at = load_u32le(head + 4);
        if (kind > 1 || pixels_at < 4 || pixels_at >= h.unpacked_size || pixels_at % 4 != 0) return ERR_NOT_SUPPORTED;
    }
    s.seek((uint64_t)offset + SPD_HEADER_SIZE, SEEK_FROM_START);
    if (out) *out = h;
    return ERR_OK;
}
