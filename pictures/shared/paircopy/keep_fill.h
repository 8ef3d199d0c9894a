// The fixed-field fill hooks of 8-bit and 4-bit pictures, for checks that set position, size, palette and
// transparency themselves.
#pragma once

#include "plugin_api.h"

// source_depth and reserved 0, BITMAPINFOHEADER size 40, planes 1, the bit count, compression 0, image size 0,
// resolution 1 x 1, colours used and important 0. Position, size, palette and transparent colour are untouched.
void fill_pixelinfo_8bit_keep(_pixelinfo* info);
void fill_pixelinfo_4bit_keep(_pixelinfo* info);
