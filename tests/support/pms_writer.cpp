/*
 * Lays out a PMS picture from `pms_fields`: "PM", four zero bytes and the depth, zeros to 16,
 * position and size, the data offset, zeros to 48, the palette (depth 8 only), then the codes.
 */
#include "pms_writer.h"

bytes pms_file(const pms_fields& s) {
    bytes f;
    put_str(f, "PM");
    put_u32le(f, 0);
    put_u8(f, s.depth);
    f.resize(16, 0);
    put_u32le(f, (uint32_t)s.x);
    put_u32le(f, (uint32_t)s.y);
    put_u32le(f, (uint32_t)s.width);
    put_u32le(f, (uint32_t)s.height);
    // A default of 816 is 48 header bytes plus the 768-byte palette; depth 16 has no palette, so
    // its data starts at 48.
    put_u32le(f, s.data_offset >= 0 ? (uint32_t)s.data_offset : s.depth == 8 ? 816u : 48u);
    f.resize(48, 0);
    if (s.depth == 8) f.insert(f.end(), s.palette.begin(), s.palette.end());
    f.insert(f.end(), s.codes.begin(), s.codes.end());
    return f;
}
