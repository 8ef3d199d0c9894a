// The picture header of GDT pictures, which PMS pictures fill the same way: no transparent colour, the
// picture's place and size, its output depth and the file's own depth where that differs.
#pragma once

#include <cstdint>

#include "plugin_api.h"

struct gdt_picture {
    int32_t left = 0;
    int32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bit_count = 8;
    int32_t source_depth = 0;
};

void gdt_fill_pixelinfo(_pixelinfo* info, const gdt_picture& p);
