// The fixed-field fill hooks of 8-bit and 24-bit pictures.
#include "fixed_fill.h"

static void fill_fixed(_pixelinfo* info, WORD bit_count) {
    info->transparent[3] = 0xFF;
    info->source_depth = 0;
    info->reserved = 0;
    info->header.biSize = 40;
    info->header.biPlanes = 1;
    info->header.biBitCount = bit_count;
    info->header.biCompression = 0;
    info->header.biSizeImage = 0;
    info->header.biXPelsPerMeter = 1;
    info->header.biYPelsPerMeter = 1;
    info->header.biClrUsed = 0;
    info->header.biClrImportant = 0;
}

void fill_pixelinfo_8bit(_pixelinfo* info) { fill_fixed(info, 8); }

void fill_pixelinfo_24bit(_pixelinfo* info) { fill_fixed(info, 24); }
