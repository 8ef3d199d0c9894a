// Filling the picture header every plug-in hands out.
#pragma once

#include "plugin_api.h"

// The BITMAPINFOHEADER of an output picture: biSize 40, the size, one plane, the bit count, no compression, no
// image size, 1 pel per metre both ways, no colour counts.
void set_bitmap_header(_pixelinfo* info, LONG width, LONG height, WORD bit_count);

// Frees the first count pictures of a multi-picture's lists and clears their entries. Either list may be null,
// and so may any entry (a picture not made yet).
void free_pictures(_pixelinfo** infos, BYTE** bits, uint32_t count);
