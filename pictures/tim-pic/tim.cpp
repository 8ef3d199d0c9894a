// TIM pictures (format: tim_header.h): 4-bit and 8-bit pictures with their first colour table, 15-bit and
// 24-bit pictures as 24-bit output, and the transparency of the colour word 0x0000.
//
// Transparency: with a colour table, the first entry of the word 0x0000 is the transparent index and pixels of
// any other such entry are rewritten to it. A 15-bit picture with 0x0000 pixels has a transparent colour: black
// (0, 0, 0), or (1, 1, 1) when the picture also has opaque black pixels (0x8000), which stay black; the 0x0000
// pixels take that colour. 24-bit pictures have none.
//
// Failures: ERR_NOT_SUPPORTED for any rule of the header check, ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "le_loads.h"
#include "pixelinfo.h"
#include "progress.h"
#include "tim_header.h"

namespace {

struct tim_format {
    using stream_type = bitstream;
    using header_type = tim_header;

    static bool check_picture(bitstream& s, tim_header& h, _pixelinfo*) { return check_tim_header(&s, &h); }

    static void fill_pixelinfo(bitstream&, tim_header& h, _pixelinfo* info) {
        info->left = 0;
        info->top = 0;
        info->transparent[3] = 0xFF;
        fill_picture_header(info, (LONG)h.width, (LONG)h.height, h.depth <= 8 ? (WORD)h.depth : 24, (int32_t)h.depth);
        if (!h.has_clut) return;
        for (uint32_t i = 0; i < (1u << h.depth); i++) {
            RGBQUAD& c = info->palette[i];
            c.rgbRed = tim_channel(h.clut[i], 0);
            c.rgbGreen = tim_channel(h.clut[i], 5);
            c.rgbBlue = tim_channel(h.clut[i], 10);
            c.rgbReserved = 0;
        }
    }

    static ERRCODE decode_picture(bitstream& s, tim_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** out) {
        const uint32_t out_bits = h.depth <= 8 ? h.depth : 24;
        uint32_t stride = 0;
        BYTE* bits = nullptr;
        if (alloc_pixel_block(h.width, h.height, out_bits, &bits, &stride) != ERR_OK) return ERR_NO_MEMORY;
        // The stored row: 2 x units bytes, whatever the mode.
        const uint32_t row_bytes = h.depth == 4 ? h.width / 2 : h.depth == 8 ? h.width : h.depth == 15 ? 2 * h.width : 3 * h.width;
        const uint32_t mask_stride = (h.width + 7) / 8;
        BYTE* row = heap_alloc(row_bytes);
        BYTE* mask = h.depth == 15 ? heap_alloc_array(h.height, mask_stride) : nullptr;
        if (!row || (h.depth == 15 && !mask)) {
            heap_free(bits);
            heap_free(row);
            heap_free(mask);
            return ERR_NO_MEMORY;
        }
        uint64_t transparent_pixels = 0;
        bool opaque_black = false;
        ERRCODE r = ERR_OK;
        {
            progress_reporter reporter((int)h.height, 16, cb);
            for (uint32_t y = 0; y < h.height; y++) {
                if (reporter.update((int)y, false)) {
                    r = ERR_CANCELLED;
                    break;
                }
                const uint32_t got = s.read(row, row_bytes);
                if (got < row_bytes) memset(row + got, 0, row_bytes - got);
                BYTE* dst = bottom_up_row(bits, stride, h.height, y);
                switch (h.depth) {
                case 4:
                    for (uint32_t i = 0; i < row_bytes; i++) dst[i] = (BYTE)(row[i] << 4 | row[i] >> 4);
                    break;
                case 8:
                    memcpy(dst, row, row_bytes);
                    break;
                case 15:
                    for (uint32_t x = 0; x < h.width; x++) {
                        const uint32_t word = load_u16le(row + 2 * x);
                        dst[3 * x] = tim_channel(word, 10);
                        dst[3 * x + 1] = tim_channel(word, 5);
                        dst[3 * x + 2] = tim_channel(word, 0);
                        if (word == 0) {
                            mask[(uint64_t)y * mask_stride + x / 8] |= (BYTE)(0x80 >> (x % 8));
                            transparent_pixels++;
                        } else if (word == 0x8000) {
                            opaque_black = true;
                        }
                    }
                    break;
                default:
                    for (uint32_t x = 0; x < h.width; x++) {
                        dst[3 * x] = row[3 * x + 2];
                        dst[3 * x + 1] = row[3 * x + 1];
                        dst[3 * x + 2] = row[3 * x];
                    }
                }
            }
        }
        if (r == ERR_OK && h.has_clut) {
            // The first 0x0000 entry stands for all of them.
            const uint32_t entries = 1u << h.depth;
            uint32_t first = entries;
            bool other[256] = {};
            for (uint32_t i = 0; i < entries; i++) {
                if (h.clut[i] != 0) continue;
                if (first == entries)
                    first = i;
                else
                    other[i] = true;
            }
            if (first < entries) {
                info->transparent[0] = (BYTE)first;
                info->transparent[3] = 0;
                for (uint32_t y = 0; y < h.height; y++) {
                    BYTE* p = bits + (uint64_t)y * stride;
                    if (h.depth == 8) {
                        for (uint32_t x = 0; x < h.width; x++)
                            if (other[p[x]]) p[x] = (BYTE)first;
                    } else {
                        for (uint32_t i = 0; i < h.width / 2; i++) {
                            const uint32_t hi = p[i] >> 4, lo = p[i] & 15;
                            p[i] = (BYTE)((other[hi] ? first : hi) << 4 | (other[lo] ? first : lo));
                        }
                    }
                }
            }
        } else if (r == ERR_OK && h.depth == 15 && transparent_pixels > 0) {
            // Opaque black keeps (0, 0, 0): the transparent pixels then take (1, 1, 1) to stay apart from it.
            const BYTE key = opaque_black ? 1 : 0;
            info->transparent[0] = info->transparent[1] = info->transparent[2] = key;
            info->transparent[3] = 0;
            for (uint32_t y = 0; y < h.height; y++) {
                BYTE* dst = bottom_up_row(bits, stride, h.height, y);
                for (uint32_t x = 0; x < h.width; x++)
                    if (mask[(uint64_t)y * mask_stride + x / 8] & (0x80 >> (x % 8))) memset(dst + 3 * x, key, 3);
            }
        }
        heap_free(row);
        heap_free(mask);
        if (r != ERR_OK) {
            heap_free(bits);
            return r;
        }
        *out = bits;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(tim_format)
