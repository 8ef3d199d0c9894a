// MCG pictures: a positioned 256-colour bitmap packed with LZSS, stored plain or scrambled (mcg_seeds.h).
//
//   0     "MCG 1.0" and "0" or "1"
//   8     u32 0            12  u32 1            16  u32 header length, 64
//   20    u32 x, below 0x7FFF, x + width at most 0x7FFF
//   24    u32 y, below 0x7FFF, y + height at most 0x7FFF
//   28    u32 width, 1..0x7FFF                  32  u32 height, 1..0x7FFF
//   36    u32 bits per pixel, 8                 40  u32 image size, stride x height (stride: width rounded to 4)
//   44    u32 colours P, 1..256                 48  16 bytes not read
//   64    P x (blue, green, red, one byte not read)
//   64 + 4P  LZSS to the end of the file (ring of 4096 zeros written from 4078, flags from bit 0, a set bit a
//         literal, a reference lo, hi: position (hi & 15) << 8 | lo, length (hi >> 4) + 3): height rows of
//         stride bytes, top row first
//
// Refused (ERR_NOT_SUPPORTED): 64 bytes or less; a header rule above broken; no byte after the palette; LZSS,
// as stored and descrambled with each seed, that does not make exactly the rows, leaves more than one byte
// unread or refers to a ring position never written (below 4060). ERR_NO_MEMORY; ERR_CANCELLED.
#include "checked.h"
#include "frames.h"
#include "lzss_dry_run.h"
#include "lzss_rows.h"
#include "mcg_seeds.h"

namespace {

constexpr uint32_t HEADER_SIZE = 64;
constexpr uint32_t MAX_SIDE = 0x7FFF;

struct mcg_header {
    uint32_t left = 0, top = 0, width = 0, height = 0, colours = 0;
};

lzss_params mcg_lzss() {
    lzss_params p{};
    p.mode = LZSS_POSITION_LENGTH_HIGH;
    p.start = LZSS_RING_START;
    return p;
}

ERRCODE check_mcg(bytestream& s, mcg_header& h) {
    const uint32_t size = s.size();
    if (size <= HEADER_SIZE) return ERR_NOT_SUPPORTED;
    BYTE magic[8];
    s.read(magic, 8);
    if (memcmp(magic, "MCG 1.0", 7) != 0 || (magic[7] != '0' && magic[7] != '1')) return ERR_NOT_SUPPORTED;
    uint32_t f[10];
    for (uint32_t& v : f) v = s.read_u32le();
    const uint32_t x = f[3], y = f[4], width = f[5], height = f[6], colours = f[9];
    if (f[0] != 0 || f[1] != 1 || f[2] != HEADER_SIZE || width == 0 || width > MAX_SIDE || height == 0 ||
        height > MAX_SIDE || x >= MAX_SIDE || x + width > MAX_SIDE || y >= MAX_SIDE || y + height > MAX_SIDE ||
        f[7] != 8 || colours == 0 || colours > 256)
        return ERR_NOT_SUPPORTED;
    const uint32_t stride = (width + 3) & ~3u;
    const uint32_t image = stride * height;  // at most 0x8000 x 0x7FFF
    const uint32_t data_at = HEADER_SIZE + 4 * colours;
    if (f[8] != image || data_at >= size) return ERR_NOT_SUPPORTED;

    const lzss_params p = mcg_lzss();
    const uint32_t packed = size - data_at;
    s.seek(data_at, SEEK_FROM_START);
    if (!lzss_ring_dry_run(s, p, packed, image, 1)) {
        // Not plain: each seed descrambles the stored bytes afresh, and a copy that passes replaces the stream.
        BYTE* stored = heap_alloc(size);
        BYTE* block = heap_alloc(size);
        if (!stored || !block) {
            heap_free(stored);
            heap_free(block);
            return ERR_NO_MEMORY;
        }
        s.seek(0, SEEK_FROM_START);
        const bool whole = s.read(stored, size) == size;
        bool found = false;
        for (uint32_t i = 0; whole && i < 3 && !found; i++) {
            memcpy(block, stored, data_at);
            mcg_descramble(stored + data_at, block + data_at, packed, MCG_SEEDS[i]);
            bytestream trial(nullptr);
            if (!trial.open_memory("", block, size, false, 0)) break;
            trial.seek(data_at, SEEK_FROM_START);
            found = lzss_ring_dry_run(trial, p, packed, image, 1);
        }
        heap_free(stored);
        if (!found) {
            heap_free(block);
            return ERR_NOT_SUPPORTED;
        }
        if (!s.reopen_on_block(block, size)) return ERR_NO_MEMORY;
    }

    h.left = x;
    h.top = y;
    h.width = width;
    h.height = height;
    h.colours = colours;
    s.seek(HEADER_SIZE, SEEK_FROM_START);
    return ERR_OK;
}

struct mcg_format {
    using header_type = mcg_header;

    static ERRCODE check_picture(bytestream& s, mcg_header& h, _pixelinfo*) { return check_mcg(s, h); }

    static void fill_pixelinfo(bytestream& s, mcg_header& h, _pixelinfo* info) {
        fill_picture_header(info, (LONG)h.width, (LONG)h.height, 8, 0);
        info->left = (int32_t)h.left;
        info->top = (int32_t)h.top;
        info->transparent[3] = 0xFF;
        s.read(info->palette, 4 * h.colours);
        for (uint32_t i = 0; i < h.colours; i++) info->palette[i].rgbReserved = 0;
    }

    static ERRCODE decode_picture(bytestream& s, mcg_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(h.width, h.height, 8, bits, &stride);
        if (r != ERR_OK) return r;
        const uint32_t data_at = HEADER_SIZE + 4 * h.colours;
        s.seek(data_at, SEEK_FROM_START);
        return unpack_lzss_rows(s, mcg_lzss(), *bits, stride, h.height, stride, lzss_row_order::top_first,
                                lzss_final_report::ignored, cb);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(mcg_format)
