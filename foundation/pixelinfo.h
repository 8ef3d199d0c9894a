// Filling the picture header every plug-in hands out.
#pragma once

#include <cstring>

#include "plugin_api.h"

// The fields of an output picture's _pixelinfo that follow from its size and depth: the BITMAPINFOHEADER
// (biSize 40, width, height, one plane, bit_count, no compression, no image size, 1 pel per metre both ways, no
// colour counts), source_depth (the file's own bits per pixel where it differs from the output's, else 0) and
// reserved 0. Position, palette and transparent colour are the format's and stay as they are.
void fill_picture_header(_pixelinfo* info, LONG width, LONG height, WORD bit_count, int32_t source_depth);

// Row y, counted from the picture's top, of a pixel block that holds `height` rows of `stride` bytes bottom row
// first, as every output picture does (y below height).
inline BYTE* bottom_up_row(BYTE* bits, uint32_t stride, uint32_t height, uint32_t y) {
    return bits + (uint64_t)(height - 1 - y) * stride;
}
inline const BYTE* bottom_up_row(const BYTE* bits, uint32_t stride, uint32_t height, uint32_t y) {
    return bits + (uint64_t)(height - 1 - y) * stride;
}

// Makes `count` copies of the `unit` bytes at `at`, the first of which is there already, by doubling what is
// made: a run of a million pixels or rows costs twenty copies, not a million.
inline void repeat_unit(BYTE* at, size_t unit, uint64_t count) {
    for (uint64_t made = 1; made < count;) {
        const uint64_t more = made < count - made ? made : count - made;
        memcpy(at + made * unit, at, (size_t)(more * unit));
        made += more;
    }
}

// Frees the first count pictures of a multi-picture's lists and clears their entries. Either list may be null,
// and so may any entry (a picture not made yet).
void free_pictures(_pixelinfo** infos, BYTE** bits, uint32_t count);
