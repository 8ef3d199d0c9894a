// LeafGRP2 pictures: a 15-bit colour picture and an optional 8-bit mask in a chain of chunks; the chain and its
// checks live with the parser (leafchunks.h):
//
//   colour chunk   header, w and h at 36 and 38, w x h u16 pixels from 40, bottom row first
//   mask chunk     header, w x h grey bytes from 36 of the chunk, top row first (optional)
//   end chunk      20 bytes
#include <cstring>

#include "frames.h"
#include "leafchunks.h"
#include "pixelinfo.h"

namespace {

struct grp2_header {
    uint32_t count;  // pictures, for the frame's pointer arrays
    leafgrp2_info info;
};

BYTE widen5(uint32_t v) { return (BYTE)((v & 31) * 255 / 31); }

_pixelinfo* new_pixelinfo(const leafgrp2_info& info, int source_depth, int bit_count) {
    auto* pi = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
    if (!pi) return nullptr;
    pi->transparent[3] = 0xFF;
    fill_picture_header(pi, info.width, info.height, bit_count, source_depth);
    return pi;
}

struct leafgrp2_format {
    using header_type = grp2_header;

    static ERRCODE check_multi(bytestream& s, grp2_header& header) {
        ERRCODE r = parse_leafgrp2(&s, &header.info);
        header.count = r == ERR_OK ? header.info.count : 0;
        return r;
    }

    static ERRCODE decode_colour(bytestream& s, const leafgrp2_info& info, progress_reporter* reporter,
                                 _pixelinfo** info_out, BYTE** bits_out) {
        _pixelinfo* pi = new_pixelinfo(info, 15, 24);
        if (!pi) return ERR_NO_MEMORY;
        BYTE* block;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(info.width, info.height, 24, &block, &stride);
        if (r != ERR_OK) {
            heap_free(pi);
            return r;
        }
        s.seek(LEAFGRP2_COLOUR_PIXELS, SEEK_FROM_START);
        for (uint32_t row = 0; row < info.height; row++) {
            if (reporter->update((int)row, false)) {
                heap_free(block);
                heap_free(pi);
                return ERR_CANCELLED;
            }
            // Stored bottom row first, as the block is.
            BYTE* p = block + (size_t)row * stride;
            for (uint32_t x = 0; x < info.width; x++, p += 3) {
                const uint32_t v = s.read_u16le();
                p[0] = widen5(v);
                p[1] = widen5(v >> 5);
                p[2] = widen5(v >> 10);
            }
        }
        *info_out = pi;
        *bits_out = block;
        return ERR_OK;
    }

    static ERRCODE decode_mask(bytestream& s, const leafgrp2_info& info, progress_reporter* reporter,
                               _pixelinfo** info_out, BYTE** bits_out) {
        _pixelinfo* pi = new_pixelinfo(info, 0, 8);
        if (!pi) return ERR_NO_MEMORY;
        for (int i = 0; i < 256; i++) pi->palette[i] = RGBQUAD{(BYTE)i, (BYTE)i, (BYTE)i, 0};
        BYTE* block;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(info.width, info.height, 8, &block, &stride);
        if (r != ERR_OK) {
            heap_free(pi);
            return r;
        }
        const uint64_t colour_length = 2 * (uint64_t)info.width * info.height + LEAFGRP2_COLOUR_PIXELS;
        s.seek(colour_length + LEAFGRP2_MASK_PIXELS, SEEK_FROM_START);
        for (uint32_t row = 0; row < info.height; row++) {
            if (reporter->update((int)(info.height + row), false)) {
                heap_free(block);
                heap_free(pi);
                return ERR_CANCELLED;
            }
            // Stored top row first, unlike the colour rows.
            s.read(bottom_up_row(block, stride, info.height, row), info.width);
        }
        *info_out = pi;
        *bits_out = block;
        return ERR_OK;
    }

    static ERRCODE decode_multi(bytestream& s, grp2_header& header, _callbackinfo* cb, _pixelinfo** infos,
                                BYTE** bits) {
        const leafgrp2_info& info = header.info;
        progress_reporter reporter((int)(info.count * info.height), 16, cb);
        ERRCODE r = decode_colour(s, info, &reporter, &infos[0], &bits[0]);
        if (r == ERR_OK && info.count >= 2) r = decode_mask(s, info, &reporter, &infos[1], &bits[1]);
        return r;
    }
};

}  // namespace

VMX_MULTI_EXPORTS(leafgrp2_format)
