// PDT pictures in seven kinds, recognised in this order (the first whose header passes wins):
//
//   kind  first bytes        header                                       data at  output
//   1     "PDT10" 0          u32 8 file size (= stream size), u32 12 w, 16 h, 20 x, 24 y, 28 mask offset
//                                                                         32       24-bit, optional alpha mask
//   2     "PDT09" 0          u32 8 file size (not compared), 12 w, 16 h, 20 x, 24 y, 28 = 0; 32 palette 256 x u32;
//                            1056 offsets 16 x u16                        1088     8-bit
//   2     "9"                u16 1 skipped; 3 x1, 5 y1, 7 x2, 9 y2 (inclusive); 11 palette 256 x u32;
//                            1035 offsets 16 x u16                        1067     8-bit
//   3     "8"                u16 1 skipped; 3 x1/8, 5 y1, 7 x2/8 (exclusive), 9 y2; 11 palette 16 x u16;
//                            43 offsets                                   75       4-bit, interleaved bits
//   4     "5"                1 palette 16 x u16; 33 x1/8, 35 y1, 37 x2/8, 39 y2 (inclusive)
//                                                                         41       4-bit, move-to-front codes
//   5     "4"                1 escapes E0 E1; 3 x1/8, y1, x2/8, y2; 11 palette 16 x u16
//                                                                         43       4-bit planes, escape runs
//   6     "4"                1 palette 16 x u16; 33 escapes; 35 x1/8, y1, x2/8, y2
//                                                                         43       as kind 5
//
// Limits: PDT10 x, y < 0x7FFF, w, h 1..0x7FFF, x + w and y + h <= 0x7FFF, mask offset 0 (none) or below the
// stream size; PDT09 a 1280 x 960 screen, "9" 640 x 480, "8" and "4" 80 byte columns by 400 lines, "5" 640 x
// 400. 256-entry palettes: u32 blue, green, red, reserved, at most 0x1000000 (a transparent entry); 16-entry
// palettes: u16 green 8-11, red 4-7, blue 0-3 (at most 0x1FFF, "5" 0x0FFF). Copy offsets 1..4 x w (2 x w for
// "8"). "4" heights are the inclusive line count rounded up to even.
//
// Refusals: ERR_NOT_SUPPORTED for any header rule above; ERR_CORRUPT for a "5" count longer than a line or a
// move-to-front index of 16 or more; ERR_NO_MEMORY; ERR_CANCELLED. Data that end early leave the rest of the
// picture 0.
#include <cstddef>
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "frames.h"
#include "le_loads.h"
#include "pixelinfo.h"
#include "progress.h"

namespace {

enum pdt_kind : int32_t { KIND_NONE, KIND_PDT10, KIND_PDT8, KIND_LZ4, KIND_MTF4, KIND_PLANES_ESC, KIND_PLANES_PAL };

struct pdt_header {
    uint16_t offsets[16] = {};
    int32_t kind = KIND_NONE;
    BYTE escape[2] = {};
    uint32_t mask_offset = 0;
    int32_t transparent_index = 256;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t data = 0;
    int32_t left = 0;
    int32_t top = 0;
    RGBQUAD palette[256] = {};
};

constexpr uint32_t PDT10_DATA = 32;
constexpr uint32_t PDT09_DATA = 1088;
constexpr uint32_t PDT9_DATA = 1067;
constexpr uint32_t PDT8_DATA = 75;
constexpr uint32_t PDT5_DATA = 41;
constexpr uint32_t PDT4_DATA = 43;
constexpr uint32_t TRANSPARENT_ENTRY = 0x1000000;

// A picture placed on a screen of limit_w x limit_h: origin inside, size 1.., and the far edge inside too.
bool fits_screen(int64_t x, int64_t y, int64_t w, int64_t h, int64_t limit_w, int64_t limit_h) {
    return x >= 0 && y >= 0 && x < limit_w && y < limit_h && w >= 1 && w <= limit_w && h >= 1 && h <= limit_h &&
           x + w <= limit_w && y + h <= limit_h;
}

bool read_palette256(dual_bitstream& s, pdt_header& h) {
    h.transparent_index = 256;
    for (int i = 0; i < 256; i++) {
        const uint32_t v = s.read_u32le();
        if (v > TRANSPARENT_ENTRY) return false;
        if (v == TRANSPARENT_ENTRY && h.transparent_index == 256) h.transparent_index = i;
        h.palette[i] = RGBQUAD{(BYTE)v, (BYTE)(v >> 8), (BYTE)(v >> 16), (BYTE)(v >> 24)};
    }
    return true;
}

bool read_palette16(dual_bitstream& s, pdt_header& h, uint16_t limit) {
    for (int i = 0; i < 16; i++) {
        const uint16_t v = s.read_u16le();
        if (v > limit) return false;
        h.palette[i] = RGBQUAD{(BYTE)((v & 15) * 17), (BYTE)((v >> 8 & 15) * 17), (BYTE)((v >> 4 & 15) * 17), 0};
    }
    return true;
}

bool read_offsets(dual_bitstream& s, pdt_header& h, uint32_t limit) {
    for (uint16_t& o : h.offsets) {
        o = s.read_u16le();
        if (o == 0 || o > limit) return false;
    }
    return true;
}

bool starts_with(dual_bitstream& s, const char* magic, uint32_t n) {
    char got[8] = {};
    s.seek(0, SEEK_FROM_START);
    return s.read(got, n) == n && memcmp(got, magic, n) == 0;
}

bool check_pdt10(dual_bitstream& s, pdt_header& h) {
    if (s.size() <= PDT10_DATA || !starts_with(s, "PDT10\0", 6)) return false;
    s.seek(8, SEEK_FROM_START);
    const uint32_t file_size = s.read_u32le(), w = s.read_u32le(), hh = s.read_u32le(), x = s.read_u32le(),
                   y = s.read_u32le(), mask = s.read_u32le();
    if (file_size != s.size() || !fits_screen(x, y, w, hh, 0x7FFF, 0x7FFF) || (mask != 0 && mask >= s.size()))
        return false;
    h.width = w;
    h.height = hh;
    h.mask_offset = mask;
    h.data = PDT10_DATA;
    h.left = (int32_t)x;
    h.top = (int32_t)y;
    return true;
}

bool check_pdt09(dual_bitstream& s, pdt_header& h) {
    if (s.size() <= PDT09_DATA || !starts_with(s, "PDT09\0", 6)) return false;
    s.seek(8, SEEK_FROM_START);
    s.read_u32le();  // the file size, unlike PDT10's, is not compared
    const uint32_t w = s.read_u32le(), hh = s.read_u32le(), x = s.read_u32le(), y = s.read_u32le(),
                   zero = s.read_u32le();
    if (zero != 0 || !fits_screen(x, y, w, hh, 1280, 960)) return false;
    if (!read_palette256(s, h) || !read_offsets(s, h, 4 * w)) return false;
    h.width = w;
    h.height = hh;
    h.data = PDT09_DATA;
    h.left = (int32_t)x;
    h.top = (int32_t)y;
    return true;
}

// x1, y1, x2, y2 as four u16 from the stream's position.
struct corners {
    int32_t x1, y1, x2, y2;
};
corners read_corners(dual_bitstream& s) {
    corners c;
    c.x1 = s.read_u16le();
    c.y1 = s.read_u16le();
    c.x2 = s.read_u16le();
    c.y2 = s.read_u16le();
    return c;
}

bool check_pdt9(dual_bitstream& s, pdt_header& h) {
    if (s.size() <= PDT9_DATA || !starts_with(s, "9", 1)) return false;
    s.seek(3, SEEK_FROM_START);
    const corners c = read_corners(s);
    const int32_t w = c.x2 - c.x1 + 1, hh = c.y2 - c.y1 + 1;
    if (!fits_screen(c.x1, c.y1, w, hh, 640, 480)) return false;
    if (!read_palette256(s, h) || !read_offsets(s, h, 4 * (uint32_t)w)) return false;
    h.width = (uint32_t)w;
    h.height = (uint32_t)hh;
    h.data = PDT9_DATA;
    h.left = c.x1;
    h.top = c.y1;
    return true;
}

bool check_pdt8(dual_bitstream& s, pdt_header& h) {
    if (s.size() <= PDT8_DATA || !starts_with(s, "8", 1)) return false;
    s.seek(3, SEEK_FROM_START);
    const corners c = read_corners(s);
    const int32_t columns = c.x2 - c.x1, hh = c.y2 - c.y1 + 1;
    if (!fits_screen(c.x1, c.y1, columns, hh, 80, 400)) return false;
    if (!read_palette16(s, h, 0x1FFF) || !read_offsets(s, h, 16 * (uint32_t)columns)) return false;
    h.width = 8 * (uint32_t)columns;
    h.height = (uint32_t)hh;
    h.data = PDT8_DATA;
    h.left = 8 * c.x1;
    h.top = c.y1;
    return true;
}

bool check_pdt5(dual_bitstream& s, pdt_header& h) {
    if (s.size() <= PDT5_DATA || !starts_with(s, "5", 1)) return false;
    if (!read_palette16(s, h, 0x0FFF)) return false;
    const corners c = read_corners(s);
    const int32_t w = 8 * c.x2 + 8 - 8 * c.x1, hh = c.y2 - c.y1 + 1;
    if (!fits_screen(8 * c.x1, c.y1, w, hh, 640, 400)) return false;
    h.width = (uint32_t)w;
    h.height = (uint32_t)hh;
    h.data = PDT5_DATA;
    h.left = 8 * c.x1;
    h.top = c.y1;
    return true;
}

bool check_pdt4(dual_bitstream& s, pdt_header& h, bool palette_first) {
    if (s.size() <= PDT4_DATA || !starts_with(s, "4", 1)) return false;
    if (palette_first && !read_palette16(s, h, 0x1FFF)) return false;
    h.escape[0] = s.read_byte();
    h.escape[1] = s.read_byte();
    const corners c = read_corners(s);
    const int32_t columns = c.x2 - c.x1 + 1, hh = ((c.y2 - c.y1) & ~1) + 2;
    if (!fits_screen(c.x1, c.y1, columns, hh, 80, 400)) return false;
    if (!palette_first && !read_palette16(s, h, 0x1FFF)) return false;
    h.width = 8 * (uint32_t)columns;
    h.height = (uint32_t)hh;
    h.data = PDT4_DATA;
    h.left = 8 * c.x1;
    h.top = c.y1;
    return true;
}

// ---- decoders ----

// The flag bits of the LZ kinds: one byte for the next eight codes, bit 7 first.
struct flag_reader {
    uint32_t flags = 0;
    int left = 0;
    bool next(dual_bitstream& s) {
        if (left == 0) {
            flags = s.read_byte();
            left = 8;
        }
        left--;
        return (flags >> left & 1) != 0;
    }
};

constexpr uint32_t PDT10_HISTORY = 12288;     // 4096 pixels: the farthest a colour copy reaches
constexpr uint32_t PDT10_LONGEST_COPY = 48;   // 16 pixels
constexpr uint32_t MASK_HISTORY = 1024;       // more than the farthest alpha copy (256 bytes)
constexpr uint32_t MASK_LONGEST_COPY = 257;
constexpr uint32_t COLOUR_TABLE_BYTES = 32768;  // one bit per colour of 6 bits a channel
constexpr uint32_t FULL_TABLE_BYTES = 0x200000;  // one bit per 24-bit colour

// Smallest clear bit of a table, or -1.
int64_t first_clear_bit(const BYTE* table, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i++)
        if (table[i] != 0xFF)
            for (int b = 0; b < 8; b++)
                if (!(table[i] >> b & 1)) return (int64_t)i * 8 + b;
    return -1;
}

// The colour no opaque pixel has: the key the alpha mask is composed with. False: every colour is in use.
bool find_key(const bool grey_used[256], const BYTE* table, const BYTE* bits, uint32_t stride, uint32_t width,
              uint32_t height, BYTE key[3]) {
    for (int v = 0; v < 256; v++)
        if (!grey_used[v]) {
            key[0] = key[1] = key[2] = (BYTE)v;
            return true;
        }
    int64_t i = first_clear_bit(table, COLOUR_TABLE_BYTES);
    if (i >= 0) {
        key[2] = (BYTE)((i >> 12) << 2);
        key[1] = (BYTE)(((i >> 6) & 63) << 2);
        key[0] = (BYTE)((i & 63) << 2);
        return true;
    }
    BYTE* full = heap_alloc(FULL_TABLE_BYTES);
    if (!full) return false;
    for (uint32_t y = 0; y < height; y++) {
        const BYTE* p = bits + (uint64_t)y * stride;
        for (uint32_t x = 0; x < width; x++, p += 3) {
            const uint32_t c = load_u24le(p);
            full[c >> 3] |= (BYTE)(1 << (c & 7));
        }
    }
    i = first_clear_bit(full, FULL_TABLE_BYTES);
    heap_free(full);
    if (i < 0) return false;
    key[2] = (BYTE)(i >> 16);
    key[1] = (BYTE)(i >> 8);
    key[0] = (BYTE)i;
    return true;
}

// Past the end of the data every code of PDT10 copies the unit (pixel or alpha byte) just before the cursor, so
// that unit fills the rest of row y, whose first `done` bytes are decoded, and every row after it. The window
// holds history before `row`. False: the host cancelled.
template <typename RowAt>
bool repeat_to_end(BYTE* row, uint32_t done, uint32_t unit, uint32_t row_bytes, RowAt row_at, uint32_t y,
                   uint32_t height, progress_reporter& reporter, uint32_t progress_base) {
    repeat_unit(row + (ptrdiff_t)done - unit, unit, (row_bytes - done) / unit + 1);
    memcpy(row_at(y), row, row_bytes);
    memmove(row, row + row_bytes - unit, unit);
    repeat_unit(row, unit, row_bytes / unit);
    for (y++; y < height; y++) {
        if (reporter.update((int)(progress_base + y), false)) return false;
        memcpy(row_at(y), row, row_bytes);
    }
    return true;
}

ERRCODE decode_pdt10(dual_bitstream& s, pdt_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** out) {
    const bool masked = h.mask_offset != 0;
    const uint32_t row = 3 * h.width;  // at most 3 x 0x7FFF
    uint32_t stride = 0;
    BYTE* bits = nullptr;
    if (alloc_pixel_block(h.width, h.height, 24, &bits, &stride) != ERR_OK) return ERR_NO_MEMORY;
    // Zero history, a whole row, and the pixels of a copy that ends past the row.
    const uint32_t window_bytes = PDT10_HISTORY + row + PDT10_LONGEST_COPY;
    const uint32_t alpha_window_bytes = MASK_HISTORY + h.width + MASK_LONGEST_COPY;
    BYTE* window = heap_alloc(window_bytes);
    BYTE* alpha = masked ? heap_alloc_array(h.width, h.height) : nullptr;
    BYTE* table = masked ? heap_alloc(COLOUR_TABLE_BYTES) : nullptr;
    BYTE* alpha_window = masked ? heap_alloc(alpha_window_bytes) : nullptr;
    auto release = [&] {
        heap_free(window);
        heap_free(alpha);
        heap_free(table);
        heap_free(alpha_window);
    };
    auto cancelled = [&] {
        release();
        heap_free(bits);
        return ERR_CANCELLED;
    };
    if (!window || (masked && (!alpha || !table || !alpha_window))) {
        release();
        heap_free(bits);
        return ERR_NO_MEMORY;
    }
    bool grey_used[256] = {};
    progress_reporter reporter((int)(masked ? 2 * h.height : h.height), 16, cb);
    s.seek(h.data, SEEK_FROM_START);
    flag_reader flags;
    uint32_t cursor = PDT10_HISTORY, row_start = PDT10_HISTORY;
    uint64_t produced = 0;  // pixels decoded so far: a copy from further back reads the zero history
    for (uint32_t y = 0; y < h.height;) {
        if (reporter.update((int)y, false)) return cancelled();
        if (flags.left == 0 && s.remaining() <= 0) {
            // Past the data every code copies one pixel from one back: the last pixel (black from the zero
            // history when none was decoded) fills the rest of the picture, without a code for each pixel.
            if (masked && produced == 0) {
                grey_used[0] = true;
                table[0] |= 1;
            }
            auto out_row = [&](uint32_t at) { return bottom_up_row(bits, stride, h.height, at); };
            if (!repeat_to_end(window + row_start, cursor - row_start, 3, row, out_row, y, h.height, reporter, 0))
                return cancelled();
            break;
        }
        if (flags.next(s)) {
            BYTE* p = window + cursor;
            p[0] = s.read_byte();
            p[1] = s.read_byte();
            p[2] = s.read_byte();
            if (masked) {
                if (p[0] == p[1] && p[1] == p[2]) grey_used[p[0]] = true;
                const uint32_t bit = (uint32_t)(p[2] >> 2) << 12 | (uint32_t)(p[1] >> 2) << 6 | (uint32_t)(p[0] >> 2);
                table[bit >> 3] |= (BYTE)(1 << (bit & 7));
            }
            cursor += 3;
            produced++;
        } else {
            const uint32_t w = s.read_u16le();
            const uint32_t n = (w & 15) + 1, back = (w >> 4) + 1;
            if (masked && back > produced) {
                // Black from the zero history is an opaque colour the literals never showed.
                grey_used[0] = true;
                table[0] |= 1;
            }
            // cursor >= PDT10_HISTORY >= 3 x back, and the window has room for a copy past the row's end.
            for (uint32_t i = 0; i < 3 * n; i++) window[cursor + i] = window[cursor - 3 * back + i];
            cursor += 3 * n;
            produced += n;
        }
        while (cursor - row_start >= row && y < h.height) {
            memcpy(bottom_up_row(bits, stride, h.height, y), window + row_start, row);
            y++;
            // The last 12288 bytes of history and what passed the row's end move to the window's start.
            memmove(window, window + row, cursor - row);
            cursor -= row;
        }
    }
    if (masked) {
        s.seek(h.mask_offset, SEEK_FROM_START);
        flags = flag_reader();
        cursor = MASK_HISTORY;
        row_start = MASK_HISTORY;
        for (uint32_t y = 0; y < h.height;) {
            if (reporter.update((int)(h.height + y), false)) return cancelled();
            if (flags.left == 0 && s.remaining() <= 0) {
                // Past the data every code copies two alpha bytes from one back: the last byte repeats.
                auto alpha_row = [&](uint32_t at) { return alpha + (uint64_t)at * h.width; };
                if (!repeat_to_end(alpha_window + row_start, cursor - row_start, 1, h.width, alpha_row, y, h.height,
                                   reporter, h.height))
                    return cancelled();
                break;
            }
            if (flags.next(s)) {
                alpha_window[cursor++] = s.read_byte();
            } else {
                const uint32_t w = s.read_u16le();
                const uint32_t n = (w & 0xFF) + 2, back = (w >> 8) + 1;
                for (uint32_t i = 0; i < n; i++) alpha_window[cursor + i] = alpha_window[cursor - back + i];
                cursor += n;
            }
            while (cursor - row_start >= h.width && y < h.height) {
                memcpy(alpha + (uint64_t)y * h.width, alpha_window + row_start, h.width);
                y++;
                memmove(alpha_window, alpha_window + h.width, cursor - h.width);
                cursor -= h.width;
            }
        }
        BYTE key[3];
        if (find_key(grey_used, table, bits, stride, h.width, h.height, key)) {
            info->transparent[0] = key[0];
            info->transparent[1] = key[1];
            info->transparent[2] = key[2];
            info->transparent[3] = 0;
            for (uint32_t y = 0; y < h.height; y++) {
                BYTE* p = bottom_up_row(bits, stride, h.height, y);
                const BYTE* a = alpha + (uint64_t)y * h.width;
                for (uint32_t x = 0; x < h.width; x++, p += 3) {
                    if (a[x] == 255) continue;
                    if (a[x] < 16) {
                        memcpy(p, key, 3);
                        continue;
                    }
                    for (int c = 0; c < 3; c++) p[c] = (BYTE)(p[c] * a[x] / 255);
                    // A blended pixel must not turn transparent by chance.
                    if (memcmp(p, key, 3) == 0) p[0] = p[0] == 255 ? 254 : (BYTE)(p[0] + 1);
                }
            }
        }
    }
    release();
    *out = bits;
    return ERR_OK;
}

// The LZ code of PDT09, "9" and "8" over rows of row_bytes: copies reach up to four rows back.
constexpr uint32_t BYTE_LZ_LONGEST_COPY = 17;

ERRCODE decode_byte_lz(dual_bitstream& s, pdt_header& h, _callbackinfo* cb, uint32_t row_bytes,
                       void (*store)(BYTE* dst, const BYTE* src, uint32_t n, const pdt_header& h), uint32_t bit_count,
                       BYTE** out) {
    uint32_t stride = 0;
    BYTE* bits = nullptr;
    if (alloc_pixel_block(h.width, h.height, bit_count, &bits, &stride) != ERR_OK) return ERR_NO_MEMORY;
    // Six rows and the bytes of a copy that ends past the row; the cursor starts four rows in.
    BYTE* window = heap_alloc(6ull * row_bytes + BYTE_LZ_LONGEST_COPY);
    if (!window) {
        heap_free(bits);
        return ERR_NO_MEMORY;
    }
    const bool map_transparent = bit_count == 8 && h.transparent_index < 256;
    progress_reporter reporter((int)h.height, 16, cb);
    s.seek(h.data, SEEK_FROM_START);
    flag_reader flags;
    const uint32_t row_start = 4 * row_bytes;
    uint32_t cursor = row_start;
    for (uint32_t y = 0; y < h.height;) {
        if (reporter.update((int)y, false)) {
            heap_free(window);
            heap_free(bits);
            return ERR_CANCELLED;
        }
        const bool copy = flags.next(s);
        const BYTE b = s.read_byte();
        if (copy) {
            const uint32_t n = (b & 15u) + 2, back = h.offsets[b >> 4];  // back <= 4 x row_bytes <= cursor
            for (uint32_t i = 0; i < n; i++) window[cursor + i] = window[cursor - back + i];
            cursor += n;
        } else {
            window[cursor++] = map_transparent && h.palette[b].rgbReserved != 0 ? (BYTE)h.transparent_index : b;
        }
        while (cursor - row_start >= row_bytes && y < h.height) {
            store(bottom_up_row(bits, stride, h.height, y), window + row_start, row_bytes, h);
            y++;
            memmove(window, window + row_bytes, cursor - row_bytes);
            cursor -= row_bytes;
        }
    }
    heap_free(window);
    *out = bits;
    return ERR_OK;
}

void store_bytes(BYTE* dst, const BYTE* src, uint32_t n, const pdt_header&) { memcpy(dst, src, n); }

// "8" bytes interleave the bits of two pixels: the odd bits are the left pixel's, the even bits the right's.
void store_interleaved(BYTE* dst, const BYTE* src, uint32_t n, const pdt_header&) {
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t f = src[i];
        const uint32_t left = (f >> 1 & 1) << 3 | (f >> 3 & 1) << 2 | (f >> 5 & 1) << 1 | (f >> 7 & 1);
        const uint32_t right = (f & 1) << 3 | (f >> 2 & 1) << 2 | (f >> 4 & 1) << 1 | (f >> 6 & 1);
        dst[i] = (BYTE)(left << 4 | right);
    }
}

// ---- "5": context move-to-front codes, bit 0 of each byte first ----

constexpr uint32_t LINE_BYTES = 644;  // 640 pixels and two margin bytes on each side
constexpr uint32_t LINE_MARGIN = 2;

// How reading one code went. The end of the data cuts a code, and the picture ends where that code was to go;
// a code the data ends just after still counts.
enum code_read { CODE_READ, CODE_CUT, CODE_BAD };

// 1: 0. Otherwise k 0 bits (the first included), a 1 bit, and k + 1 bits of N, first bit highest: 2^k - 1 + N.
// CODE_BAD for a count no line can hold; from k = 10 on every count is past it, so no shift reaches 32.
code_read read_gamma_count(dual_bitstream& s, uint32_t* count) {
    *count = 0;
    if (s.data_ended()) return CODE_CUT;
    if (s.read_bit_lsb()) return CODE_READ;
    uint32_t k = 1;
    for (;;) {
        if (s.data_ended()) return CODE_CUT;
        if (s.read_bit_lsb()) break;
        if (++k >= 10) return CODE_BAD;
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i <= k; i++) {
        if (s.data_ended()) return CODE_CUT;
        n = n << 1 | s.read_bit_lsb();
    }
    *count = (1u << k) - 1 + n;
    return *count <= LINE_BYTES ? CODE_READ : CODE_BAD;
}

// The codes: 0, i 0 bits, 1: entry i of the predicted context's table (16 0 bits are bad); 1, 0: the
// prediction; 1, 1, 0 and a count: pairs; 1, 1, 1 and a count: a fill.
enum mtf_code_kind { CODE_INDEX, CODE_PREDICTED, CODE_PAIRS, CODE_FILL };
struct mtf_code {
    mtf_code_kind kind = CODE_PREDICTED;
    uint32_t value = 0;  // the table index or the count
};

code_read read_mtf_code(dual_bitstream& s, mtf_code* c) {
    if (s.data_ended()) return CODE_CUT;
    if (!s.read_bit_lsb()) {
        c->kind = CODE_INDEX;
        for (c->value = 0;;) {
            if (s.data_ended()) return CODE_CUT;
            if (s.read_bit_lsb()) return CODE_READ;
            if (++c->value >= 16) return CODE_BAD;
        }
    }
    if (s.data_ended()) return CODE_CUT;
    if (!s.read_bit_lsb()) {
        c->kind = CODE_PREDICTED;
        return CODE_READ;
    }
    if (s.data_ended()) return CODE_CUT;
    c->kind = s.read_bit_lsb() ? CODE_FILL : CODE_PAIRS;
    return read_gamma_count(s, &c->value);
}

ERRCODE decode_pdt4_mtf(dual_bitstream& s, pdt_header& h, _callbackinfo* cb, BYTE** out) {
    uint32_t stride = 0;
    BYTE* bits = nullptr;
    if (alloc_pixel_block(h.width, h.height, 4, &bits, &stride) != ERR_OK) return ERR_NO_MEMORY;
    BYTE* lines = heap_alloc(3 * LINE_BYTES);
    if (!lines) {
        heap_free(bits);
        return ERR_NO_MEMORY;
    }
    BYTE table[16][16];
    for (int m = 0; m < 16; m++)
        for (int j = 0; j < 16; j++) table[m][j] = (BYTE)j;
    BYTE* cur = lines;
    BYTE* up1 = lines + LINE_BYTES;
    BYTE* up2 = lines + 2 * LINE_BYTES;
    BYTE last_pixel = 0;
    progress_reporter reporter((int)h.height, 16, cb);
    s.seek_aligned(h.data, SEEK_FROM_START);
    ERRCODE r = ERR_OK;
    bool cut = false;
    for (uint32_t y = 0; y < h.height && r == ERR_OK && !cut; y++) {
        if (reporter.update((int)y, false)) {
            r = ERR_CANCELLED;
            break;
        }
        uint32_t x = 0;  // index into the line, margin included
        while (x < h.width) {
            const uint32_t p = x + LINE_MARGIN;
            const BYTE a = up1[p + 1], b = up2[p + 2], c = up2[p], d = up1[p - 1], e = up2[p - 2];
            const BYTE prediction = (a == b || a == c) ? a : (d == c || d == e) ? d : c;
            mtf_code code;
            const code_read got = read_mtf_code(s, &code);
            cut = got == CODE_CUT;
            if (cut) break;
            if (got == CODE_BAD) {
                r = ERR_CORRUPT;
                break;
            }
            if (code.kind == CODE_INDEX) {
                BYTE* t = table[prediction];
                const BYTE value = t[code.value];
                memmove(t + 1, t, code.value);
                t[0] = value;
                cur[p] = last_pixel = value;
                x++;
            } else if (code.kind == CODE_PREDICTED) {
                cur[p] = last_pixel = prediction;
                x++;
            } else if (code.kind == CODE_PAIRS) {
                // A run ends at the line's last byte (past the row for every width up to 640); what passes the
                // row's end stays in the margin for the predictions of the next two rows.
                for (uint32_t n = code.value + 1; n > 0 && x + LINE_MARGIN + 1 < LINE_BYTES; n--) {
                    const uint32_t q = x + LINE_MARGIN;
                    cur[q] = cur[q - 2];
                    cur[q + 1] = cur[q - 1];
                    last_pixel = cur[q + 1];
                    x += 2;
                }
            } else {
                for (uint32_t n = code.value + 2; n > 0 && x + LINE_MARGIN < LINE_BYTES; n--) {
                    cur[x + LINE_MARGIN] = last_pixel;
                    x++;
                }
            }
        }
        if (r != ERR_OK) break;
        // A row cut short by the end of the data keeps 0 where it was not decoded.
        const uint32_t done = x < h.width ? x : h.width;
        BYTE* dst = bottom_up_row(bits, stride, h.height, y);
        for (uint32_t i = 0; i < done; i++)
            dst[i / 2] |= (BYTE)(i % 2 == 0 ? cur[i + LINE_MARGIN] << 4 : cur[i + LINE_MARGIN]);
        BYTE* old_up2 = up2;
        up2 = up1;
        up1 = cur;
        cur = old_up2;
    }
    heap_free(lines);
    if (r != ERR_OK) {
        heap_free(bits);
        return r;
    }
    *out = bits;
    return ERR_OK;
}

// ---- "4": four planes, column by column, rows in pairs ----

ERRCODE decode_pdt4_planes(dual_bitstream& s, pdt_header& h, _callbackinfo* cb, BYTE** out) {
    const uint32_t columns = h.width / 8;
    uint32_t stride = 0;
    BYTE* bits = nullptr;
    if (alloc_pixel_block(h.width, h.height, 4, &bits, &stride) != ERR_OK) return ERR_NO_MEMORY;
    const uint64_t plane_bytes = (uint64_t)columns * h.height;  // at most 80 x 400
    BYTE* planes = heap_alloc(4 * plane_bytes);
    if (!planes) {
        heap_free(bits);
        return ERR_NO_MEMORY;
    }
    const bool operands_first = h.kind == KIND_PLANES_ESC;
    progress_reporter reporter(100, 5, cb);
    s.seek(h.data, SEEK_FROM_START);
    auto cancelled = [&] {
        heap_free(planes);
        heap_free(bits);
        return ERR_CANCELLED;
    };
    bool ended = false;
    for (uint32_t plane = 0; plane < 4 && !ended; plane++) {
        BYTE* base = planes + plane * plane_bytes;
        for (uint32_t column = 0; column < columns && !ended; column++) {
            if (reporter.update((int)((plane * columns + column) * 50 / (4 * columns)), false)) return cancelled();
            uint32_t y = 0;
            while (y < h.height) {
                // Without this an escape byte of 0 at the end of the data would run zero-length runs forever.
                if (s.remaining() <= 0) {
                    ended = true;
                    break;
                }
                const BYTE c = s.read_byte();
                BYTE o, r;
                uint32_t n;
                if (c == h.escape[0]) {
                    if (operands_first) {
                        o = s.read_byte();
                        r = s.read_byte();
                        n = s.read_byte();
                    } else {
                        n = s.read_byte();
                        o = s.read_byte();
                        r = s.read_byte();
                    }
                } else if (c == h.escape[1]) {
                    if (operands_first) {
                        o = r = s.read_byte();
                        n = s.read_byte();
                    } else {
                        n = s.read_byte();
                        o = r = s.read_byte();
                    }
                } else {
                    o = c;
                    r = s.read_byte();
                    n = 1;
                }
                // The height is even: a pair always has its second row; what passes the column is dropped.
                for (; n > 0 && y < h.height; n--, y += 2) {
                    base[(uint64_t)y * columns + column] = o;
                    base[(uint64_t)(y + 1) * columns + column] = r;
                }
            }
        }
    }
    for (uint32_t y = 0; y < h.height; y++) {
        if (reporter.update((int)(y * 50 / h.height + 50), false)) return cancelled();
        BYTE* dst = bottom_up_row(bits, stride, h.height, y);
        for (uint32_t column = 0; column < columns; column++) {
            BYTE p[4];
            for (uint32_t plane = 0; plane < 4; plane++) p[plane] = planes[plane * plane_bytes + (uint64_t)y * columns + column];
            for (int bit = 7; bit >= 0; bit--) {
                const uint32_t v = (p[0] >> bit & 1) | (p[1] >> bit & 1) << 1 | (p[2] >> bit & 1) << 2 | (p[3] >> bit & 1) << 3;
                const uint32_t x = column * 8 + (7 - bit);
                dst[x / 2] |= (BYTE)(x % 2 == 0 ? v << 4 : v);
            }
        }
    }
    heap_free(planes);
    *out = bits;
    return ERR_OK;
}

struct pdt_format {
    using stream_type = dual_bitstream;
    using header_type = pdt_header;

    static bool check_picture(dual_bitstream& s, pdt_header& h, _pixelinfo* info) {
        // Each check starts from a clean record: a failed one may have filled part of it.
        h = pdt_header();
        if (check_pdt10(s, h)) {
            h.kind = KIND_PDT10;
        } else if ((h = pdt_header(), check_pdt09(s, h)) || (h = pdt_header(), check_pdt9(s, h))) {
            h.kind = KIND_PDT8;
        } else if (h = pdt_header(), check_pdt8(s, h)) {
            h.kind = KIND_LZ4;
        } else if (h = pdt_header(), check_pdt5(s, h)) {
            h.kind = KIND_MTF4;
        } else if (h = pdt_header(), check_pdt4(s, h, false)) {
            h.kind = KIND_PLANES_ESC;
        } else if (h = pdt_header(), check_pdt4(s, h, true)) {
            h.kind = KIND_PLANES_PAL;
        } else {
            return false;
        }
        if (info) {
            info->left = h.left;
            info->top = h.top;
            info->header.biWidth = (LONG)h.width;
            info->header.biHeight = (LONG)h.height;
            if (h.kind != KIND_PDT10) memcpy(info->palette, h.palette, sizeof(h.palette));
        }
        return true;
    }

    static void fill_pixelinfo(dual_bitstream&, pdt_header& h, _pixelinfo* info) {
        info->transparent[3] = 0xFF;
        fill_picture_header(info, (LONG)h.width, (LONG)h.height, h.kind == KIND_PDT10 ? 24 : h.kind == KIND_PDT8 ? 8 : 4, 0);
    }

    static ERRCODE decode_picture(dual_bitstream& s, pdt_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        switch (h.kind) {
        case KIND_PDT10:
            return decode_pdt10(s, h, info, cb, bits);
        case KIND_PDT8: {
            const ERRCODE r = decode_byte_lz(s, h, cb, h.width, store_bytes, 8, bits);
            if (r == ERR_OK && h.transparent_index < 256) {
                for (RGBQUAD& q : info->palette) q.rgbReserved = 0;
                info->transparent[0] = (BYTE)h.transparent_index;
                info->transparent[3] = 0;
            }
            return r;
        }
        case KIND_LZ4:
            return decode_byte_lz(s, h, cb, h.width / 2, store_interleaved, 4, bits);
        case KIND_MTF4:
            return decode_pdt4_mtf(s, h, cb, bits);
        case KIND_PLANES_ESC:
        case KIND_PLANES_PAL:
            return decode_pdt4_planes(s, h, cb, bits);
        default:
            return ERR_NOT_SUPPORTED;
        }
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(pdt_format)
