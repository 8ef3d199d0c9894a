// Raw rows, top row first, and red-green-blue palettes.
#include "grp_rows.h"

#include "checked.h"
#include "progress.h"

ERRCODE decode_grp_rows(bytestream& s, grp_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
    const uint32_t height = (uint32_t)info->header.biHeight;
    uint32_t stride;
    // The block goes straight into *bits, and each row is as wide as the stride.
    ERRCODE r = alloc_pixel_block(info->header.biWidth, height, info->header.biBitCount, bits, &stride);
    if (r != ERR_OK) return r;
    progress_reporter reporter((int)height, 16, cb);
    for (uint32_t i = 0; i < height; i++) {
        if (reporter.update((int)i, false)) return ERR_CANCELLED;
        // Stream row i is image row i from the top. Only h.row_bytes are read, so the stride's
        // padding past them is never written.
        s.read(bottom_up_row(*bits, stride, height, i), h.row_bytes);
    }
    return ERR_OK;
}

void read_rgb_palette(bytestream& s, _pixelinfo* info, uint32_t entry_bytes) {
    for (int i = 0; i < 256; i++) {
        // e starts zeroed, so with 3-byte entries the fourth byte stays 0. The stored red, green,
        // blue order is turned around into RGBQUAD's blue-first order.
        BYTE e[4] = {};
        s.read(e, entry_bytes);
        info->palette[i] = RGBQUAD{e[2], e[1], e[0], 0};
    }
}
