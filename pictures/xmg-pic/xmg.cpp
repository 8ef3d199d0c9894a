// XMG pictures: 256 colours, up to 0x7FFF x 0x7FFF, a scrambled header and byte codes. Numbers are little-endian.
//
//   0    780   the header, stored scrambled: byte i is kept as (b XOR XMG_KEY) + i x XMG_STEP (modulo 256)
//              0 u16 x, 2 u16 y (each at most 32766), 4 u16 width, 6 u16 height (each 1..0x7FFF),
//              x + width <= 0x7FFF, y + height <= 0x7FFF; 8: 4 bytes not examined;
//              12: 256 palette entries of blue, red, green
//   780  codes to the end, not scrambled; pixels in rows of width, top row first:
//        1 c:4 d:8 (n:8)   copy n pixels from (c x 256 + d + 1) back: n = bits 4-6 + 2, or for 0 the next byte + 10
//        0 0 m:6 ...       m literal bytes (m = 0: the next byte + 64)
//        0 1 m:6           the previous pixel m + 1 times (m = 0: the next byte + 65)
//
// Refusals (ERR_NOT_SUPPORTED): a file of 780 bytes or less, any header rule, or codes that do not make exactly
// width x height pixels with at most one byte left over, copy from before the first pixel, or repeat before it.
#include <cstring>

#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "le_loads.h"
#include "progress.h"

namespace {

constexpr uint32_t HEADER_SIZE = 780;
constexpr uint32_t MAX_SIDE = 0x7FFF;
// The games' step and key of the header scrambling: every XMG file uses the same two.
constexpr uint8_t XMG_STEP = 7;
constexpr uint8_t XMG_KEY = 0xF3;
constexpr uint32_t HISTORY = 8192;  // a power of two above the longest copy distance, 4096

// One code, as the check and the decoder read it.
struct xmg_code {
    enum kind_t { copy, literal, repeat } kind;
    uint32_t count;
    uint32_t distance;  // copies only
};

// Reads one code; false when the stream ended inside it.
bool read_code(bytestream& s, xmg_code* out) {
    const uint8_t c = s.read_byte();
    if (c & 0x80) {
        out->kind = xmg_code::copy;
        out->distance = (uint32_t)(c & 0x0F) * 256 + s.read_byte() + 1;
        out->count = (c & 0x70) ? ((c >> 4) & 7) + 2u : s.read_byte() + 10u;
    } else {
        out->kind = (c & 0x40) ? xmg_code::repeat : xmg_code::literal;
        const uint32_t m = c & 0x3F;
        const uint32_t length = m ? m : s.read_byte() + 64u;
        // A repeat writes one pixel more than its length field, the long form (m = 0) too.
        out->count = out->kind == xmg_code::repeat ? length + 1 : length;
    }
    return s.error() == 0;
}

bool dry_run(bytestream& s, uint64_t target) {
    uint64_t h = 0;
    while (h < target && s.remaining() > 0) {
        xmg_code c;
        if (!read_code(s, &c)) return false;
        if (c.kind == xmg_code::copy && c.distance > h) return false;
        if (c.kind == xmg_code::repeat && h == 0) return false;
        if (c.kind == xmg_code::literal) {
            if ((uint64_t)s.remaining() < c.count) return false;
            s.seek(c.count, SEEK_FROM_CURRENT);
        }
        h += c.count;
        if (h > target) return false;
    }
    return h == target && s.remaining() <= 1;
}

struct xmg_format {
    static constexpr unsigned options = FRAME_OPEN_FAILURE_NOT_SUPPORTED | FRAME_CHECK_FILLS_INFO;

    static bool check_picture(bytestream& s, _pixelinfo* info) {
        if (s.size() <= HEADER_SIZE) return false;
        BYTE h[HEADER_SIZE];
        if (s.read(h, HEADER_SIZE) != HEADER_SIZE) return false;
        for (uint32_t i = 0; i < HEADER_SIZE; i++) h[i] = (BYTE)((BYTE)(h[i] - i * XMG_STEP) ^ XMG_KEY);
        const uint32_t x = load_u16le(h), y = load_u16le(h + 2), width = load_u16le(h + 4), height = load_u16le(h + 6);
        if (x > MAX_SIDE - 1 || y > MAX_SIDE - 1 || width < 1 || width > MAX_SIDE || height < 1 ||
            height > MAX_SIDE || x + width > MAX_SIDE || y + height > MAX_SIDE)
            return false;
        if (!dry_run(s, (uint64_t)width * height)) return false;
        if (info) {
            place_picture(info, x, y, width, height);
            fill_pixelinfo_8bit(info);
            for (int j = 0; j < 256; j++) {
                const BYTE* e = h + 12 + 3 * j;
                info->palette[j] = RGBQUAD{e[0], e[2], e[1], 0};
            }
        }
        s.seek(HEADER_SIZE, SEEK_FROM_START);
        return true;
    }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        BYTE* block = nullptr;
        uint32_t stride = 0;
        ERRCODE r = alloc_pixel_block(width, height, 8, &block, &stride);
        if (r != ERR_OK) return r;
        BYTE* history = heap_alloc(HISTORY);
        if (!history) {
            heap_free(block);
            return ERR_NO_MEMORY;
        }
        progress_reporter reporter((int)height, 16, cb);
        reporter.update(0, false);
        // Rows are width pixels long, as the check counts them. Pixel p goes to the history ring and straight
        // to its place in the bottom-up block.
        const uint64_t target = (uint64_t)width * height;
        uint64_t p = 0;
        uint32_t x = 0, row = 0;
        BYTE* out = bottom_up_row(block, stride, height, 0);
        auto put = [&](BYTE v) {
            history[p++ & (HISTORY - 1)] = v;
            out[x] = v;
            if (++x < width) return false;
            x = 0;
            if (++row == height) return false;
            out -= stride;
            return reporter.update((int)row, false) != 0;
        };
        // The check made the codes add up; a file changed since then still stops at the last pixel, and a
        // source before the first pixel reads the ring's zeros.
        bool cancelled = false;
        while (p < target && !cancelled) {
            xmg_code c;
            read_code(s, &c);
            for (uint32_t k = 0; k < c.count && p < target && !cancelled; k++) {
                BYTE v;
                if (c.kind == xmg_code::literal)
                    v = s.read_byte();
                else if (c.kind == xmg_code::repeat)
                    v = history[(p - 1) & (HISTORY - 1)];
                else
                    v = history[(p - c.distance) & (HISTORY - 1)];
                cancelled = put(v);
            }
        }
        heap_free(history);
        if (cancelled) {
            heap_free(block);
            return ERR_CANCELLED;
        }
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(xmg_format)
