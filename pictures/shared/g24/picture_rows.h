// The picture of the G24 family's checks and decoders: where the check places it, and the decoders' row loop
// (one block, progress by rows, a cancel frees the block).
#pragma once

#include "checked.h"
#include "pixelinfo.h"
#include "progress.h"

// What a check sets with a _pixelinfo: position and size.
inline void set_picture_place(_pixelinfo* info, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    info->left = (LONG)left;
    info->top = (LONG)top;
    info->header.biWidth = (LONG)width;
    info->header.biHeight = (LONG)height;
}

// Allocates the pixel block of info's width and height at bit_count bits and calls make_row(row, stride) for
// each row in the order the file stores them: from the top image row (the last block row) when top_row_first,
// else from the bottom. Rows make_row leaves alone stay zero. ERR_NO_MEMORY, ERR_CANCELLED.
template <class MakeRow>
ERRCODE make_picture_rows(const _pixelinfo* info, uint16_t bit_count, bool top_row_first, _callbackinfo* cb,
                          BYTE** bits, MakeRow make_row) {
    const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
    BYTE* block = nullptr;
    uint32_t stride = 0;
    ERRCODE r = alloc_pixel_block(width, height, bit_count, &block, &stride);
    if (r != ERR_OK) return r;
    progress_reporter reporter((int)height, 16, cb);
    for (uint32_t i = 0; i < height; i++) {
        if (reporter.update((int)i, false)) {
            heap_free(block);
            return ERR_CANCELLED;
        }
        make_row(top_row_first ? bottom_up_row(block, stride, height, i) : block + (size_t)i * stride, stride);
    }
    *bits = block;
    return ERR_OK;
}
