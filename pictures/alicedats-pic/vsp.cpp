// VSP-type pictures, five kinds tried in this order (the first whose header and whole code walk pass wins):
//
//   kind 4  column-coded, 4 planes, palette           data at 58
//     0 u16 x1 (8-pixel columns, 0..79)  2 u16 y1 (0..400)  4 u16 x2 (exclusive, 1..80)  6 u16 y2 (exclusive,
//     1..401)  8 byte 0  9 byte 0..15  10 palette 16 x (blue, red, green), each 0..15
//   kind 3  column-coded, 3 planes, fixed colours, lines doubled     data at 26
//     the first 10 bytes as kind 4 with y1 0..199, y2 1..200; some byte of 10..57 above 15
//   kind 1  row-coded, fixed colours, lines doubled  data at 54
//     0 48 bytes of 0  48 i16 P, bit 15 set, position P & 0x7FFF below 16080  50 u16 W (bytes, 1..80)
//     52 u16 H (stored rows, 1..201)
//   kind 2  row-coded, palette                        data at 54
//     0 palette 16 x (blue, red, green)  48 P as kind 1, position at most 31999  50 W 1..80  52 H 1..400
//   kind 5  256 colours                               data at 800
//     0 u16 x1, y1, x2, y2 (inclusive; x 0..639, y 0..479, x2 >= x1, y2 >= y1)  32 palette 256 x (r, g, b)
//
// Column code (per byte column, per plane, filling the column's lines): 0 n copy n + 1 from the previous
// column; 1 n b fill; 2 n b1 b2 pairs; 3-5 n copy n + 1 from plane 0-2 of this column (inverted after 6); 6
// inversion on; 7 b literal; 8-255 the byte. Row code (per stored row, per plane, filling W bytes): 0 t [b]
// (bit 7: t & 0x7F bytes from column x + 1 two rows back, else t bytes of b); 1 b; 2-7 b code bytes of b; 8-13
// code - 6 bytes from column x + 1 two rows back; 14 n copy from plane 2; 15 t copy t & 0x7F from plane 1 (bit 7)
// or 0; 16-255 the byte. Kind 5: the 256-colour code of vsp256.h.
//
// Members of sector archives are whole sectors: after the codes a file whose size is a multiple of 256 may
// hold 0..255 bytes more, any other at most 4 bytes per stored line (kind 5: the width).
//
// Refusals (ERR_NOT_SUPPORTED): every rule above, a code walk that does not add up to its column, plane row or
// row, or reads past the end, and column-coded pictures of no columns or no lines. ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "le_loads.h"
#include "pixelinfo.h"
#include "progress.h"
#include "vsp256.h"

namespace {

enum vsp_kind : int32_t { KIND_NONE, KIND_ROWS_FIXED = 1, KIND_ROWS_PALETTE = 2, KIND_COLUMNS3 = 3, KIND_COLUMNS4 = 4, KIND_256 = 5 };

struct vsp_header {
    int32_t kind = KIND_NONE;
    int32_t left = 0, top = 0;
    uint32_t width = 0, height = 0;
    uint32_t x1 = 0, x2 = 0, lines = 0;  // column kinds: byte columns x1..x2-1, stored lines
    uint32_t row_bytes = 0;              // row kinds: W
    RGBQUAD palette[256] = {};
};

constexpr uint32_t COLUMNS_DATA4 = 58;
constexpr uint32_t COLUMNS_DATA3 = 26;
constexpr uint32_t ROWS_DATA = 54;
constexpr uint32_t DATA_256 = 800;
constexpr uint32_t COLUMN_LINES = 401;  // lines a column buffer holds
constexpr uint32_t ROW_BYTES = 400;     // bytes a row buffer holds per plane (W is at most 80)

// 16 x (blue, red, green) of 4-bit values.
bool palette_bytes_ok(const BYTE* p) {
    for (int i = 0; i < 48; i++)
        if (p[i] > 15) return false;
    return true;
}
void set_palette16(vsp_header& h, const BYTE* p) {
    for (int i = 0; i < 16; i++) h.palette[i] = RGBQUAD{(BYTE)(p[3 * i] * 17), (BYTE)(p[3 * i + 2] * 17), (BYTE)(p[3 * i + 1] * 17), 0};
}
// Blue from bit 0, red from bit 1, green from bit 2; 8-15 repeat 0-7.
void set_fixed_colours(vsp_header& h) {
    for (int j = 0; j < 16; j++)
        h.palette[j] = RGBQUAD{(BYTE)(j & 1 ? 255 : 0), (BYTE)(j & 4 ? 255 : 0), (BYTE)(j & 2 ? 255 : 0), 0};
}

// What follows the codes: whole sectors may end in up to 255 bytes, other files in a few bytes a line.
bool trailing_ok(bytestream& s, uint32_t other_limit) {
    const uint32_t t = (uint32_t)s.remaining();
    return s.size() % 256 == 0 ? t <= 255 : t <= other_limit;
}

// ---- column code ----

// One plane column of `lines` bytes from the stream. Runs stop at the column's end. The check walks with
// out = nullptr and wants every column to add up exactly; `inverted` carries code 6 from one code to the next.
bool column_codes(bytestream& s, uint32_t lines, BYTE* out, const BYTE* previous, BYTE* const planes[3], bool& inverted) {
    uint32_t y = 0;
    while (y < lines) {
        if (s.remaining() < 1) return false;
        const BYTE code = s.read_byte();
        const uint32_t operands = code <= 2 ? code + 1u : code <= 5 ? 1u : code == 7 ? 1u : 0u;
        if (s.remaining() < operands) return false;
        BYTE op[3] = {};
        for (uint32_t i = 0; i < operands; i++) op[i] = s.read_byte();
        uint32_t n;
        switch (code) {
        case 0:
            n = op[0] + 1u;
            break;
        case 1:
            n = op[0] + 1u;
            break;
        case 2:
            n = 2 * (op[0] + 1u);
            break;
        case 3: case 4: case 5:
            n = op[0] + 1u;
            break;
        case 6:
            inverted = true;
            continue;
        default:
            n = 1;
        }
        if (!out) {
            if (code >= 3 && code <= 5) inverted = false;
            y += n;
            if (y > lines) return false;
            continue;
        }
        const uint32_t end = n < lines - y ? y + n : lines;
        switch (code) {
        case 0:
            for (; y < end; y++) out[y] = previous[y];
            break;
        case 1:
            for (; y < end; y++) out[y] = op[1];
            break;
        case 2:
            for (uint32_t i = 0; y < end; y++, i++) out[y] = op[1 + i % 2];
            break;
        case 3: case 4: case 5: {
            const BYTE* from = planes[code - 3];
            const BYTE mask = inverted ? 0xFF : 0;
            for (; y < end; y++) out[y] = from[y] ^ mask;
            inverted = false;
            break;
        }
        case 7:
            out[y++] = op[0];
            break;
        default:
            out[y++] = code;
        }
    }
    return true;
}

bool check_columns(bytestream& s, vsp_header& h, bool three_planes) {
    const uint32_t data = three_planes ? COLUMNS_DATA3 : COLUMNS_DATA4;
    if (s.size() <= data) return false;
    BYTE head[58] = {};
    s.seek(0, SEEK_FROM_START);
    s.read(head, sizeof(head));  // a kind 3 file may be shorter: the rest reads 0
    const uint32_t x1 = load_u16le(head), y1 = load_u16le(head + 2);
    const uint32_t x2 = load_u16le(head + 4), y2 = load_u16le(head + 6);
    const uint32_t y_limit = three_planes ? 200 : 401;
    if (x1 > 79 || y1 > y_limit - 1 || x2 < 1 || x2 > 80 || y2 < 1 || y2 > y_limit || head[8] != 0 || head[9] > 15)
        return false;
    // No columns or no lines: no picture to show.
    if (x2 <= x1 || y2 <= y1) return false;
    if (palette_bytes_ok(head + 10) == three_planes) return false;
    const uint32_t lines = y2 - y1;
    s.seek(data, SEEK_FROM_START);
    bool inverted = false;
    for (uint32_t x = x1; x < x2; x++)
        for (int plane = 0; plane < (three_planes ? 3 : 4); plane++)
            if (!column_codes(s, lines, nullptr, nullptr, nullptr, inverted)) return false;
    if (!trailing_ok(s, 4 * lines)) return false;
    h.kind = three_planes ? KIND_COLUMNS3 : KIND_COLUMNS4;
    h.x1 = x1;
    h.x2 = x2;
    h.lines = lines;
    h.left = (int32_t)(8 * x1);
    h.top = (int32_t)(three_planes ? 2 * y1 : y1);
    h.width = 8 * (x2 - x1);
    h.height = three_planes ? 2 * lines : lines;
    if (three_planes)
        set_fixed_colours(h);
    else
        set_palette16(h, head + 10);
    return true;
}

// ---- row code ----

// One plane row of w bytes. up2 is the same plane two stored rows back, planes[0..2] this row's planes.
bool row_codes(bytestream& s, uint32_t w, BYTE* out, const BYTE* up2, BYTE* const planes[3]) {
    uint32_t x = 0;
    while (x < w) {
        if (s.remaining() < 1) return false;
        const BYTE code = s.read_byte();
        uint32_t operands = code >= 1 && code <= 7 ? 1 : code == 14 || code == 15 || code == 0 ? 1 : 0;
        if (s.remaining() < operands) return false;
        BYTE t = operands ? s.read_byte() : 0;
        BYTE b = 0;
        if (code == 0 && !(t & 0x80)) {
            if (s.remaining() < 1) return false;
            b = s.read_byte();
        }
        // What the code makes: n bytes from `source` (the same columns, or one to the right), or of `fill`.
        uint32_t n;
        const BYTE* source = nullptr;
        uint32_t shift = 0;
        BYTE fill = 0;
        if (code == 0) {
            n = t & 0x7Fu;
            if (t & 0x80) {
                source = up2;
                shift = 1;
            } else {
                fill = b;
            }
        } else if (code == 1) {
            n = 1;
            fill = t;
        } else if (code <= 7) {
            n = code;
            fill = t;
        } else if (code <= 13) {
            n = code - 6u;
            source = up2;
            shift = 1;
        } else if (code == 14) {
            n = t;
            source = planes ? planes[2] : nullptr;
        } else if (code == 15) {
            n = t & 0x7Fu;
            source = planes ? planes[t & 0x80 ? 1 : 0] : nullptr;
        } else {
            n = 1;
            fill = code;
        }
        if (!out) {
            x += n;
            if (x > w) return false;
            continue;
        }
        const uint32_t end = n < w - x ? x + n : w;
        // Column x + 1 of a buffer of ROW_BYTES stays inside it: x < w <= 80.
        for (; x < end; x++) out[x] = source ? source[x + shift] : fill;
    }
    return true;
}

bool check_rows(bytestream& s, vsp_header& h, bool fixed) {
    if (s.size() <= ROWS_DATA) return false;
    BYTE head[54];
    s.seek(0, SEEK_FROM_START);
    if (s.read(head, sizeof(head)) != sizeof(head)) return false;
    if (fixed) {
        for (int i = 0; i < 48; i++)
            if (head[i] != 0) return false;
    } else if (!palette_bytes_ok(head)) {
        return false;
    }
    const uint32_t p = load_u16le(head + 48), w = load_u16le(head + 50), rows = load_u16le(head + 52);
    const uint32_t position = p & 0x7FFF;
    if (!(p & 0x8000) || position > (fixed ? 16079u : 31999u) || w < 1 || w > 80 || rows < 1 || rows > (fixed ? 201u : 400u))
        return false;
    for (uint32_t y = 0; y < rows; y++)
        for (int plane = 0; plane < 4; plane++)
            if (!row_codes(s, w, nullptr, nullptr, nullptr)) return false;
    if (!trailing_ok(s, 4 * rows)) return false;
    h.kind = fixed ? KIND_ROWS_FIXED : KIND_ROWS_PALETTE;
    h.row_bytes = w;
    h.lines = rows;
    h.left = (int32_t)(position % 80 * 8);
    h.top = (int32_t)(fixed ? position / 80 * 2 : position / 80);
    h.width = 8 * w;
    h.height = fixed ? 2 * rows : rows;
    if (fixed)
        set_fixed_colours(h);
    else
        set_palette16(h, head);
    return true;
}

bool check_256(bytestream& s, vsp_header& h) {
    if (s.size() <= DATA_256) return false;
    BYTE head[32 + 768];
    s.seek(0, SEEK_FROM_START);
    if (s.read(head, sizeof(head)) != sizeof(head)) return false;
    const uint32_t x1 = load_u16le(head), y1 = load_u16le(head + 2);
    const uint32_t x2 = load_u16le(head + 4), y2 = load_u16le(head + 6);
    if (x1 > 639 || y1 > 479 || x2 > 639 || y2 > 479 || x2 < x1 || y2 < y1) return false;
    const uint32_t width = x2 - x1 + 1, height = y2 - y1 + 1;
    if (!vsp256_rows_valid(s, width, height) || !trailing_ok(s, width)) return false;
    h.kind = KIND_256;
    h.left = (int32_t)x1;
    h.top = (int32_t)y1;
    h.width = width;
    h.height = height;
    for (int i = 0; i < 256; i++) h.palette[i] = RGBQUAD{head[32 + 3 * i + 2], head[32 + 3 * i + 1], head[32 + 3 * i], 0};
    return true;
}

// ---- decoders ----

// Eight pixels of a line from the four plane bytes, two pixels to an output byte, the left one high.
void combine_planes(BYTE* dst, BYTE p0, BYTE p1, BYTE p2, BYTE p3) {
    for (int i = 0; i < 4; i++) {
        const int hi = 7 - 2 * i, lo = 6 - 2 * i;
        const uint32_t left = (p0 >> hi & 1) | (p1 >> hi & 1) << 1 | (p2 >> hi & 1) << 2 | (p3 >> hi & 1) << 3;
        const uint32_t right = (p0 >> lo & 1) | (p1 >> lo & 1) << 1 | (p2 >> lo & 1) << 2 | (p3 >> lo & 1) << 3;
        dst[i] = (BYTE)(left << 4 | right);
    }
}

ERRCODE decode_vsp_columns(bytestream& s, const vsp_header& h, _callbackinfo* cb, BYTE* bits, uint32_t stride) {
    // Current and previous column, 4 planes each.
    BYTE buffers[2][4][COLUMN_LINES] = {};
    BYTE(*cur)[COLUMN_LINES] = buffers[0];
    BYTE(*prev)[COLUMN_LINES] = buffers[1];
    const bool three = h.kind == KIND_COLUMNS3;
    s.seek(three ? COLUMNS_DATA3 : COLUMNS_DATA4, SEEK_FROM_START);
    progress_reporter reporter((int)(h.x2 - h.x1), 16, cb);
    bool inverted = false;
    for (uint32_t x = h.x1; x < h.x2; x++) {
        if (reporter.update((int)(x - h.x1), false)) return ERR_CANCELLED;
        BYTE* const planes[3] = {cur[0], cur[1], cur[2]};
        // A walk that no longer adds up (the file changed since the check) leaves the rest of the column as is.
        for (int plane = 0; plane < (three ? 3 : 4); plane++) column_codes(s, h.lines, cur[plane], prev[plane], planes, inverted);
        for (uint32_t line = 0; line < h.lines; line++) {
            const uint32_t y = three ? 2 * line : line;
            BYTE* dst = bottom_up_row(bits, stride, h.height, y) + 4 * (x - h.x1);
            combine_planes(dst, cur[0][line], cur[1][line], cur[2][line], three ? 0 : cur[3][line]);
            if (three) memcpy(bottom_up_row(bits, stride, h.height, y + 1) + 4 * (x - h.x1), dst, 4);
        }
        BYTE(*t)[COLUMN_LINES] = cur;
        cur = prev;
        prev = t;
    }
    return ERR_OK;
}

ERRCODE decode_vsp_rows(bytestream& s, const vsp_header& h, _callbackinfo* cb, BYTE* bits, uint32_t stride) {
    // The current row and the two before it, 4 planes each.
    BYTE buffers[3][4][ROW_BYTES] = {};
    BYTE(*cur)[ROW_BYTES] = buffers[0];
    BYTE(*up1)[ROW_BYTES] = buffers[1];
    BYTE(*up2)[ROW_BYTES] = buffers[2];
    const bool doubled = h.kind == KIND_ROWS_FIXED;
    s.seek(ROWS_DATA, SEEK_FROM_START);
    progress_reporter reporter((int)h.height, 16, cb);
    for (uint32_t row = 0; row < h.lines; row++) {
        const uint32_t y = doubled ? 2 * row : row;
        if (reporter.update((int)y, false)) return ERR_CANCELLED;
        BYTE* const planes[3] = {cur[0], cur[1], cur[2]};
        for (int plane = 0; plane < 4; plane++) row_codes(s, h.row_bytes, cur[plane], up2[plane], planes);
        BYTE* dst = bottom_up_row(bits, stride, h.height, y);
        for (uint32_t x = 0; x < h.row_bytes; x++) combine_planes(dst + 4 * x, cur[0][x], cur[1][x], cur[2][x], cur[3][x]);
        if (doubled) memcpy(bottom_up_row(bits, stride, h.height, y + 1), dst, 4 * h.row_bytes);
        BYTE(*t)[ROW_BYTES] = up2;
        up2 = up1;
        up1 = cur;
        cur = t;
    }
    return ERR_OK;
}

struct vsp_format {
    using header_type = vsp_header;

    static bool check_picture(bytestream& s, vsp_header& h, _pixelinfo* info) {
        h = vsp_header();
        if (!check_columns(s, h, false) && !check_columns(s, h, true) && !check_rows(s, h, true) &&
            !check_rows(s, h, false) && !check_256(s, h))
            return false;
        if (info) {
            info->left = h.left;
            info->top = h.top;
            memcpy(info->palette, h.palette, sizeof(h.palette));
        }
        return true;
    }

    static void fill_pixelinfo(bytestream&, vsp_header& h, _pixelinfo* info) {
        info->transparent[3] = 0xFF;
        fill_picture_header(info, (LONG)h.width, (LONG)h.height, h.kind == KIND_256 ? 8 : 4, 0);
    }

    static ERRCODE decode_picture(bytestream& s, vsp_header& h, _pixelinfo*, _callbackinfo* cb, BYTE** out) {
        uint32_t stride = 0;
        BYTE* bits = nullptr;
        if (alloc_pixel_block(h.width, h.height, h.kind == KIND_256 ? 8 : 4, &bits, &stride) != ERR_OK) return ERR_NO_MEMORY;
        ERRCODE r;
        if (h.kind == KIND_256) {
            s.seek(DATA_256, SEEK_FROM_START);
            progress_reporter reporter((int)h.height, 16, cb);
            r = decode_vsp256(s, h.width, h.height, bits, stride, reporter);
        } else if (h.kind == KIND_COLUMNS3 || h.kind == KIND_COLUMNS4) {
            r = decode_vsp_columns(s, h, cb, bits, stride);
        } else {
            r = decode_vsp_rows(s, h, cb, bits, stride);
        }
        if (r != ERR_OK) {
            heap_free(bits);
            return r;
        }
        *out = bits;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(vsp_format)
