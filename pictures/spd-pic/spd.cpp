// SPD pictures: the format and its check are in spd_check.h (shared with the Peach archive). Output is 24-bit,
// bottom row first, as the data is stored; transparent pixels of run-coded pictures are blue 1, green 1, red 1,
// the transparent colour.
//
// Refused by the check (ERR_NOT_SUPPORTED): 12 bytes or less; another type; a side 0 or above 0x7FFF; plain rows
// whose unpacked size is not width x height x 2; LZSS that breaks its rules or unpacks to other than the
// unpacked size or one byte more; run-coded data whose first word is not 0 or 1 or whose pixel offset is below
// 4, not below the unpacked size or not a multiple of 4. ERR_NO_MEMORY; ERR_CANCELLED.
//
// Run-coded data whose runs or pixel words end before the picture is full leaves the rest of the picture 0.
#include "checked.h"
#include "frames.h"
#include "le_loads.h"
#include "lzss_rows.h"
#include "spd_check.h"

namespace {

void put_rgb565(BYTE* dst, uint32_t v) {
    dst[0] = (BYTE)((v & 0x1F) * 255 / 31);
    dst[1] = (BYTE)(((v >> 5) & 0x3F) * 255 / 63);
    dst[2] = (BYTE)((v >> 11) * 255 / 31);
}

ERRCODE decode_spd_rows(lzss_row_reader& lz, const spd_header& h, _callbackinfo* cb, BYTE** bits) {
    uint32_t stride;
    ERRCODE r = alloc_pixel_block(h.width, h.height, 24, bits, &stride);
    if (r != ERR_OK) return r;
    BYTE words[2 * 0x7FFF];
    progress_reporter reporter((int)h.height, 16, cb);
    for (uint32_t y = 0; y < h.height; y++) {
        if (reporter.update((int)y, false)) return ERR_CANCELLED;
        const uint32_t got = lz.read(words, 2 * h.width);
        BYTE* row = *bits + (uint64_t)y * stride;
        for (uint32_t x = 0; 2 * x + 1 < got; x++) put_rgb565(row + 3 * x, load_u16le(words + 2 * x));
        if (got < 2 * h.width) break;
    }
    return ERR_OK;
}

ERRCODE decode_spd_runs(lzss_row_reader& lz, const spd_header& h, _callbackinfo* cb, BYTE** bits) {
    uint32_t stride;
    ERRCODE r = alloc_pixel_block(h.width, h.height, 24, bits, &stride);
    if (r != ERR_OK) return r;
    // Room for the two leading words even where the data is shorter than they are.
    const uint32_t size = h.unpacked_size;
    BYTE* data = heap_alloc(size < 8 ? 8 : size);
    if (!data) return ERR_NO_MEMORY;
    progress_reporter reporter(100, 2, cb);
    constexpr uint32_t PIECE = 4096;
    for (uint32_t done = 0; done < size;) {
        if (reporter.update((int)((uint64_t)done * 50 / size), false)) {
            heap_free(data);
            return ERR_CANCELLED;
        }
        const uint32_t want = size - done < PIECE ? size - done : PIECE;
        const uint32_t got = lz.read(data + done, want);
        done += got;
        if (got < want) break;
    }

    bool transparent = load_u32le(data) == 0;
    const uint32_t pixels_at = load_u32le(data + 4);  // the check holds it below the size, a multiple of 4
    uint32_t run_at = 8, word_at = pixels_at;
    const uint64_t total = (uint64_t)h.width * h.height;
    uint64_t painted = 0;
    while (painted < total && run_at + 4 <= pixels_at && pixels_at <= size) {
        if (reporter.update((int)(painted / h.width * 50 / h.height + 50), false)) {
            heap_free(data);
            return ERR_CANCELLED;
        }
        uint64_t n = load_u32le(data + run_at);
        run_at += 4;
        if (n > total - painted) n = total - painted;
        for (uint64_t i = 0; i < n; i++, painted++) {
            BYTE* px = *bits + (painted / h.width) * stride + (painted % h.width) * 3;
            if (transparent) {
                px[0] = px[1] = px[2] = 1;
            } else if (word_at + 2 <= size) {
                put_rgb565(px, load_u16le(data + word_at));
                word_at += 2;
            }
        }
        transparent = !transparent;
    }
    heap_free(data);
    return ERR_OK;
}

struct spd_format {
    using header_type = spd_header;
    static constexpr unsigned options = FRAME_CHECK_BEFORE_ALLOC;

    static ERRCODE check_picture(bytestream& s, spd_header& h, _pixelinfo*) { return check_spd(s, &h, 0, s.size()); }

    static void fill_pixelinfo(bytestream&, spd_header& h, _pixelinfo* info) {
        fill_picture_header(info, (LONG)h.width, (LONG)h.height, 24, 16);
        info->left = info->top = 0;
        const BYTE key = h.type == SPD_RUNS ? 1 : 0;
        info->transparent[0] = info->transparent[1] = info->transparent[2] = key;
        info->transparent[3] = h.type == SPD_RUNS ? 0 : 0xFF;
    }

    static ERRCODE decode_picture(bytestream& s, spd_header& h, _pixelinfo*, _callbackinfo* cb, BYTE** bits) {
        const int64_t remaining = s.remaining();
        lzss_row_reader lz(s, spd_lzss(), remaining > 0 ? (uint32_t)remaining : 0);
        return h.type == SPD_ROWS ? decode_spd_rows(lz, h, cb, bits) : decode_spd_runs(lz, h, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(spd_format)
