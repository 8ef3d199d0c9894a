// Filling the picture header every plug-in hands out.
#pragma once

#include "plugin_api.h"

// The BITMAPINFOHEADER of an output picture: biSize 40, the size, one plane, the bit count, no compression, no
// image size, 1 pel per metre both ways, no colour counts.
void set_bitmap_header(_pixelinfo* info, LONG width, LONG height, WORD bit_count);
