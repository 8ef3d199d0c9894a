/*
 * Builds the three VSP header layouts byte for byte and appends the caller's codes unchanged. Each
 * builder reads only its own fields struct, and no call depends on another.
 */
#include "vsp_writer.h"

bytes vsp_columns_file(const vsp_columns_fields& s) {
    bytes f;
    put_u16le(f, s.x1);
    put_u16le(f, s.y1);
    put_u16le(f, s.x2);
    put_u16le(f, s.y2);
    put_u8(f, s.byte8);
    put_u8(f, s.byte9);
    if (s.three_planes) {
        // Kind 3 writes only the first 16 palette bytes, so its codes begin at byte 26 (10 + 16).
        f.insert(f.end(), s.palette.begin(), s.palette.begin() + 16);
    } else {
        f.insert(f.end(), s.palette.begin(), s.palette.end());
    }
    f.insert(f.end(), s.codes.begin(), s.codes.end());
    return f;
}

bytes vsp_rows_file(const vsp_rows_fields& s) {
    bytes f = s.palette;
    // position_flag sets bit 15, so position 48 with the flag gives 0x8030.
    put_u16le(f, s.position | (s.position_flag ? 0x8000u : 0u));
    put_u16le(f, s.w);
    put_u16le(f, s.h);
    f.insert(f.end(), s.codes.begin(), s.codes.end());
    return f;
}

bytes vsp256_file(const vsp256_fields& s) {
    bytes f;
    put_u16le(f, s.x1);
    put_u16le(f, s.y1);
    put_u16le(f, s.x2);
    put_u16le(f, s.y2);
    // Zero padding takes the 8 corner bytes to 32, so the 768-byte palette fills bytes 32..799 and
    // the codes start at 800.
    f.resize(32, 0);
    f.insert(f.end(), s.palette.begin(), s.palette.end());
    f.insert(f.end(), s.codes.begin(), s.codes.end());
    return f;
}
