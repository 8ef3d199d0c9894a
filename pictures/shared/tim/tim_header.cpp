// The TIM header check.
#include "tim_header.h"

#include "checked.h"

bool check_tim_header(bitstream* s, tim_header* out) {
    const uint64_t window = s->size();
    if (window <= 12) return false;
    s->seek_aligned(0, SEEK_FROM_START);
    if (s->read_u32le() != 0x10) return false;
    const uint32_t flags = s->read_u32le();
    const uint32_t mode = flags & 7;
    const bool has_clut = (flags & 8) != 0;
    // Bit 3 must match the mode: flags 0x09 pass as mode 1 with a table, while 0x0A (mode 2 with a
    // table) is refused.
    if ((flags >> 4) != 0 || mode > 3 || has_clut != (mode <= 1)) return false;
    static const uint32_t depths[4] = {4, 8, 15, 24};
    out->depth = depths[mode];
    out->has_clut = has_clut;

    if (has_clut) {
        // The table block starts right after the identifier and the flags.
        const uint32_t q = 8;
        const uint32_t length = s->read_u32le();
        s->read_u32le();  // x, y
        const uint32_t colours = s->read_u16le();
        const uint32_t tables = s->read_u16le();
        if (length <= 12 || !range_fits(q, length, window)) return false;
        const uint32_t entries = mode == 0 ? 16 : 256;
        const uint64_t table_bytes = 2ull * entries;
        // The tables must fill the block exactly: mode 0 with two tables needs length - 12 = 2 x
        // 32, so a length of 76.
        if (colours != entries || length - 12 < entries || (length - 12) % entries != 0 ||
            length - 12 != table_bytes * tables)
            return false;
        for (uint32_t i = 0; i < entries; i++) out->clut[i] = s->read_u16le();
        // Only the first table is kept; the seek skips any further tables and lands on the image
        // block.
        s->seek_aligned(q + length, SEEK_FROM_START);
    }

    const uint64_t p = (uint64_t)s->tell();
    if (p + 12 >= window) return false;
    const uint32_t block = s->read_u32le();
    if (block > window - p) return false;
    s->read_u32le();  // x, y
    const uint32_t units = s->read_u16le();
    const uint32_t height = s->read_u16le();
    if (units == 0 || height == 0) return false;
    switch (mode) {
    case 0: out->width = units * 4; break;
    case 1: out->width = units * 2; break;
    case 2: out->width = units; break;
    default:
        // Mode 3 rows hold three bytes a pixel: units 3 give 6 bytes and width 2, while units 4
        // give 8 bytes and are refused.
        if (units * 2 % 3 != 0) return false;
        out->width = units * 2 / 3;
    }
    out->height = height;
    // At most 2 x 65535 x 65535, which needs 33 bits.
    uint64_t pixel_bytes;
    // The rows must reach exactly the window's end: units 10 and height 5 need 100 bytes after p +
    // 12.
    if (!checked_mul(2ull * units, height, &pixel_bytes) || window - p - 12 != pixel_bytes) return false;
    return s->error() == 0;
}
