// The header of the Director bitmap files the Director cast archive writes and the Director bitmap reader reads
// ("QVMXBITD" chunk files), and of the archive's shortcut tails. All numbers little-endian.
//
//   0    "QVMXBITD"
//   8    u32  bitd_offset: 48 in a file; in a shortcut tail, the BITD chunk's window position + 8
//   12   u32  bitd_size: the BITD data's length
//   16   u32  clut_offset: 48 + bitd_size in a file, the CLUT chunk's window position + 8 in a tail; 0: no CLUT
//   20   u32  clut_size: 0 without a CLUT
//   24   i32  left, top, right, bottom: the bitmap's rectangle
//   40   u32  depth: bits per pixel
//   44   i32  palette_id: the palette's cast member number, or a built-in palette (negative), or 0
//   48        the BITD data, then the CLUT data (files only)
#pragma once

#include <cstdint>
#include <cstring>

#include "le_loads.h"

constexpr char BITD_MAGIC[8] = {'Q', 'V', 'M', 'X', 'B', 'I', 'T', 'D'};
constexpr uint32_t BITD_HEADER_SIZE = 48;

struct bitd_header {
    uint32_t bitd_offset = 0;
    uint32_t bitd_size = 0;
    uint32_t clut_offset = 0;
    uint32_t clut_size = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint32_t depth = 0;
    int32_t palette_id = 0;
};

// The 48 bytes of a header, magic first.
inline void write_bitd_header(const bitd_header& h, uint8_t out[BITD_HEADER_SIZE]) {
    memcpy(out, BITD_MAGIC, sizeof(BITD_MAGIC));
    const uint32_t fields[10] = {h.bitd_offset,        h.bitd_size,        h.clut_offset,     h.clut_size,
                                 (uint32_t)h.left,     (uint32_t)h.top,    (uint32_t)h.right, (uint32_t)h.bottom,
                                 h.depth,              (uint32_t)h.palette_id};
    for (int i = 0; i < 10; i++)
        for (int b = 0; b < 4; b++) out[8 + 4 * i + b] = (uint8_t)(fields[i] >> (8 * b));
}

inline bool has_bitd_magic(const uint8_t in[BITD_HEADER_SIZE]) {
    return memcmp(in, BITD_MAGIC, sizeof(BITD_MAGIC)) == 0;
}

// The fields of 48 header bytes, whatever their first 8 hold.
inline bitd_header parse_bitd_header(const uint8_t in[BITD_HEADER_SIZE]) {
    uint32_t fields[10];
    for (int i = 0; i < 10; i++) fields[i] = load_u32le(in + 8 + 4 * i);
    bitd_header h;
    h.bitd_offset = fields[0];
    h.bitd_size = fields[1];
    h.clut_offset = fields[2];
    h.clut_size = fields[3];
    h.left = (int32_t)fields[4];
    h.top = (int32_t)fields[5];
    h.right = (int32_t)fields[6];
    h.bottom = (int32_t)fields[7];
    h.depth = fields[8];
    h.palette_id = (int32_t)fields[9];
    return h;
}
