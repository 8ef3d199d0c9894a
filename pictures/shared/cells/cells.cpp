// Cells into pixel rows, and the blocks a cell picture needs.
#include "cells.h"

#include "bytestream.h"
#include "pixelinfo.h"

// Shared helpers of the four-plane cell pictures. Placement is checked and set in 8-pixel column
// units. The palette reader widens 4-bit levels. alloc_cell_picture sizes both the pixel block and
// the column-major cell array that run_cell_commands fills. cells_to_rows then spreads those cells
// into 4-bit rows.
bool planar_geometry_ok(uint32_t x_units, uint32_t y, uint32_t width_units, uint32_t height) {
    // Every term is bounded, so the sums cannot wrap; x 70 with width 10 reaches exactly 80 and
    // passes.
    return x_units < 80 && y < 400 && width_units >= 1 && width_units <= 80 && height >= 1 && height <= 400 &&
           x_units + width_units <= 80 && y + height <= 400;
}

void set_planar_placement(_pixelinfo* info, uint32_t x_units, uint32_t y, uint32_t width_units, uint32_t height) {
    info->left = (LONG)(8 * x_units);
    info->top = (LONG)y;
    info->header.biWidth = (LONG)(8 * width_units);
    info->header.biHeight = (LONG)height;
}

bool read_level_palette(bytestream& s, _pixelinfo* info) {
    BYTE p[48];
    if (s.read(p, sizeof p) != sizeof p) return false;
    for (BYTE b : p)
        if (b > 15) return false;
    if (info)
        for (int j = 0; j < 16; j++)
            info->palette[j] = RGBQUAD{(BYTE)(0x11 * p[3 * j]), (BYTE)(0x11 * p[3 * j + 2]), (BYTE)(0x11 * p[3 * j + 1]), 0};
    return true;
}

ERRCODE alloc_cell_picture(const _pixelinfo* info, cell_picture* pic, BYTE** block, uint32_t* stride) {
    const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
    pic->columns = width / 8;
    pic->height = height;
    // A height of 5 gives 3 cells per column, and the last cell's lower row is unused.
    pic->cells_per_column = (height + 1) / 2;
    ERRCODE r = alloc_pixel_block(width, height, 4, block, stride);
    if (r != ERR_OK) return r;
    pic->cells = heap_alloc_array((uint64_t)pic->columns * pic->cells_per_column, 8);
    if (!pic->cells) {
        // The block is freed as well, so a failure leaves nothing allocated.
        heap_free(*block);
        *block = nullptr;
        return ERR_NO_MEMORY;
    }
    return ERR_OK;
}

ERRCODE cells_to_rows(const cell_picture& pic, BYTE* block, uint32_t stride, progress_reporter& reporter) {
    for (uint32_t j = 0; j < pic.columns; j++) {
        // Progress runs from 50 at column 0 up towards 100.
        if (reporter.update((int)(50 + 50 * j / pic.columns), false)) return ERR_CANCELLED;
        for (uint32_t k = 0; k < pic.cells_per_column; k++) {
            const BYTE* cell = pic.cells + 8 * ((size_t)j * pic.cells_per_column + k);
            for (uint32_t half = 0; half < 2; half++) {
                const uint32_t y = 2 * k + half;
                // An odd height leaves the lower row of each column's last cell outside the picture.
                if (y >= pic.height) break;
                // One column spans 8 pixels, which is 4 bytes at 4 bits per pixel.
                BYTE* row = bottom_up_row(block, stride, pic.height, y) + 4 * j;
                for (int i = 0; i < 8; i++) {
                    const int bit = 7 - i;
                    // For example, a pixel whose bit is set in planes 0 and 2 only gets colour 5.
                    const BYTE colour = (BYTE)((cell[half] >> bit & 1) | (cell[2 + half] >> bit & 1) << 1 |
                                               (cell[4 + half] >> bit & 1) << 2 | (cell[6 + half] >> bit & 1) << 3);
                    // An even i is the left pixel of its pair and goes in the high nibble.
                    row[i / 2] |= (i & 1) ? colour : (BYTE)(colour << 4);
                }
            }
        }
    }
    return ERR_OK;
}
