// The fixed-field fill hooks of 4-bit, 8-bit and 24-bit pictures.
#include "fixed_fill.h"
#include "pixelinfo.h"

// Each hook marks the picture as having no transparent colour and rebuilds the bitmap header from
// the width and height already in info. The check's placement must therefore come first. The
// at-origin hooks also reset the position to 0, 0.
static void fill_fixed(_pixelinfo* info, WORD bit_count) {
    info->transparent[3] = 0xFF;
    fill_picture_header(info, info->header.biWidth, info->header.biHeight, bit_count, 0);
}

void fill_pixelinfo_4bit(_pixelinfo* info) { fill_fixed(info, 4); }

void fill_pixelinfo_8bit(_pixelinfo* info) { fill_fixed(info, 8); }

void fill_pixelinfo_24bit(_pixelinfo* info) { fill_fixed(info, 24); }

void fill_pixelinfo_8bit_at_origin(_pixelinfo* info) {
    info->left = info->top = 0;
    fill_fixed(info, 8);
}

void fill_pixelinfo_24bit_at_origin(_pixelinfo* info) {
    info->left = info->top = 0;
    fill_fixed(info, 24);
}

void place_picture(_pixelinfo* info, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    info->left = (LONG)x;
    info->top = (LONG)y;
    info->header.biWidth = (LONG)width;
    info->header.biHeight = (LONG)height;
}
