// The fixed-field fill hooks of 4-bit, 8-bit and 24-bit pictures whose check sets size, position and palette.
#pragma once

#include "plugin_api.h"

// No transparent colour, source_depth and reserved 0, BITMAPINFOHEADER size 40, planes 1, the bit count,
// compression 0, image size 0, resolution 1 x 1, colours used and important 0. Width, height, position and
// palette are left as the check set them.
void fill_pixelinfo_4bit(_pixelinfo* info);
void fill_pixelinfo_8bit(_pixelinfo* info);
void fill_pixelinfo_24bit(_pixelinfo* info);
// The same for full-screen and chain-coded pictures whose position is not handed to the host: left and top 0.
void fill_pixelinfo_8bit_at_origin(_pixelinfo* info);
void fill_pixelinfo_24bit_at_origin(_pixelinfo* info);

// Where the picture stands and its size, as a check sets them; the values are those its header rules allow.
void place_picture(_pixelinfo* info, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
