// The MAG decoder: its record, line expansion, the "MAKI02" stream reader and the hooks its plug-ins share.
//
// MAG codes a line as one flag nibble per 2-byte unit: 0 takes the next unit of pixel data, 1-15 copy the unit
// at one of 15 fixed places to the left and up to 16 lines above. Flag nibbles are kept as the exclusive or with
// the line above, and only changed flag bytes are stored (flag B), each marked by one bit of flag A.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "plugin_api.h"

struct magdata {
    int32_t x0;                 // left position, rounded down to the unit group
    int32_t y0;                 // top position
    int32_t width;              // pixels; a multiple of 8 at depth 4 and of 4 at depth 8 in every reader
    int32_t height;             // coded lines
    int32_t depth;              // 4 or 8
    const uint8_t* palette;     // 2^depth entries of 3 bytes, in the format's order
    const uint8_t* flag_a;      // next unread flag A byte
    const uint8_t* flag_b;      // next unread flag B byte
    const uint8_t* pixels;      // next unread pixel unit
    uint8_t* line_block;        // 18 x width bytes: 17 line buffers, then the flag line
    uint8_t* lines[17];         // 0: the line being decoded, k: the line k lines above it
    uint8_t* flag_line;         // flag bytes of the latest line
    int32_t vector_dy[16];
    int32_t vector_dx[16];
    int32_t flag_a_bits;        // bits of flag_a_byte not used yet
    uint8_t flag_a_byte;
    uint8_t* data;              // the loaded MAG data; the read pointers point into it
    int32_t double_lines;       // non-zero: every line is output twice
    // End of the bytes actually loaded into data. Reads at or past it yield zero bytes, so that no offset
    // or run of a file takes the decoder outside the block.
    const uint8_t* data_end;
};

extern "C" {
VMX_EXPORT void magdata_init(magdata* m);
VMX_EXPORT void mag_lineexpand(magdata* m);
}

// Order of the two end coordinates in a "MAKI02" header.
enum mag_end_order { MAG_END_X_FIRST, MAG_END_Y_FIRST };

// The reader of a "MAKI02" stream from the stream's position. Without load it checks only and allocates
// nothing; with load it also allocates line_block and data and reads the MAG data in. A non-zero screen size
// rejects a picture whose right or bottom edge lies beyond it.
bool read_mag_stream(bytestream& s, magdata& m, bool load, mag_end_order order, uint32_t screen_width,
                     uint32_t screen_height);
// The standard header: x end before y end, no screen limit.
bool read_mag_header(bytestream& s, magdata& m, bool load);

// Loading steps every reader shares. mag_alloc_lines allocates line_block for the record's width;
// mag_load_data allocates data with the stream's size, reads from header_start to the end into it, lays out
// the line ring and clears the flag A state. Both free what they allocated when they fail.
bool mag_alloc_lines(magdata& m);
bool mag_load_data(bytestream& s, magdata& m, uint32_t header_start);
// Frees data and line_block.
void mag_free(magdata& m);

// The header record of the MAG plug-ins' frames: a magdata that frees its blocks with the request.
struct mag_record : magdata {
    mag_record() : magdata{} {}
    ~mag_record() { mag_free(*this); }
    mag_record(const mag_record&) = delete;
    mag_record& operator=(const mag_record&) = delete;
};

// The picture header of a loaded record: position, size (doubled with double_lines), depth, and the palette
// from green, red, blue entries (4-bit components widened from their high nibble).
void mag_fill_pixelinfo(const magdata& m, _pixelinfo* info);

// Decodes every line into a new pixel block of the _pixelinfo's height. The first coded line is the top row,
// or the bottom row with first_line_at_bottom. Lines after the end of the flag A data stay colour 0.
ERRCODE mag_decode_picture(magdata& m, const _pixelinfo* info, const _callbackinfo* cb, BYTE** bits,
                           bool first_line_at_bottom = false);
