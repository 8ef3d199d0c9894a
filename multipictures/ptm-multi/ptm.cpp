// PTM sprite sheets: a chain of blocks, each a header and one TIM picture, which the header may cut into a grid
// of equal cells. Every cell, or the whole picture, is one picture. The file may be packed in the dlz container
// (dlz.cpp), which the stream unpacks when it is opened.
//
// Block, from its start:
//   0    16   first line: "Ptm " with CR at 14, or anything with LF at 15: a text header of 256 bytes whose
//             bytes 4-13 give the kind: "BlkFile   " 0 (text lines), ten spaces 1 (none), else 3 (text lines,
//             no picture); or "ptm " (kind 2), its u32 at 12 the header length, no text lines
//   16   240  kinds 0 and 3: lines ended by CR LF, up to the line "e":
//               "c ..."  columns, rows, count: 3-digit numbers at 4, 8, 12 after "c n ", else at 6, 10, 14
//               "o ..."  x1, x2, y1, y2 of one cell: 4-digit numbers at 2, 7, 12, 17
//               "n ..."  the next block, from this one's start: 8 digits at 2 (none: the last block)
//               "p ..."  the end of this block's picture data, from its start: 8 digits at 2
//   header    the TIM: u32 0x10, u32 flags (mode in bits 0-2: 4, 8, 15 or 24 bits; bit 3 a colour table, which
//             the 4- and 8-bit modes have and the others not), the table block {u32 length, u32, u16 colours
//             (16 or 256), u16 tables, the tables}, the image block {u32 length, u32, u16 width in 16-bit units,
//             u16 height, the rows top first, no padding}. An image block whose length - 12 is not 2 x units x
//             height gives (length - 12) / height bytes per row.
// Colour words: 5-bit fields at bits 0, 5 and 10; bits 0-4 are red in kind 2 and blue in kinds 0 and 1.
// Transparency: colour-table entries of the word 0 (the lowest of them stands for all), or 15-bit pixels of
// the word 0, which take the colour (1, 1, 1) when the picture also holds the word 0x8000, else black.
//
// Refused (ERR_NOT_SUPPORTED): 256 bytes or less; a block with fewer than 256 bytes left or another first line;
// a text line without CR LF, an empty one, or no "e" within 240 characters; a next block or picture end past
// the input; a kind 0 block without a cell (x1 < x2, y1 < y2), with a zero grid or more cells than the grid
// holds, or picture data that ends within its header; a TIM outside the rules above or its available bytes, with
// an image block shorter than its own 12-byte head, or rows of no pixel; no picture at all. ERR_NO_MEMORY,
// ERR_CANCELLED; ERR_OPEN when the unpacked data cannot be had.
#include <cstring>

#include "checked.h"
#include "dlz.h"
#include "frames.h"
#include "le_loads.h"
#include "progress.h"

namespace {

constexpr uint32_t TEXT_HEADER = 256;
constexpr uint32_t FIRST_LINE = 16;
constexpr uint32_t MAX_TEXT = 240;
constexpr uint32_t TIM_ID = 0x10;
constexpr uint32_t TIM_HEAD = 12;  // of the table block and of the image block: u32 length, u32, two u16

enum ptm_kind : uint32_t { KIND_TEXT = 0, KIND_PLAIN = 1, KIND_BINARY = 2, KIND_NO_PICTURE = 3 };
enum tim_mode : uint32_t { MODE_4 = 0, MODE_8 = 1, MODE_15 = 2, MODE_24 = 3 };

struct ptm_block {
    uint32_t x, y, cell_width, cell_height;
    uint32_t columns, rows, count;
    uint32_t data_end;     // the p line: where the picture data ends, from the block's start
    uint32_t data_offset;  // the first pixel row, from the block's start
    uint32_t kind;
    uint16_t table[256];   // the first colour table; 4-bit pictures use 16 entries
    uint32_t depth;        // 4, 8, 15 or 24
    uint32_t width, height;
    bool has_table;
    uint32_t start;
};

struct ptm_block_list {
    ptm_block* blocks = nullptr;
    uint32_t used = 0;
    uint32_t room = 0;
    uint32_t count = 0;       // pictures: the blocks' counts together
    uint64_t row_total = 0;   // the blocks' pixel heights together

    ptm_block_list() = default;
    ptm_block_list(const ptm_block_list&) = delete;
    ptm_block_list& operator=(const ptm_block_list&) = delete;
    ~ptm_block_list() { heap_free(blocks); }

    bool append(const ptm_block& b) {
        if (used == room) {
            auto* grown = (ptm_block*)heap_alloc_array((uint64_t)room + 5, sizeof(ptm_block));
            if (!grown) return false;
            if (used) memcpy(grown, blocks, (size_t)used * sizeof(ptm_block));
            heap_free(blocks);
            blocks = grown;
            room += 5;
        }
        blocks[used++] = b;
        return true;
    }
};

// A decimal number over at most width characters of a line: leading spaces skipped, ended by the first other
// character; no digit gives 0. At most 8 digits, so it fits.
uint32_t parse_ptm_number(const char* line, uint32_t length, uint32_t at, uint32_t width) {
    uint32_t v = 0;
    bool digits = false;
    for (uint32_t i = at; i < at + width && i < length; i++) {
        char c = line[i];
        if (c == ' ' && !digits) continue;
        if (c < '0' || c > '9') break;
        v = v * 10 + (uint32_t)(c - '0');
        digits = true;
    }
    return v;
}

struct text_fields {
    uint32_t columns = 0, rows = 0, count = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0, next = 0, end = 0;
};

// The text lines after the first line, up to "e", within the header's 240 characters.
bool read_text_lines(bytestream& s, text_fields* f) {
    char line[MAX_TEXT];
    uint32_t used = 0;
    for (;;) {
        uint32_t length = 0;
        for (;;) {
            if (used == MAX_TEXT) return false;
            char c = (char)s.read_byte();
            used++;
            if (c == '\r') break;
            line[length++] = c;
        }
        if (used == MAX_TEXT || s.read_byte() != '\n') return false;
        used++;
        if (length == 0) return false;
        if (length == 1 && line[0] == 'e') return true;
        if (length < 2 || line[1] != ' ') continue;
        switch (line[0]) {
        case 'c':
            if (length >= 15) {
                const uint32_t at = line[2] == 'n' && line[3] == ' ' ? 4 : 6;
                f->columns = parse_ptm_number(line, length, at, 3);
                f->rows = parse_ptm_number(line, length, at + 4, 3);
                f->count = parse_ptm_number(line, length, at + 8, 3);
            }
            break;
        case 'o':
            if (length >= 21) {
                f->x1 = parse_ptm_number(line, length, 2, 4);
                f->x2 = parse_ptm_number(line, length, 7, 4);
                f->y1 = parse_ptm_number(line, length, 12, 4);
                f->y2 = parse_ptm_number(line, length, 17, 4);
            }
            break;
        case 'n':
            if (length >= 10) f->next = parse_ptm_number(line, length, 2, 8);
            break;
        case 'p':
            if (length >= 10) f->end = parse_ptm_number(line, length, 2, 8);
            break;
        default:
            break;
        }
    }
}

// The TIM at the stream's position, within available bytes; leaves the stream at its first pixel row.
bool read_ptm_tim(bytestream& s, ptm_block* b, int64_t available) {
    if (available <= (int64_t)TIM_HEAD) return false;
    const uint64_t limit = (uint64_t)available;
    const uint64_t tim_start = (uint64_t)s.tell();
    if (s.read_u32le() != TIM_ID) return false;
    const uint32_t flags = s.read_u32le();
    const uint32_t mode = flags & 7;
    const bool has_table = (flags & 8) != 0;
    if (flags >= 16 || mode > MODE_24 || has_table != (mode <= MODE_8)) return false;
    uint64_t at = 8;  // from the TIM's start
    if (has_table) {
        const uint32_t length = s.read_u32le();
        s.read_u32le();
        const uint32_t colours = s.read_u16le();
        const uint32_t tables = s.read_u16le();
        const uint32_t entries = mode == MODE_4 ? 16 : 256;
        if (length <= TIM_HEAD || !range_fits(at, length, limit) || colours != entries) return false;
        // length > 12 holds.
        const uint64_t bytes = length - TIM_HEAD;
        if (bytes != (uint64_t)tables * 2 * entries || bytes < entries || bytes % entries != 0) return false;
        for (uint32_t i = 0; i < entries; i++) b->table[i] = s.read_u16le();
        at += length;
        s.seek(tim_start + at, SEEK_FROM_START);
    }
    if (at + TIM_HEAD >= limit) return false;
    const uint32_t length = s.read_u32le();
    s.read_u32le();
    const uint32_t units = s.read_u16le();
    const uint32_t height = s.read_u16le();
    // An image block shorter than its own head gives no row length.
    if (length < TIM_HEAD || !range_fits(at, length, limit) || units == 0 || height == 0) return false;
    const uint64_t data = length - TIM_HEAD;
    uint64_t width;
    // 2 x units x height in 64 bits: both are 16-bit, so 32 bits would wrap.
    if (data == 2 * (uint64_t)units * height) {
        static const uint32_t per_unit[4] = {4, 2, 1, 0};
        if (mode == MODE_24) {
            if (2 * units % 3 != 0) return false;
            width = 2 * units / 3;
        } else {
            width = (uint64_t)units * per_unit[mode];
        }
    } else {
        if (data % height != 0) return false;
        const uint64_t row = data / height;
        width = mode == MODE_4 ? 2 * row : mode == MODE_8 ? row : mode == MODE_15 ? row / 2 : row / 3;
    }
    // A row of no whole pixel makes a picture of no width.
    if (width == 0 || width > 0x7FFFFFFF) return false;
    static const uint32_t depths[4] = {4, 8, 15, 24};
    b->depth = depths[mode];
    b->has_table = has_table;
    b->width = (uint32_t)width;
    b->height = height;
    return s.error() == 0;
}

bool check_block(bytestream& s, ptm_block_list& list, uint32_t start, uint32_t size, uint32_t* next) {
    BYTE first[FIRST_LINE];
    if (s.read(first, FIRST_LINE) != FIRST_LINE) return false;
    ptm_block b;
    memset(&b, 0, sizeof b);
    b.kind = KIND_NO_PICTURE;
    b.start = start;
    uint32_t kind;
    uint64_t header = TEXT_HEADER;
    if ((memcmp(first, "Ptm ", 4) == 0 && first[14] == '\r') || first[15] == '\n') {
        kind = memcmp(first + 4, "BlkFile   ", 10) == 0   ? KIND_TEXT
               : memcmp(first + 4, "          ", 10) == 0 ? KIND_PLAIN
                                                          : KIND_NO_PICTURE;
    } else if (memcmp(first, "ptm ", 4) == 0) {
        kind = KIND_BINARY;
        header = load_u32le(first + 12);
        if (start + header >= size) return false;
    } else {
        return false;
    }

    text_fields f;
    if (kind == KIND_PLAIN || kind == KIND_BINARY) {
        f.columns = f.rows = f.count = 1;
    } else if (!read_text_lines(s, &f)) {
        return false;
    }
    uint64_t end = f.end;
    if (f.next == 0)
        end = size - start;
    else if ((uint64_t)start + f.next > size)
        return false;
    if ((uint64_t)start + end > size) return false;

    b.kind = kind;
    if (kind != KIND_NO_PICTURE) {
        if (kind == KIND_TEXT &&
            (f.x1 >= f.x2 || f.y1 >= f.y2 || f.columns == 0 || f.rows == 0 || f.count == 0 ||
             (uint64_t)f.columns * f.rows < f.count || end <= TEXT_HEADER))
            return false;
        s.seek(start + header, SEEK_FROM_START);
        if (!read_ptm_tim(s, &b, (int64_t)end - (int64_t)header)) return false;
        b.x = f.x1;
        b.y = f.y1;
        b.cell_width = f.x2 - f.x1;
        b.cell_height = f.y2 - f.y1;
        b.columns = f.columns;
        b.rows = f.rows;
        b.count = f.count;
        b.data_end = (uint32_t)end;
        b.data_offset = (uint32_t)(s.tell() - start);
        // A picture smaller than its grid is handed out whole.
        if (kind == KIND_TEXT && ((uint64_t)b.width < (uint64_t)b.cell_width * b.columns ||
                                  (uint64_t)b.height < (uint64_t)b.cell_height * b.rows))
            b.columns = b.rows = b.count = 1;
    }
    if (!list.append(b)) return false;
    // At most 999 cells a block, and a block takes a byte of the input at least.
    list.count += b.count;
    list.row_total += b.height;
    *next = f.next;
    return true;
}

// Colour words: 5-bit fields, converted by field x 255 / 31.
RGBQUAD colour_of(uint32_t word, bool red_low) {
    const BYTE low = (BYTE)((word & 31) * 255 / 31);
    const BYTE green = (BYTE)((word >> 5 & 31) * 255 / 31);
    const BYTE high = (BYTE)((word >> 10 & 31) * 255 / 31);
    return red_low ? RGBQUAD{high, green, low, 0} : RGBQUAD{low, green, high, 0};
}

// The progress reporter counts in int; a total beyond it is reported as its largest value.
int progress_value(uint64_t v) { return v > INT32_MAX ? INT32_MAX : (int)v; }

ERRCODE decode_ptm_sheet(bytestream& s, const ptm_block& b, _pixelinfo* tmpl, uint64_t rows_done,
                         progress_reporter& reporter, BYTE** pixels) {
    const bool red_low = b.kind == KIND_BINARY;
    const WORD bit_count = b.depth == 4 ? 4 : b.depth == 8 ? 8 : 24;
    tmpl->transparent[3] = 0xFF;
    fill_picture_header(tmpl, (LONG)b.width, (LONG)b.height, bit_count, (int32_t)b.depth);
    const uint32_t entries = b.depth == 4 ? 16 : 256;
    if (b.has_table)
        for (uint32_t j = 0; j < entries; j++) tmpl->palette[j] = colour_of(b.table[j], red_low);

    uint32_t stride;
    BYTE* sheet = nullptr;
    // Handed out whole, the sheet is a picture; cut into cells, only they are.
    const ERRCODE made = b.count == 1 ? alloc_pixel_block(b.width, b.height, bit_count, &sheet, &stride)
                                      : alloc_work_block(b.width, b.height, bit_count, &sheet, &stride);
    if (made != ERR_OK) return ERR_NO_MEMORY;
    // 15-bit pixels of the word 0, one bit each, the first pixel in bit 7.
    uint32_t mask_row = (b.width + 7) / 8;
    BYTE* mask = nullptr;
    if (b.depth == 15 && !(mask = heap_alloc_array(b.height, mask_row))) {
        heap_free(sheet);
        return ERR_NO_MEMORY;
    }
    bool any_zero = false, any_8000 = false;
    for (uint32_t t = 0; t < b.height; t++) {
        if (reporter.update(progress_value(rows_done + t), false)) {
            heap_free(sheet);
            heap_free(mask);
            return ERR_CANCELLED;
        }
        BYTE* row = bottom_up_row(sheet, stride, b.height, t);
        if (b.depth == 4) {
            for (uint32_t x = 0; x + 1 < b.width + 1; x += 2) {
                const uint32_t v = s.read_byte();
                row[x / 2] = (BYTE)((v & 15) << 4 | v >> 4);
            }
        } else if (b.depth == 8) {
            s.read(row, b.width);
        } else if (b.depth == 15) {
            for (uint32_t x = 0; x < b.width; x++) {
                const uint32_t w = s.read_u16le();
                const RGBQUAD c = colour_of(w, red_low);
                row[3 * x] = c.rgbBlue;
                row[3 * x + 1] = c.rgbGreen;
                row[3 * x + 2] = c.rgbRed;
                if (w == 0) {
                    mask[(uint64_t)t * mask_row + x / 8] |= (BYTE)(0x80 >> (x % 8));
                    any_zero = true;
                }
                if (w == 0x8000) any_8000 = true;
            }
        } else {
            for (uint32_t x = 0; x < b.width; x++) {
                BYTE rgb[3] = {};
                s.read(rgb, 3);
                row[3 * x] = rgb[2];
                row[3 * x + 1] = rgb[1];
                row[3 * x + 2] = rgb[0];
            }
        }
    }

    if (b.has_table) {
        int lowest = -1;
        bool several = false;
        for (uint32_t j = 0; j < entries; j++) {
            if (b.table[j] != 0) continue;
            if (lowest < 0)
                lowest = (int)j;
            else
                several = true;
        }
        if (lowest >= 0) {
            tmpl->transparent[3] = 0;
            tmpl->transparent[0] = (BYTE)lowest;
        }
        // Every transparent index becomes the one the host is told of.
        if (several) {
            for (uint32_t t = 0; t < b.height; t++) {
                BYTE* row = sheet + (uint64_t)t * stride;
                for (uint32_t x = 0; x < b.width; x++) {
                    if (b.depth == 8) {
                        if (b.table[row[x]] == 0) row[x] = (BYTE)lowest;
                    } else {
                        const uint32_t shift = x % 2 ? 0 : 4;
                        const uint32_t v = row[x / 2] >> shift & 15;
                        if (b.table[v] == 0)
                            row[x / 2] = (BYTE)((row[x / 2] & ~(15u << shift)) | (uint32_t)lowest << shift);
                    }
                }
            }
        }
    }
    if (any_zero) {
        // The word 0x8000 is black but opaque: the transparent colour then moves off black.
        const BYTE key = any_8000 ? 1 : 0;
        tmpl->transparent[0] = tmpl->transparent[1] = tmpl->transparent[2] = key;
        tmpl->transparent[3] = 0;
        for (uint32_t t = 0; t < b.height; t++) {
            BYTE* row = bottom_up_row(sheet, stride, b.height, t);
            for (uint32_t x = 0; x < b.width; x++)
                if (mask[(uint64_t)t * mask_row + x / 8] & (0x80 >> (x % 8))) memset(row + 3 * x, key, 3);
        }
    }
    heap_free(mask);
    *pixels = sheet;
    return ERR_OK;
}

_pixelinfo* copy_of(const _pixelinfo& tmpl) {
    auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
    if (info) *info = tmpl;
    return info;
}

// The cells of a sheet in column order, up to the block's count, into infos and bits from *k on.
ERRCODE cut_cells(const ptm_block& b, const _pixelinfo& tmpl, const BYTE* sheet, _pixelinfo** infos, BYTE** bits,
                  uint32_t* k) {
    const uint32_t bit_count = tmpl.header.biBitCount;
    uint32_t sheet_stride, cell_stride;
    if (!row_bytes(b.width, bit_count, nullptr, &sheet_stride) ||
        !row_bytes(b.cell_width, bit_count, nullptr, &cell_stride))
        return ERR_NO_MEMORY;
    uint32_t made = 0;
    for (uint32_t cx = 0; cx < b.columns; cx++) {
        for (uint32_t cy = 0; cy < b.rows && made < b.count; cy++, made++) {
            _pixelinfo* info = copy_of(tmpl);
            if (!info) return ERR_NO_MEMORY;
            infos[*k] = info;
            info->left = (int32_t)b.x;
            info->top = (int32_t)b.y;
            info->header.biWidth = (LONG)b.cell_width;
            info->header.biHeight = (LONG)b.cell_height;
            BYTE* cell = nullptr;
            if (alloc_pixel_block(b.cell_width, b.cell_height, bit_count, &cell) != ERR_OK) return ERR_NO_MEMORY;
            bits[(*k)++] = cell;
            // The check kept the grid inside the sheet: columns x cell width <= width, rows x cell height <=
            // height. cy = 0 is the grid's top row.
            const uint64_t first_row = (uint64_t)(b.rows - 1 - cy) * b.cell_height;
            const uint64_t x0 = (uint64_t)cx * b.cell_width;
            for (uint32_t r = 0; r < b.cell_height; r++) {
                const BYTE* src = sheet + (first_row + r) * sheet_stride;
                BYTE* dst = cell + (uint64_t)r * cell_stride;
                if (bit_count == 4) {
                    for (uint32_t x = 0; x < b.cell_width; x++) {
                        const uint64_t sx = x0 + x;
                        const uint32_t v = src[sx / 2] >> (sx % 2 ? 0 : 4) & 15;
                        dst[x / 2] |= (BYTE)(v << (x % 2 ? 0 : 4));
                    }
                } else {
                    const uint32_t bytes = bit_count / 8;
                    memcpy(dst, src + x0 * bytes, (size_t)b.cell_width * bytes);
                }
            }
        }
    }
    return ERR_OK;
}

struct ptm_format {
    using stream_type = dlz_bytestream;
    using header_type = ptm_block_list;

    static bool check_multi(bytestream& s, ptm_block_list& list) {
        const uint32_t size = s.size();
        if (size <= TEXT_HEADER) return false;
        uint32_t start = 0;
        for (;;) {
            if (start == size) break;
            if (size - start < TEXT_HEADER) return false;
            s.seek(start, SEEK_FROM_START);
            uint32_t next = 0;
            if (!check_block(s, list, start, size, &next)) return false;
            if (next == 0) break;
            // check_block kept start + next within the input.
            start += next;
        }
        return list.count >= 1;
    }

    static ERRCODE decode_multi(bytestream& s, ptm_block_list& list, _callbackinfo* cb, _pixelinfo** infos,
                                BYTE** bits) {
        s.seek(0, SEEK_FROM_START);
        progress_reporter reporter(progress_value(list.row_total), 16, cb);
        uint64_t rows_done = 0;
        uint32_t k = 0;
        for (uint32_t i = 0; i < list.used; i++) {
            const ptm_block& b = list.blocks[i];
            if (reporter.update(progress_value(rows_done), false)) return ERR_CANCELLED;
            if (b.kind == KIND_NO_PICTURE) continue;
            s.seek((uint64_t)b.start + b.data_offset, SEEK_FROM_START);
            _pixelinfo tmpl;
            memset(&tmpl, 0, sizeof tmpl);
            BYTE* sheet = nullptr;
            ERRCODE r = decode_ptm_sheet(s, b, &tmpl, rows_done, reporter, &sheet);
            if (r != ERR_OK) return r;
            if (b.count == 1) {
                _pixelinfo* info = copy_of(tmpl);
                if (!info) {
                    heap_free(sheet);
                    return ERR_NO_MEMORY;
                }
                info->left = (int32_t)b.x;
                info->top = (int32_t)b.y;
                infos[k] = info;
                bits[k++] = sheet;
            } else {
                r = cut_cells(b, tmpl, sheet, infos, bits, &k);
                heap_free(sheet);
                if (r != ERR_OK) return r;
            }
            rows_done += b.height;
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_MULTI_EXPORTS(ptm_format)
