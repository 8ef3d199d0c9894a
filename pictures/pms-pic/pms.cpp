// PMS ("PM") pictures: 8-bit with a 256-colour palette in the 256-colour row code (vsp256.h), or 16-bit RGB565
// in a row code of its own, shown as 24-bit.
//
//   0  "PM"   2 not examined   6 depth 8 or 16   7 not examined   16 i32 x 0..4095   20 i32 y 0..4095
//   24 i32 width 1..4096, x + width <= 4096   28 i32 height 1..4096, y + height <= 4096
//   32 u32 data offset: 816 (depth 8) or 48 (depth 16)   36 not examined   48 palette 256 x (r, g, b), depth 8
//
// 16-bit codes (rows of width pixels, top row first; a pixel v: blue bits 0-4, green 5-10, red 11-15):
//   0x00-0xF7 h     one pixel h << 8 | c          0xF8 u16 v      one pixel v
//   0xF9 n e f...   n + 1 pixels, each from e (the high bits) and its own byte f
//   0xFA            the pixel up and to the right  0xFB            the pixel up and to the left
//   0xFC n u16 a b  a, b repeated n + 2 times      0xFD n u16 v    n + 3 pixels v
//   0xFE n          n + 2 pixels from two rows up  0xFF n          n + 2 pixels from one row up
//
// The file is at least 32 bytes, and longer than its data offset. Every row's codes add up to exactly the width
// (operands present); what follows the last row is not looked at. Copies from outside the picture read 0.
//
// Refusals: ERR_NOT_SUPPORTED for any rule above; ERR_NO_MEMORY; ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "gdt_info.h"
#include "le_loads.h"
#include "progress.h"
#include "vsp256.h"

namespace {

enum pms_kind : int32_t { KIND_NONE, KIND_8BIT = 1, KIND_16BIT = 2 };

struct pms_header {
    int32_t kind = KIND_NONE;
    int32_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
    uint32_t data = 0;
};

constexpr uint32_t MIN_SIZE = 32;
constexpr uint32_t DATA_8 = 816;
constexpr uint32_t DATA_16 = 48;
constexpr uint32_t PALETTE_AT = 48;
constexpr int32_t SCREEN = 4096;

// Pixels a 16-bit code makes and the operand bytes after it; n is the first operand.
struct pms16_code {
    uint32_t length;
    uint32_t operands;
};
pms16_code measure16(BYTE code, BYTE n) {
    switch (code) {
    case 0xF8: return {1, 2};
    case 0xF9: return {n + 1u, 2 + n + 1u};
    case 0xFA: case 0xFB: return {1, 0};
    case 0xFC: return {2 * (n + 2u), 5};
    case 0xFD: return {n + 3u, 3};
    case 0xFE: case 0xFF: return {n + 2u, 1};
    default: return {1, 1};
    }
}

bool rows16_valid(bytestream& s, uint32_t width, uint32_t height) {
    for (uint32_t y = 0; y < height; y++) {
        uint32_t x = 0;
        while (x < width) {
            if (s.remaining() < 1) return false;
            const BYTE code = s.read_byte();
            if (code == 0xFA || code == 0xFB) {
                x++;
                continue;
            }
            // Every other code has at least one operand byte.
            if (s.remaining() < 1) return false;
            const BYTE n = s.read_byte();
            const pms16_code m = measure16(code, n);
            if (s.remaining() < m.operands - 1) return false;
            s.seek(m.operands - 1, SEEK_FROM_CURRENT);
            x += m.length;
        }
        if (x != width) return false;
    }
    return true;
}

bool check_kind(bytestream& s, pms_header& h, int depth) {
    const uint32_t data = depth == 8 ? DATA_8 : DATA_16;
    if (s.size() <= data) return false;
    BYTE head[36];
    s.seek(0, SEEK_FROM_START);
    if (s.read(head, sizeof(head)) != sizeof(head)) return false;
    if (head[0] != 'P' || head[1] != 'M' || head[6] != depth) return false;
    const int32_t x = (int32_t)load_u32le(head + 16), y = (int32_t)load_u32le(head + 20);
    const int32_t w = (int32_t)load_u32le(head + 24), hh = (int32_t)load_u32le(head + 28);
    // Each value is range-checked before the sums, which then cannot wrap.
    if (x < 0 || x >= SCREEN || y < 0 || y >= SCREEN || w < 1 || w > SCREEN || hh < 1 || hh > SCREEN || x + w > SCREEN ||
        y + hh > SCREEN || load_u32le(head + 32) != data)
        return false;
    s.seek(data, SEEK_FROM_START);
    if (!(depth == 8 ? vsp256_rows_valid(s, (uint32_t)w, (uint32_t)hh) : rows16_valid(s, (uint32_t)w, (uint32_t)hh)))
        return false;
    s.seek(data, SEEK_FROM_START);
    h.kind = depth == 8 ? KIND_8BIT : KIND_16BIT;
    h.x = x;
    h.y = y;
    h.width = (uint32_t)w;
    h.height = (uint32_t)hh;
    h.data = data;
    return true;
}

void put_pixel(BYTE* p, uint32_t v) {
    p[0] = (BYTE)((v & 31) * 255 / 31);
    p[1] = (BYTE)((v >> 5 & 63) * 255 / 63);
    p[2] = (BYTE)((v >> 11) * 255 / 31);
}

ERRCODE decode_pms16(bytestream& s, const pms_header& h, BYTE* bits, uint32_t stride, progress_reporter& reporter) {
    const uint32_t w = h.width;
    for (uint32_t y = 0; y < h.height; y++) {
        if (reporter.update((int)y, false)) return ERR_CANCELLED;
        BYTE* row = bottom_up_row(bits, stride, h.height, y);
        // The rows above are further on in the bottom-up block; above the first row there are none.
        const BYTE* up1 = y >= 1 ? row + stride : nullptr;
        const BYTE* up2 = y >= 2 ? row + 2 * (uint64_t)stride : nullptr;
        uint32_t x = 0;
        // Each code checks what is left of the row: the file may have changed since the check.
        while (x < w) {
            const BYTE code = s.read_byte();
            switch (code) {
            case 0xF8:
                put_pixel(row + 3 * x++, s.read_u16le());
                break;
            case 0xF9: {
                const uint32_t n = s.read_byte() + 1u;
                const uint32_t e = s.read_byte();
                for (uint32_t i = 0; i < n; i++) {
                    const uint32_t f = s.read_byte();
                    const uint32_t red = (e >> 5) << 2 | f >> 6, green = (e >> 3 & 3) << 4 | (f >> 2 & 15),
                                   blue = (e & 7) << 2 | (f & 3);
                    if (x < w) put_pixel(row + 3 * x++, red << 11 | green << 5 | blue);
                }
                break;
            }
            case 0xFA:
            case 0xFB: {
                const bool right = code == 0xFA;
                // The pixel beside the one above; past either edge of the picture there is none.
                const bool inside = up1 && (right ? x + 1 < w : x >= 1);
                if (inside)
                    memcpy(row + 3 * x, up1 + 3 * (right ? x + 1 : x - 1), 3);
                else
                    memset(row + 3 * x, 0, 3);
                x++;
                break;
            }
            case 0xFC: {
                const uint32_t n = s.read_byte() + 2u;
                const uint32_t a = s.read_u16le(), b = s.read_u16le();
                for (uint32_t i = 0; i < 2 * n && x < w; i++) put_pixel(row + 3 * x++, i % 2 == 0 ? a : b);
                break;
            }
            case 0xFD: {
                const uint32_t n = s.read_byte() + 3u;
                const uint32_t v = s.read_u16le();
                for (uint32_t i = 0; i < n && x < w; i++) put_pixel(row + 3 * x++, v);
                break;
            }
            case 0xFE:
            case 0xFF: {
                const uint32_t n = s.read_byte() + 2u;
                const BYTE* from = code == 0xFE ? up2 : up1;
                for (uint32_t i = 0; i < n && x < w; i++, x++) {
                    if (from)
                        memcpy(row + 3 * x, from + 3 * x, 3);
                    else
                        memset(row + 3 * x, 0, 3);
                }
                break;
            }
            default:
                put_pixel(row + 3 * x++, (uint32_t)s.read_byte() << 8 | code);
            }
        }
    }
    return ERR_OK;
}

struct pms_format {
    using header_type = pms_header;

    static bool check_picture(bytestream& s, pms_header& h, _pixelinfo* info) {
        h = pms_header();
        if (s.size() < MIN_SIZE) return false;
        if (!check_kind(s, h, 8) && !(h = pms_header(), check_kind(s, h, 16))) return false;
        if (info && h.kind == KIND_8BIT) {
            BYTE palette[768];
            s.seek(PALETTE_AT, SEEK_FROM_START);
            s.read(palette, sizeof(palette));
            for (int i = 0; i < 256; i++) info->palette[i] = RGBQUAD{palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0};
            s.seek(h.data, SEEK_FROM_START);
        }
        return true;
    }

    static void fill_pixelinfo(bytestream&, pms_header& h, _pixelinfo* info) {
        gdt_picture p;
        p.left = h.x;
        p.top = h.y;
        p.width = h.width;
        p.height = h.height;
        p.bit_count = h.kind == KIND_8BIT ? 8 : 24;
        p.source_depth = h.kind == KIND_8BIT ? 0 : 16;
        gdt_fill_pixelinfo(info, p);
    }

    static ERRCODE decode_picture(bytestream& s, pms_header& h, _pixelinfo*, _callbackinfo* cb, BYTE** out) {
        if (h.kind != KIND_8BIT && h.kind != KIND_16BIT) return ERR_NOT_SUPPORTED;
        uint32_t stride = 0;
        BYTE* bits = nullptr;
        if (alloc_pixel_block(h.width, h.height, h.kind == KIND_8BIT ? 8 : 24, &bits, &stride) != ERR_OK) return ERR_NO_MEMORY;
        s.seek(h.data, SEEK_FROM_START);
        progress_reporter reporter((int)h.height, 16, cb);
        const ERRCODE r = h.kind == KIND_8BIT ? decode_vsp256(s, h.width, h.height, bits, stride, reporter)
                                              : decode_pms16(s, h, bits, stride, reporter);
        if (r != ERR_OK) {
            heap_free(bits);
            return r;
        }
        *out = bits;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(pms_format)
