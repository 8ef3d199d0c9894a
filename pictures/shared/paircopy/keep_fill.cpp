// The fixed-field fill hooks of 8-bit and 4-bit pictures.
#include "keep_fill.h"
#include "pixelinfo.h"

static void fill_fixed(_pixelinfo* info, WORD bit_count) {
    fill_picture_header(info, info->header.biWidth, info->header.biHeight, bit_count, 0);
}

void fill_pixelinfo_8bit_keep(_pixelinfo* info) { fill_fixed(info, 8); }

void fill_pixelinfo_4bit_keep(_pixelinfo* info) { fill_fixed(info, 4); }
