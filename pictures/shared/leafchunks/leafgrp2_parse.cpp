// LeafGRP2 pictures: the chunk chain of a 15-bit colour chunk, an optional mask chunk and the end chunk.
//
//   0        colour chunk: 20-byte header (u32 at 12 = L1 = 2 w h + 40), u16 w at 36, u16 h at 38 (1..0x7FFF),
//            then w x h u16 pixels from 40, bottom row first
//   L1       mask chunk (optional): 20-byte header (u32 at 12 = L2 = w h + 36), u16 w at L1 + 28,
//            u16 h at L1 + 30, then w x h grey bytes from L1 + 36, top row first
//   S - 20   end chunk: 20-byte header whose u32 at 12 is 20
#include "leafchunks.h"

#include "le_loads.h"

ERRCODE parse_leafgrp2(bytestream* s, leafgrp2_info* info) {
    info->count = 0;
    const uint64_t size = s->size();
    if (size <= 40) return ERR_NOT_SUPPORTED;
    BYTE chunk[40] = {};
    s->seek(0, SEEK_FROM_START);
    s->read(chunk, 40);
    const uint64_t colour_length = load_u32le(chunk + 12);
    if (colour_length <= 40 || colour_length > size) return ERR_NOT_SUPPORTED;
    const uint32_t w = load_u16le(chunk + 36);
    const uint32_t h = load_u16le(chunk + 38);
    if (w < 1 || w > 0x7FFF || h < 1 || h > 0x7FFF || colour_length != 2 * (uint64_t)w * h + 40)
        return ERR_NOT_SUPPORTED;

    uint64_t rest = size - colour_length;
    s->seek(colour_length, SEEK_FROM_START);
    uint32_t count = 1;
    if (rest > 36) {
        s->read(chunk, 36);
        const uint64_t mask_length = load_u32le(chunk + 12);
        if (mask_length <= 36 || mask_length > rest || load_u16le(chunk + 28) != w || load_u16le(chunk + 30) != h ||
            mask_length != (uint64_t)w * h + 36)
            return ERR_NOT_SUPPORTED;
        rest -= mask_length;
        s->seek(colour_length + mask_length, SEEK_FROM_START);
        count = 2;
    }
    if (rest != 20) return ERR_NOT_SUPPORTED;
    s->read(chunk, 20);
    if (load_u32le(chunk + 12) != 20) return ERR_NOT_SUPPORTED;

    info->count = count;
    info->width = w;
    info->height = h;
    return ERR_OK;
}
