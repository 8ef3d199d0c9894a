// SP sprite sheets: rectangles over a canvas of RGB565 pixels packed with LZSS. Every rectangle but the
// placeholder {0, 0, 1, 1} is one 24-bit picture.
//
//   0        2     rectangle count R, not 0
//   2        8R    rectangles {u16 x1, y1, x2, y2}: columns x1..x2-1, rows y1..y2-1 from the top
//   2+8R     1024  not read
//   1026+8R  2+2   two i16, not negative
//   1030+8R  2+2   canvas width W and height H, 1..0x7FFF
//   1034+8R  2     not read
//   1036+8R  4     unpacked size, W x H x 2
//   1040+8R  ..    LZSS to the end (4096-byte ring of zeros, first write at 4078, flags from bit 0, 1 a literal,
//                  references of a 12-bit ring position and 3..18 bytes): W x H u16 pixels, top row first, red in
//                  bits 11-15, green 5-10, blue 0-4
// A rectangle whose x2 or y2 passes the canvas is lowered to its edge; one with y1 = H gives a picture of no
// rows.
//
// Refused (ERR_NOT_SUPPORTED): 1048 bytes or less; R of 0 or a table leaving no LZSS byte; a negative signed
// word; W or H outside 1..0x7FFF; an unpacked size other than W x H x 2; a rectangle with x1 >= x2, y1 >= y2,
// x1 >= W or y1 > H (placeholders aside); no picture; LZSS that does not unpack to exactly the canvas with no
// byte left, or that refers to a ring position no byte was written to (the ring's last 36 bytes, zeros before
// the first write, aside). ERR_NO_MEMORY: pictures that together pass 2 GiB - 1 bytes (refused before the canvas
// is made), or the table, the canvas or a picture cannot be had. ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "le_loads.h"
#include "lzss_dry_run.h"
#include "lzss_rows.h"
#include "progress.h"

namespace {

constexpr uint32_t MIN_SIZE = 1049;
constexpr uint32_t FIXED = 1040;  // R, the unread block and the canvas fields
constexpr uint32_t UNREAD = 1024;
constexpr uint32_t MAX_SIDE = 0x7FFF;

struct sp_rect {
    uint16_t x1, y1, x2, y2;
};

struct sp_header {
    uint32_t rect_count = 0;
    uint32_t count = 0;  // pictures
    sp_rect* rects = nullptr;
    uint32_t width = 0, height = 0;

    sp_header() = default;
    sp_header(const sp_header&) = delete;
    sp_header& operator=(const sp_header&) = delete;
    ~sp_header() { heap_free(rects); }
};

bool is_placeholder(const sp_rect& r) { return r.x1 == 0 && r.y1 == 0 && r.x2 == 1 && r.y2 == 1; }

lzss_params sp_lzss() {
    lzss_params p{};
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = LZSS_RING_START;
    return p;
}

uint32_t packed_left(bytestream& s) {
    const int64_t remaining = s.remaining();
    return remaining > 0 ? (uint32_t)remaining : 0;
}

struct sp_format {
    using header_type = sp_header;

    static ERRCODE check_multi(bytestream& s, sp_header& h) {
        const uint32_t size = s.size();
        if (size < MIN_SIZE) return ERR_NOT_SUPPORTED;
        const uint32_t rects = s.read_u16le();
        if (rects == 0 || 8 * rects + FIXED >= size) return ERR_NOT_SUPPORTED;
        h.rects = (sp_rect*)heap_alloc_array(rects, sizeof(sp_rect));
        if (!h.rects) return ERR_NO_MEMORY;
        for (uint32_t i = 0; i < rects; i++) {
            sp_rect& r = h.rects[i];
            r.x1 = s.read_u16le();
            r.y1 = s.read_u16le();
            r.x2 = s.read_u16le();
            r.y2 = s.read_u16le();
        }
        s.seek(UNREAD, SEEK_FROM_CURRENT);
        const int16_t a = (int16_t)s.read_u16le(), b = (int16_t)s.read_u16le();
        const uint32_t width = s.read_u16le(), height = s.read_u16le();
        s.read_u16le();
        const uint32_t unpacked = s.read_u32le();
        if (a < 0 || b < 0 || width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE ||
            unpacked != 2 * width * height)
            return ERR_NOT_SUPPORTED;
        uint32_t pictures = 0;
        for (uint32_t i = 0; i < rects; i++) {
            sp_rect& r = h.rects[i];
            if (is_placeholder(r)) continue;
            if (r.x1 >= r.x2 || r.y1 >= r.y2 || r.x1 >= width || r.y1 > height) return ERR_NOT_SUPPORTED;
            if (r.x2 > width) r.x2 = (uint16_t)width;
            if (r.y2 > height) r.y2 = (uint16_t)height;
            pictures++;
        }
        if (pictures == 0) return ERR_NOT_SUPPORTED;
        const int64_t data = s.tell();
        if (!lzss_ring_dry_run(s, sp_lzss(), packed_left(s), unpacked, 0)) return ERR_NOT_SUPPORTED;
        s.seek(data, SEEK_FROM_START);
        h.rect_count = rects;
        h.count = pictures;
        h.width = width;
        h.height = height;
        return ERR_OK;
    }

    static ERRCODE decode_multi(bytestream& s, sp_header& h, _callbackinfo* cb, _pixelinfo** infos, BYTE** bits) {
        // The table says what the pictures take before any is made: a few kilobytes of rectangles may cover the
        // canvas thousands of times.
        uint64_t pictures = 0;
        for (uint32_t i = 0; i < h.rect_count; i++) {
            const sp_rect& r = h.rects[i];
            if (is_placeholder(r)) continue;
            uint32_t pstride = 0;
            // The check kept the rectangle on the canvas, so its row fits (at most 0x7FFF pixels).
            row_bytes(r.x2 - r.x1, 24, nullptr, &pstride);
            pictures += (uint64_t)pstride * (r.y2 - r.y1);
        }
        if (!picture_total::allows(pictures)) return ERR_NO_MEMORY;

        uint32_t stride;
        BYTE* canvas = nullptr;
        if (alloc_work_block(h.width, h.height, 24, &canvas, &stride) != ERR_OK) return ERR_NO_MEMORY;
        // One row of pixel words: the reader carries a reference that runs past a row on to the next.
        BYTE* words = heap_alloc(2 * (uint64_t)h.width);
        if (!words) {
            heap_free(canvas);
            return ERR_NO_MEMORY;
        }
        progress_reporter reporter((int)h.height, 16, cb);
        lzss_row_reader reader(s, sp_lzss(), packed_left(s));
        for (uint32_t i = 0; i < h.height; i++) {
            if (reporter.update((int)i, false)) {
                heap_free(words);
                heap_free(canvas);
                return ERR_CANCELLED;
            }
            // Whatever the data no longer gives stays zero.
            memset(words, 0, 2 * (size_t)h.width);
            reader.read(words, 2 * h.width);
            BYTE* row = bottom_up_row(canvas, stride, h.height, i);
            for (uint32_t x = 0; x < h.width; x++) {
                const uint32_t v = load_u16le(words + 2 * x);
                row[3 * x] = (BYTE)((v & 31) * 255 / 31);
                row[3 * x + 1] = (BYTE)((v >> 5 & 63) * 255 / 63);
                row[3 * x + 2] = (BYTE)((v >> 11) * 255 / 31);
            }
        }
        heap_free(words);

        for (uint32_t i = 0, k = 0; i < h.rect_count; i++) {
            const sp_rect& r = h.rects[i];
            if (is_placeholder(r)) continue;
            const uint32_t w = r.x2 - r.x1, ht = r.y2 - r.y1;  // ht is 0 for a rectangle from the bottom edge
            auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
            uint32_t pstride;
            if (!info || alloc_pixel_block(w, ht, 24, &bits[k], &pstride) != ERR_OK) {
                heap_free(info);
                heap_free(canvas);
                return ERR_NO_MEMORY;
            }
            infos[k] = info;
            info->transparent[3] = 0xFF;
            fill_picture_header(info, (LONG)w, (LONG)ht, 24, 16);
            // The check kept the rectangle on the canvas. DIB row j is canvas row y2 - 1 - j from the top.
            for (uint32_t j = 0; j < ht; j++) {
                const BYTE* from = bottom_up_row(canvas, stride, h.height, r.y2 - 1 - j) + 3 * r.x1;
                memcpy(bits[k] + (uint64_t)j * pstride, from, 3 * (size_t)w);
            }
            k++;
        }
        heap_free(canvas);
        return ERR_OK;
    }
};

}  // namespace

VMX_MULTI_EXPORTS(sp_format)
