// CHD sprite sets: 8-bit sprites of transparent skips and pixel runs sharing one palette block. Every sprite of
// a non-zero size is one picture. The file may be packed in the Ylz container (ylz.cpp).
//
//   0     4    "CHD" NUL
//   4     4    slot count S, not 0
//   8     4    palette block offset P
//   12    4S   sprite offsets, absolute; 0 = an empty slot
//   sprite:    u32 width, u32 height (0 in either: dropped), i32 x, i32 y (|x| is left, |y| is top), height u32
//              absolute row offsets (top row first), then the rows
//   row:       groups of a skip (transparent, index 0), a count c and c pixel bytes, until the position reaches the
//              width (a row may end with a skip) or a count of 0. The fields are bytes (coding 1), u16 (2), bytes
//              in the first k groups and u16 after (3, k = 1..4), or bytes where a skip of 255 or a count of 0
//              brings a u16 in their place (4). Each row is read in the first coding of 4, 2, 1, 3 (k = 1..4) in
//              which it ends exactly at the width and at its bound: the next row; after the last row, rounded up to
//              4, the next slot's sprite (when larger), else the row + 2 x width or P, whichever is smaller. The
//              last row of a sprite without a next one may fit no coding: it is read in the coding of the row
//              before, each count copying what fits in the row from its position, whatever the bound (bytes past
//              the end of the data read as 0).
//   at P:      u32 N colours, u32 M, M bytes, N colours of blue, green, red. More than four pictures and N a
//              multiple of their count: each picture has N / count colours of its own; else all share them.
//
// Refused (ERR_NOT_SUPPORTED): 12 bytes or less; another magic; S of 0 or a slot table reaching the end; P not
// leaving 8 bytes; a sprite offset inside the slot table or at P or past it; a sprite header or row table
// reaching its next sprite; a width or height above 0x7FFF, |x| or |y| of 0x7FFF or more, or a sum of them above
// 0x7FFF; a row before the end of its row table or at its bound; a row read in no coding (but the last row of a
// sprite without a next one, which is read as the row before); no picture; a palette block beyond the file.
// ERR_NO_MEMORY, ERR_CANCELLED; ERR_OPEN when the unpacked data cannot be had.
#include <algorithm>
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "progress.h"
#include "ylz.h"

namespace {

constexpr uint32_t CHD_MAGIC = 0x00444843;
constexpr uint32_t TABLE_START = 12;
constexpr uint32_t SPRITE_HEAD = 16;
constexpr uint32_t MAX_SIDE = 0x7FFF;

enum chd_sprite_state { SPRITE_BAD = 0, SPRITE_EMPTY = 1, SPRITE_GOOD = 2 };

struct chd_header {
    uint32_t slot_count = 0;
    uint32_t count = 0;          // pictures
    uint32_t* offsets = nullptr; // as stored: the bounds of the sprites before them
    BYTE* used = nullptr;        // per slot: a picture
    uint64_t row_total = 0;
    uint32_t palette = 0;        // P
    uint32_t colours = 0;        // N
    uint32_t skipped = 0;        // M

    chd_header() = default;
    chd_header(const chd_header&) = delete;
    chd_header& operator=(const chd_header&) = delete;
    ~chd_header() {
        heap_free(offsets);
        heap_free(used);
    }
};

// The row codings; coding 3 takes k as well.
enum chd_coding : uint32_t { CODING_NONE = 0, CODING_BYTES = 1, CODING_WORDS = 2, CODING_MIXED = 3, CODING_ESCAPED = 4 };

// Reads the fields of a row in one coding, never past bound.
struct field_reader {
    bytestream& s;
    uint64_t at;
    uint64_t bound;
    bool past = false;

    uint32_t take(uint32_t bytes) {
        if (past || bound - at < bytes) {
            past = true;
            return 0;
        }
        at += bytes;
        return bytes == 1 ? s.read_byte() : s.read_u16le();
    }
    uint32_t skip_field(uint32_t coding, uint32_t k, uint32_t group) {
        if (coding == CODING_ESCAPED) {
            const uint32_t v = take(1);
            return v == 255 ? take(2) : v;
        }
        return take(wide(coding, k, group) ? 2 : 1);
    }
    uint32_t count_field(uint32_t coding, uint32_t k, uint32_t group) {
        if (coding == CODING_ESCAPED) {
            const uint32_t v = take(1);
            return v == 0 ? take(2) : v;
        }
        return take(wide(coding, k, group) ? 2 : 1);
    }
    static bool wide(uint32_t coding, uint32_t k, uint32_t group) {
        return coding == CODING_WORDS || (coding == CODING_MIXED && group >= k);
    }
};

// Walks one row in a coding from row_offset: whether it ends exactly at the width and at bound (the last row of
// a sprite: its end rounded up to 4).
bool walk_row(bytestream& s, uint64_t row_offset, uint32_t width, uint64_t bound, bool last, uint32_t coding,
              uint32_t k) {
    s.seek(row_offset, SEEK_FROM_START);
    field_reader f{s, row_offset, bound};
    uint64_t x = 0;
    for (uint32_t group = 0; !f.past; group++) {
        x += f.skip_field(coding, k, group);
        if (f.past || x >= width) break;
        const uint32_t c = f.count_field(coding, k, group);
        if (f.past || c == 0) break;
        if (bound - f.at < c) {
            f.past = true;
            break;
        }
        s.seek(c, SEEK_FROM_CURRENT);
        f.at += c;
        x += c;
        if (x >= width) break;
    }
    const uint64_t end = last ? (f.at + 3) & ~uint64_t{3} : f.at;
    return !f.past && x == width && end == bound;
}

// Reads one row in a coding from row_offset into row. A row that walk_row found well formed reads the same; a
// last row that fits no coding is read in the coding of the row before, and then a count may carry it past the
// width or its bound: it copies the bytes that fit in the row (bytes past the end of the data read as 0).
void read_row(bytestream& s, uint64_t row_offset, uint32_t width, uint32_t coding, uint32_t k, BYTE* row) {
    s.seek(row_offset, SEEK_FROM_START);
    field_reader f{s, row_offset, UINT64_MAX};
    uint64_t x = 0;
    for (uint32_t group = 0;; group++) {
        x += f.skip_field(coding, k, group);
        if (x >= width) break;
        const uint32_t c = f.count_field(coding, k, group);
        if (c == 0) break;
        // x < width holds.
        const uint32_t fits = c < width - x ? c : (uint32_t)(width - x);
        s.read(row + x, fits);
        x += fits;
        if (fits < c) break;
    }
}

uint32_t detect_chd_row(bytestream& s, uint64_t row_offset, uint32_t width, uint64_t bound, bool last,
                        uint32_t* k) {
    static const uint32_t order[3] = {CODING_ESCAPED, CODING_WORDS, CODING_BYTES};
    *k = 0;
    for (uint32_t coding : order)
        if (walk_row(s, row_offset, width, bound, last, coding, 0)) return coding;
    for (uint32_t j = 1; j <= 4; j++) {
        if (walk_row(s, row_offset, width, bound, last, CODING_MIXED, j)) {
            *k = j;
            return CODING_MIXED;
        }
    }
    return CODING_NONE;
}

struct sprite_head {
    uint32_t width, height, left, top;
};

// Reads w, h, x, y; false when they break the ranges of the format (an empty sprite passes, with w or h 0).
bool read_sprite_head(bytestream& s, sprite_head* p) {
    const uint32_t w = s.read_u32le(), h = s.read_u32le();
    // In 64 bits: the most negative i32 has no 32-bit absolute value.
    const int64_t x = (int32_t)s.read_u32le(), y = (int32_t)s.read_u32le();
    const uint64_t ax = (uint64_t)(x < 0 ? -x : x), ay = (uint64_t)(y < 0 ? -y : y);
    *p = sprite_head{w, h, (uint32_t)ax, (uint32_t)ay};
    if (w == 0 || h == 0) return true;
    return w <= MAX_SIDE && h <= MAX_SIDE && ax < MAX_SIDE && ay < MAX_SIDE && w + ax <= MAX_SIDE &&
           h + ay <= MAX_SIDE;
}

// The bound of a sprite's last row: the next sprite, else the row + 2 x width or P, whichever is smaller.
uint64_t last_row_bound(uint64_t row, uint32_t width, uint64_t next, uint64_t palette) {
    if (next) return next;
    const uint64_t own = row + 2 * (uint64_t)width;
    return own < palette ? own : palette;
}

// The rows of a sprite: each row's offset and bound.
struct row_table {
    uint32_t* rows = nullptr;
    ~row_table() { heap_free(rows); }
    bool read(bytestream& s, uint32_t height) {
        rows = (uint32_t*)heap_alloc_array(height, sizeof(uint32_t));
        if (!rows) return false;
        for (uint32_t j = 0; j < height; j++) rows[j] = s.read_u32le();
        return true;
    }
};

// The verdict on the sprite at o whose rows end before next (0: none); a good sprite's height in *height.
chd_sprite_state check_chd_sprite(bytestream& s, const chd_header& h, uint64_t o, uint64_t next, uint32_t* height) {
    s.seek(o, SEEK_FROM_START);
    if (next && o + SPRITE_HEAD > next) return SPRITE_BAD;
    sprite_head p;
    if (!read_sprite_head(s, &p)) return SPRITE_BAD;
    if (p.width == 0 || p.height == 0) return SPRITE_EMPTY;
    const uint64_t first = o + SPRITE_HEAD + 4 * (uint64_t)p.height;
    if (next && first >= next) return SPRITE_BAD;
    row_table t;
    if (!t.read(s, p.height)) return SPRITE_BAD;
    for (uint32_t j = 0; j < p.height; j++) {
        const bool last = j + 1 == p.height;
        const uint64_t r = t.rows[j];
        const uint64_t bound = last ? last_row_bound(r, p.width, next, h.palette) : t.rows[j + 1];
        if (r < first || r >= bound) return SPRITE_BAD;
        uint32_t k;
        if (detect_chd_row(s, r, p.width, bound, last, &k) == CODING_NONE && !(last && next == 0))
            return SPRITE_BAD;
    }
    *height = p.height;
    return SPRITE_GOOD;
}

// The next slot's sprite bounds this one when it lies after it.
uint64_t next_of(const chd_header& h, uint32_t i) {
    return i + 1 < h.slot_count && h.offsets[i + 1] > h.offsets[i] ? h.offsets[i + 1] : 0;
}

// A sprite's verdict depends only on its offset and the next sprite's: slots that share both share it.
struct slot_key {
    uint32_t offset;
    uint64_t next;
    bool operator==(const slot_key&) const = default;
    bool operator<(const slot_key& o) const { return offset != o.offset ? offset < o.offset : next < o.next; }
};

// The slots in the order of their keys, so that slots sharing a sprite come together.
struct slot_order {
    uint32_t* slots = nullptr;
    ~slot_order() { heap_free(slots); }
    bool sort(const chd_header& h) {
        slots = (uint32_t*)heap_alloc_array(h.slot_count, sizeof(uint32_t));
        if (!slots) return false;
        for (uint32_t i = 0; i < h.slot_count; i++) slots[i] = i;
        std::sort(slots, slots + h.slot_count, [&h](uint32_t a, uint32_t b) {
            return slot_key{h.offsets[a], next_of(h, a)} < slot_key{h.offsets[b], next_of(h, b)};
        });
        return true;
    }
};

// The progress reporter counts in int; a total beyond it is reported as its largest value.
int progress_value(uint64_t v) { return v > INT32_MAX ? INT32_MAX : (int)v; }

struct chd_format {
    using stream_type = ylz_bytestream;
    using header_type = chd_header;

    static bool check_multi(bytestream& s, chd_header& h) {
        const uint32_t size = s.size();
        if (size <= TABLE_START || s.read_u32le() != CHD_MAGIC) return false;
        const uint32_t slots = s.read_u32le();
        const uint32_t palette = s.read_u32le();
        // In 64 bits: 4S wraps in 32 and would leave a table of no bytes.
        const uint64_t table_end = TABLE_START + 4 * (uint64_t)slots;
        if (slots == 0 || table_end >= size || palette >= size || size - palette <= 8) return false;
        h.offsets = (uint32_t*)heap_alloc_array(slots, sizeof(uint32_t));
        h.used = heap_alloc(slots);
        if (!h.offsets || !h.used) return false;
        for (uint32_t i = 0; i < slots; i++) h.offsets[i] = s.read_u32le();
        h.slot_count = slots;
        h.palette = palette;

        // Each distinct sprite is checked once: thousands of slots naming one tall sprite would otherwise cost
        // slots x rows.
        slot_order order;
        if (!order.sort(h)) return false;
        slot_key checked{0, 0};  // no sprite lies at offset 0
        chd_sprite_state state = SPRITE_BAD;
        uint32_t height = 0;
        for (uint32_t n = 0; n < slots; n++) {
            const uint32_t i = order.slots[n];
            const uint32_t o = h.offsets[i];
            if (o == 0) continue;
            if (o < table_end || o >= palette) return false;
            const slot_key key{o, next_of(h, i)};
            if (!(key == checked)) {
                state = check_chd_sprite(s, h, o, key.next, &height);
                checked = key;
            }
            if (state == SPRITE_BAD) return false;
            if (state == SPRITE_GOOD) {
                h.used[i] = 1;
                h.count++;
                h.row_total += height;
            }
        }
        if (h.count == 0) return false;
        s.seek(palette, SEEK_FROM_START);
        h.colours = s.read_u32le();
        h.skipped = s.read_u32le();
        // palette < size holds.
        return (uint64_t)h.skipped + 3 * (uint64_t)h.colours + 8 <= size - palette;
    }

    static ERRCODE decode_multi(bytestream& s, chd_header& h, _callbackinfo* cb, _pixelinfo** infos, BYTE** bits) {
        progress_reporter reporter(progress_value(h.row_total), 16, cb);
        uint64_t rows_done = 0;
        uint32_t index = 0;
        const bool own_colours = h.count > 4 && h.colours % h.count == 0;
        const uint32_t per_picture = own_colours ? h.colours / h.count : h.colours;
        const uint32_t read_colours = per_picture < 256 ? per_picture : 256;

        for (uint32_t i = 0; i < h.slot_count; i++) {
            if (reporter.update(progress_value(rows_done), false)) return ERR_CANCELLED;
            if (!h.used[i]) continue;
            const uint64_t o = h.offsets[i];
            s.seek(o, SEEK_FROM_START);
            sprite_head p;
            // The file changed since the check.
            if (!read_sprite_head(s, &p) || p.width == 0 || p.height == 0) return ERR_CORRUPT;
            row_table t;
            if (!t.read(s, p.height)) return ERR_NO_MEMORY;

            auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
            if (!info) return ERR_NO_MEMORY;
            infos[index] = info;
            info->transparent[3] = 0xFF;
            info->left = (int32_t)p.left;
            info->top = (int32_t)p.top;
            fill_picture_header(info, (LONG)p.width, (LONG)p.height, 8, 0);
            s.seek((uint64_t)h.palette + 8 + h.skipped + 3 * (own_colours ? (uint64_t)index * per_picture : 0),
                   SEEK_FROM_START);
            for (uint32_t c = 0; c < read_colours; c++) {
                BYTE bgr[3] = {};
                s.read(bgr, 3);
                info->palette[c] = RGBQUAD{bgr[0], bgr[1], bgr[2], 0};
            }
            uint32_t stride;
            if (alloc_pixel_block(p.width, p.height, 8, &bits[index], &stride) != ERR_OK) return ERR_NO_MEMORY;
            BYTE* block = bits[index++];

            const uint64_t next = next_of(h, i);
            uint32_t coding = CODING_NONE, k = 0;
            for (uint32_t j = 0; j < p.height; j++) {
                if (reporter.update(progress_value(rows_done + j), false)) return ERR_CANCELLED;
                const bool last = j + 1 == p.height;
                const uint64_t r = t.rows[j];
                const uint64_t bound = last ? last_row_bound(r, p.width, next, h.palette) : t.rows[j + 1];
                if (r >= bound) continue;  // only when the file changed since the check
                uint32_t row_k;
                const uint32_t found = detect_chd_row(s, r, p.width, bound, last, &row_k);
                if (found != CODING_NONE) {
                    coding = found;
                    k = row_k;
                }
                // A row in no coding is read as the row before; the first such row stays transparent.
                if (coding != CODING_NONE)
                    read_row(s, r, p.width, coding, k, bottom_up_row(block, stride, p.height, j));
            }
            rows_done += p.height;
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_MULTI_EXPORTS(chd_format)
