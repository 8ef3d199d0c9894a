// Filling the picture header every plug-in hands out.
#include "pixelinfo.h"

void set_bitmap_header(_pixelinfo* info, LONG width, LONG height, WORD bit_count) {
    BITMAPINFOHEADER& h = info->header;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bit_count;
    h.biCompression = 0;
    h.biSizeImage = 0;
    h.biXPelsPerMeter = 1;
    h.biYPelsPerMeter = 1;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
}
