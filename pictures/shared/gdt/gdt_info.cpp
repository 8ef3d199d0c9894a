/*
 * Moves a gdt_picture's place, size and both depths into the _pixelinfo header, with
 * transparent[3] set to 0xFF.
 */
#include "gdt_info.h"

#include "pixelinfo.h"

void gdt_fill_pixelinfo(_pixelinfo* info, const gdt_picture& p) {
    info->left = p.left;
    info->top = p.top;
    info->transparent[3] = 0xFF;
    fill_picture_header(info, (LONG)p.width, (LONG)p.height, p.bit_count, p.source_depth);
}
