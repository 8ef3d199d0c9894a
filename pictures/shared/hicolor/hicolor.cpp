// 16-bit pixel words made 24-bit.
#include "hicolor.h"

#include "checked.h"
#include "fixed_fill.h"
#include "progress.h"

// Each channel is scaled to 0..255 by integer division: blue from the low 5 bits, green from
// green_bits bits at green_shift, red from 5 bits at red_shift. For example, 5-bit 31 gives 255
// and 16 gives 16 * 255 / 31 = 131.
void word_to_bgr(uint32_t word, BYTE* bgr, word_layout layout) {
    const uint32_t green_max = (1u << layout.green_bits) - 1;
    bgr[0] = (BYTE)((word & 31u) * 255 / 31);
    bgr[1] = (BYTE)((word >> layout.green_shift & green_max) * 255 / green_max);
    bgr[2] = (BYTE)((word >> layout.red_shift & 31u) * 255 / 31);
}

void words_to_bgr(const BYTE* words, uint32_t count, BYTE* bgr, word_layout layout) {
    // Each pixel is a little-endian pair of bytes and becomes three output bytes, so bgr needs
    // room for 3 * count.
    for (uint32_t i = 0; i < count; i++) word_to_bgr(words[2 * i] | words[2 * i + 1] << 8, bgr + 3 * i, layout);
}

ERRCODE decode_word_rows(bytestream& s, const _pixelinfo* info, _callbackinfo* cb, BYTE** bits, word_layout layout) {
    const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
    BYTE* block = nullptr;
    uint32_t stride = 0;
    ERRCODE r = alloc_pixel_block(width, height, 24, &block, &stride);
    if (r != ERR_OK) return r;
    BYTE* row = heap_alloc_array(width, 2);
    if (!row) {
        heap_free(block);
        return ERR_NO_MEMORY;
    }
    progress_reporter reporter((int)height, 16, cb);
    for (uint32_t y = 0; y < height; y++) {
        if (reporter.update((int)y, false)) {
            r = ERR_CANCELLED;
            break;
        }
        // The checks demand the exact file size; should the data still end early, the rest reads as zeros.
        const uint32_t got = s.read(row, 2 * width);
        for (uint32_t i = got; i < 2 * width; i++) row[i] = 0;
        // The file's first row goes to the block's last row, because the block is bottom-up.
        words_to_bgr(row, width, block + (size_t)(height - 1 - y) * stride, layout);
    }
    heap_free(row);
    // On cancel the half-filled block is freed, and bits is left untouched.
    if (r != ERR_OK) {
        heap_free(block);
        return r;
    }
    *bits = block;
    return ERR_OK;
}

void fill_pixelinfo_words(_pixelinfo* info, int32_t source_depth) {
    // The header is the plain 24-bit one; only the recorded source depth tells the host the words
    // were 16-bit.
    fill_pixelinfo_24bit(info);
    info->source_depth = source_depth;
}
