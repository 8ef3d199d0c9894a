// SPL sprite sheets: rectangles over one sheet whose pixels are packed with a small byte-code LZ. Every
// rectangle but the placeholder {0, 0, 1, 1} is one picture. Sheets are 24-bit or 8-bit; the 24-bit layout is
// tried first.
//
//   0       2     rectangle count R, not 0
//   2       8R    rectangles {u16 x1, y1, x2, y2}: columns x1..x2-1, rows y1..y2-1 from the top
//   2+8R    2+2   sheet width W and height H, 1..0x7FFF
//   6+8R    1024  8-bit layout only: palette, blue, green, red, 0
//   then    the codes of the W x H pixels, top row first, to the end of the file. With n, v, d bytes and D a u16,
//           a copy of n from distance d copies pixel by pixel from d pixels back (it may overlap itself):
//     24-bit   0 n: the previous pixel n more times; 1 n d, 2 n D: copy n from d; 3 d, 4 D: copy 1 from d;
//              5..255: code - 4 literal pixels of blue, green, red
//     8-bit    0 n v: n bytes of v; 1 n d, 2 n D: copy n from d; 3..255: code - 2 literal bytes
//
// Refused (ERR_NOT_SUPPORTED), in both layouts: 14 (24-bit) or 1038 (8-bit) bytes or less; R of 0 or a table
// that leaves no code; W or H outside 1..0x7FFF; a rectangle empty or past the sheet (placeholders aside); no
// picture; an 8-bit palette entry with a fourth byte; codes with a count or distance of 0, a distance past the
// pixels made, a repeat before any pixel, an operand or a pixel past the file, a pixel past the sheet, or a byte
// after the last pixel. ERR_NO_MEMORY (the table or the sheet), ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "progress.h"

namespace {

enum spl_kind : uint32_t { KIND_8 = 0, KIND_24 = 1 };

struct spl_rect {
    uint16_t x1, y1, x2, y2;
};

struct spl_header {
    uint32_t rect_count = 0;
    uint32_t count = 0;  // pictures
    spl_rect* rects = nullptr;
    uint32_t width = 0, height = 0;
    uint32_t kind = KIND_24;
    RGBQUAD palette[256] = {};

    spl_header() = default;
    spl_header(const spl_header&) = delete;
    spl_header& operator=(const spl_header&) = delete;
    ~spl_header() { heap_free(rects); }
};

bool is_placeholder(const spl_rect& r) { return r.x1 == 0 && r.y1 == 0 && r.x2 == 1 && r.y2 == 1; }

// What one code says, in pixels: a literal run, a fill of one value, or a copy from a distance.
struct spl_code {
    enum { LITERAL, FILL, COPY } what;
    uint32_t pixels;
    uint32_t distance;  // COPY
    uint32_t value;     // FILL (8-bit)
    uint32_t bytes;     // operand and literal bytes after the code byte
};

// The code at the stream's position, with `left` bytes of the file from it (at least 1). Reads its operands
// but not its literal bytes; false when an operand lies past the file.
bool read_code(bytestream& s, spl_kind kind, uint64_t left, spl_code* c) {
    const uint32_t code = s.read_byte();
    left--;
    auto need = [&](uint32_t n) { return left >= n; };
    c->distance = 0;
    c->value = 0;
    if (kind == KIND_24) {
        switch (code) {
        case 0:
            if (!need(1)) return false;
            *c = {spl_code::COPY, s.read_byte(), 1, 0, 1};
            return true;
        case 1:
            if (!need(2)) return false;
            c->pixels = s.read_byte();
            *c = {spl_code::COPY, c->pixels, s.read_byte(), 0, 2};
            return true;
        case 2:
            if (!need(3)) return false;
            c->pixels = s.read_byte();
            *c = {spl_code::COPY, c->pixels, s.read_u16le(), 0, 3};
            return true;
        case 3:
            if (!need(1)) return false;
            *c = {spl_code::COPY, 1, s.read_byte(), 0, 1};
            return true;
        case 4:
            if (!need(2)) return false;
            *c = {spl_code::COPY, 1, s.read_u16le(), 0, 2};
            return true;
        default:
            *c = {spl_code::LITERAL, code - 4, 0, 0, 3 * (code - 4)};
            return need(c->bytes);
        }
    }
    switch (code) {
    case 0:
        if (!need(2)) return false;
        c->pixels = s.read_byte();
        *c = {spl_code::FILL, c->pixels, 0, s.read_byte(), 2};
        return true;
    case 1:
        if (!need(2)) return false;
        c->pixels = s.read_byte();
        *c = {spl_code::COPY, c->pixels, s.read_byte(), 0, 2};
        return true;
    case 2:
        if (!need(3)) return false;
        c->pixels = s.read_byte();
        *c = {spl_code::COPY, c->pixels, s.read_u16le(), 0, 3};
        return true;
    default:
        *c = {spl_code::LITERAL, code - 2, 0, 0, code - 2};
        return need(c->bytes);
    }
}

// The dry run of the codes: every code whole within the file, counts and distances not 0, no copy from before
// the first pixel, and exactly W x H pixels with no byte after them.
bool validate_spl_codes(bytestream& s, spl_kind kind, uint32_t width, uint32_t height) {
    const uint64_t total = (uint64_t)width * height;
    const int64_t remaining = s.remaining();
    uint64_t left = remaining > 0 ? (uint64_t)remaining : 0;
    uint64_t done = 0;
    while (done < total) {
        if (left == 0) return false;
        spl_code c;
        if (!read_code(s, kind, left, &c)) return false;
        // read_code checked that the operands and literal bytes fit in what is left after the code byte.
        left -= 1 + c.bytes;
        if (c.pixels == 0) return false;
        if (c.what == spl_code::COPY && (c.distance == 0 || c.distance > done)) return false;
        if (c.what == spl_code::LITERAL) s.seek(c.bytes, SEEK_FROM_CURRENT);
        done += c.pixels;
    }
    return done == total && left == 0 && s.error() == 0;
}

ERRCODE check_spl_layout(bytestream& s, spl_header& h, spl_kind kind) {
    const uint32_t size = s.size();
    const uint32_t fixed = kind == KIND_24 ? 6 : 1030;  // R, W, H and the palette
    if (size <= fixed + 8) return ERR_NOT_SUPPORTED;
    const uint32_t rects = s.read_u16le();
    if (rects == 0 || 8 * rects + fixed >= size) return ERR_NOT_SUPPORTED;
    heap_free(h.rects);
    h.rects = (spl_rect*)heap_alloc_array(rects, sizeof(spl_rect));
    if (!h.rects) return ERR_NO_MEMORY;
    for (uint32_t i = 0; i < rects; i++) {
        spl_rect& r = h.rects[i];
        r.x1 = s.read_u16le();
        r.y1 = s.read_u16le();
        r.x2 = s.read_u16le();
        r.y2 = s.read_u16le();
    }
    const uint32_t width = s.read_u16le(), height = s.read_u16le();
    if (width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF) return ERR_NOT_SUPPORTED;
    uint32_t pictures = 0;
    for (uint32_t i = 0; i < rects; i++) {
        const spl_rect& r = h.rects[i];
        if (is_placeholder(r)) continue;
        if (r.x1 >= r.x2 || r.x2 > width || r.y1 >= r.y2 || r.y2 > height) return ERR_NOT_SUPPORTED;
        pictures++;
    }
    if (pictures == 0) return ERR_NOT_SUPPORTED;
    if (kind == KIND_8) {
        BYTE pal[1024];
        s.read(pal, sizeof pal);
        for (uint32_t i = 0; i < 256; i++) {
            if (pal[4 * i + 3] != 0) return ERR_NOT_SUPPORTED;
            h.palette[i] = RGBQUAD{pal[4 * i], pal[4 * i + 1], pal[4 * i + 2], 0};
        }
    }
    const int64_t codes = s.tell();
    if (!validate_spl_codes(s, kind, width, height)) return ERR_NOT_SUPPORTED;
    s.seek(codes, SEEK_FROM_START);
    h.rect_count = rects;
    h.count = pictures;
    h.width = width;
    h.height = height;
    h.kind = kind;
    return ERR_OK;
}

struct spl_format {
    using header_type = spl_header;

    static ERRCODE check_multi(bytestream& s, spl_header& h) {
        if (check_spl_layout(s, h, KIND_24) == ERR_OK) return ERR_OK;
        s.seek(0, SEEK_FROM_START);
        return check_spl_layout(s, h, KIND_8);
    }

    static ERRCODE decode_multi(bytestream& s, spl_header& h, _callbackinfo* cb, _pixelinfo** infos, BYTE** bits) {
        const uint32_t pixel = h.kind == KIND_24 ? 3 : 1;
        const uint64_t row = (uint64_t)h.width * pixel;
        // Below 2^15 x 2^15 x 3 bytes: a block the check of the size helpers decides on.
        uint64_t total;
        if (!size_mul(row, h.height, &total)) return ERR_NO_MEMORY;
        BYTE* sheet = heap_alloc(total);
        if (!sheet) return ERR_NO_MEMORY;

        progress_reporter reporter((int)h.height, 16, cb);
        uint64_t at = 0;
        while (at < total) {
            if (reporter.update((int)(at / row), false)) {
                heap_free(sheet);
                return ERR_CANCELLED;
            }
            const int64_t remaining = s.remaining();
            if (remaining <= 0) break;
            spl_code c;
            if (!read_code(s, (spl_kind)h.kind, (uint64_t)remaining, &c)) break;
            // The dry run proved these codes; the file may have changed since, so the sheet's edges still hold.
            const uint64_t bytes = (uint64_t)c.pixels * pixel;
            const uint64_t n = bytes < total - at ? bytes : total - at;
            if (c.what == spl_code::LITERAL) {
                s.read(sheet + at, (uint32_t)n);
                s.seek(c.bytes - n, SEEK_FROM_CURRENT);
            } else if (c.what == spl_code::FILL) {
                memset(sheet + at, (int)c.value, n);
            } else {
                const uint64_t back = (uint64_t)c.distance * pixel;
                if (back == 0 || back > at) break;
                for (uint64_t i = 0; i < n; i++) sheet[at + i] = sheet[at + i - back];
            }
            at += n;
        }

        for (uint32_t i = 0, k = 0; i < h.rect_count; i++) {
            const spl_rect& r = h.rects[i];
            if (is_placeholder(r)) continue;
            auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
            const uint32_t w = r.x2 - r.x1, ht = r.y2 - r.y1;
            uint32_t stride;
            if (!info || alloc_pixel_block(w, ht, 8 * pixel, &bits[k], &stride) != ERR_OK) {
                heap_free(info);
                heap_free(sheet);
                return ERR_NO_MEMORY;
            }
            infos[k++] = info;
            info->transparent[3] = 0xFF;
            fill_picture_header(info, (LONG)w, (LONG)ht, (WORD)(8 * pixel), 0);
            if (h.kind == KIND_8) memcpy(info->palette, h.palette, sizeof h.palette);
            // The check kept the rectangle inside the sheet.
            for (uint32_t j = 0; j < ht; j++)
                memcpy(bits[k - 1] + (uint64_t)j * stride, sheet + (r.y2 - 1 - j) * row + (uint64_t)r.x1 * pixel,
                       (size_t)w * pixel);
        }
        heap_free(sheet);
        return ERR_OK;
    }
};

}  // namespace

VMX_MULTI_EXPORTS(spl_format)
