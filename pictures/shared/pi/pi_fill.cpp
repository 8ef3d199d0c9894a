// The fixed-field fill hooks of the P-I family.
#include "pi_fill.h"

// Sets the fixed fields only: a 40-byte header, one plane, no compression and no colour counts.
// Width and height are left as they are, and the two hooks differ only in bit count.
static void fill_fixed(_pixelinfo* info, WORD bit_count) {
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

void fill_pixelinfo_8bit_keep(_pixelinfo* info) { fill_fixed(info, 8); }

void fill_pixelinfo_4bit_keep(_pixelinfo* info) { fill_fixed(info, 4); }
