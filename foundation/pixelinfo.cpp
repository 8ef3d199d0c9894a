// Filling the picture header every plug-in hands out.
#include "pixelinfo.h"

#include "checked.h"

// left, top, transparent and palette are not touched, so the format may fill them before or after
// this call.
void fill_picture_header(_pixelinfo* info, LONG width, LONG height, WORD bit_count, int32_t source_depth) {
    info->source_depth = source_depth;
    info->reserved = 0;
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

// Only the entries are freed; the two lists themselves stay the caller's.
void free_pictures(_pixelinfo** infos, BYTE** bits, uint32_t count) {
    for (uint32_t k = 0; k < count; k++) {
        if (infos) {
            heap_free(infos[k]);
            infos[k] = nullptr;
        }
        if (bits) {
            heap_free(bits[k]);
            bits[k] = nullptr;
        }
    }
}
