// 16-bit pixel words made 24-bit.
#include "word_pixels.h"

#include "le_loads.h"
#include "picture_rows.h"
#include "pixelinfo.h"

// Each channel is masked to its width and scaled so its top value becomes 255. With RGB565, green
// 63 gives 255 and green 32 gives 8160 / 63 = 129 after integer division.
void word_to_bgr(uint32_t word, BYTE* bgr, word_layout layout) {
    const uint32_t green_max = (1u << layout.green_bits) - 1;
    bgr[0] = (BYTE)((word & 31u) * 255 / 31);
    bgr[1] = (BYTE)((word >> layout.green_shift & green_max) * 255 / green_max);
    bgr[2] = (BYTE)((word >> layout.red_shift & 31u) * 255 / 31);
}

void words_to_bgr(const BYTE* words, uint32_t count, BYTE* bgr, word_layout layout) {
    // Words lie two bytes apart and triples three, so bgr needs 3 * count bytes.
    for (uint32_t i = 0; i < count; i++) word_to_bgr(load_u16le(words + 2 * i), bgr + 3 * i, layout);
}

ERRCODE decode_word_rows(bytestream& s, const _pixelinfo* info, _callbackinfo* cb, BYTE** bits, word_layout layout) {
    const uint32_t width = (uint32_t)info->header.biWidth;
    BYTE* words = heap_alloc_array(width, 2);
    if (!words) return ERR_NO_MEMORY;
    // With top_row_first, the first stream row lands in the last block row, which makes the block
    // bottom-up. The one words buffer is reused for every row.
    ERRCODE r = make_picture_rows(info, 24, true, cb, bits, [&](BYTE* row, uint32_t) {
        // The checks demand the exact file size; should the data still end early, the rest reads as zeros.
        const uint32_t got = s.read(words, 2 * width);
        for (uint32_t i = got; i < 2 * width; i++) words[i] = 0;
        words_to_bgr(words, width, row, layout);
    });
    // The buffer is freed on every result, ERR_CANCELLED included.
    heap_free(words);
    return r;
}

void fill_pixelinfo_words(_pixelinfo* info, int32_t source_depth) {
    info->transparent[3] = 0xFF;
    fill_picture_header(info, info->header.biWidth, info->header.biHeight, 24, source_depth);
}
