// C24 and C25 sprite tables: a table of slots, each naming a positioned 24-bit picture.
//
//   0       4   "C24\0" or "C25\0"
//   4       4   u32 slot count N, not 0
//   8       4N  u32 picture offsets, 0 = empty slot
//   picture:    u32 width W (1..0x7FFF), u32 height H (1..0x7FFF), i32 x, i32 y (|x| is left, |y| is top,
//               |x| + W and |y| + H at most 0x7FFF), H u32 absolute row offsets, top row first
//   C24 row:    pairs until W pixels are covered: skip s, then (only when the row is not complete after the
//               skip) count c, bytes when W < 256 else u16; then c pixels of blue, green, red
//   C25 row:    W pixels of blue, green, red
//
// A picture ends where the next slot's picture starts (C24: or at the end of the file when the next slot is
// empty; C25 does not allow a used slot before an empty one). The check walks every row of every picture
// against those ends, so the decoder reads only what was checked.
//
// Failures: any table, picture or row outside these rules is ERR_NOT_SUPPORTED (the check answers no); a pixel
// block beyond the largest block, or pictures that together pass 2 GiB - 1 bytes, ERR_NO_MEMORY; a cancel is
// ERR_CANCELLED; a picture header that no longer passes when the decoder reads it again (the file changed under
// us) is ERR_CORRUPT.
#include "c2x.h"

#include <cstring>

#include "progress.h"
#include "pixelinfo.h"

namespace {

constexpr uint32_t MAX_SIDE = 0x7FFF;
constexpr uint32_t TABLE_START = 8;
constexpr uint32_t PICTURE_HEAD = 16;

struct picture_head {
    uint32_t width, height;
    uint32_t left, top;
};

// Reads W, H, x, y at the stream's position; false when they are outside the format's ranges.
bool read_picture_head(bytestream& s, picture_head* p) {
    uint32_t w = s.read_u32le();
    uint32_t h = s.read_u32le();
    // In 64 bits, since the most negative int32 has no positive counterpart.
    int64_t x = (int32_t)s.read_u32le();
    int64_t y = (int32_t)s.read_u32le();
    uint64_t ax = (uint64_t)(x < 0 ? -x : x);
    uint64_t ay = (uint64_t)(y < 0 ? -y : y);
    if (w < 1 || w > MAX_SIDE || h < 1 || h > MAX_SIDE) return false;
    if (ax >= MAX_SIDE || ax + w > MAX_SIDE || ay >= MAX_SIDE || ay + h > MAX_SIDE) return false;
    *p = picture_head{w, h, (uint32_t)ax, (uint32_t)ay};
    return true;
}

// C24 counts are bytes in pictures narrower than 256 pixels, else 16-bit words.
uint32_t read_count(bytestream& s, bool words) { return words ? s.read_u16le() : s.read_byte(); }

// Walks one C24 row at row_offset: every pair within the row, its pixel bytes ending at or before end, and
// exactly width pixels covered.
bool check_c24_row(bytestream& s, uint64_t row_offset, uint64_t end, uint32_t width) {
    bool words = width >= 256;
    uint64_t pos = row_offset;
    uint32_t x = 0;
    s.seek(row_offset, SEEK_FROM_START);
    while (x < width) {
        uint32_t skip = read_count(s, words);
        pos += words ? 2 : 1;
        uint32_t count = 0;
        if (skip < width && x + skip < width) {
            count = read_count(s, words);
            pos += words ? 2 : 1;
        }
        if (skip > width || count > width || skip + count > width) return false;
        if (skip == 0 && count == 0) return false;
        pos += 3 * (uint64_t)count;
        if (pos > end) return false;
        s.seek(3 * count, SEEK_FROM_CURRENT);
        // x, skip and count are each at most width (< 2^15): no overflow.
        x += skip + count;
    }
    return x == width;
}

// Checks the picture at o that ends at end (o < end <= window) and adds its height to *height_total.
bool check_picture(bytestream& s, uint64_t o, uint64_t end, c2x_kind kind, uint64_t* height_total) {
    if (o + PICTURE_HEAD >= end) return false;
    s.seek(o, SEEK_FROM_START);
    picture_head p;
    if (!read_picture_head(s, &p)) return false;
    uint64_t rows_start = o + PICTURE_HEAD + 4 * (uint64_t)p.height;
    if (rows_start >= end) return false;

    auto* rows = (uint32_t*)heap_alloc_array(p.height, sizeof(uint32_t));
    if (!rows) return false;
    for (uint32_t j = 0; j < p.height; j++) rows[j] = s.read_u32le();

    bool ok = true;
    for (uint32_t j = 0; j < p.height && ok; j++) {
        uint64_t r = rows[j];
        if (r < rows_start) {
            ok = false;
        } else if (kind == c2x_kind::c24) {
            ok = r + 4 < end && check_c24_row(s, r, end, p.width);
        } else {
            uint64_t next = j + 1 < p.height ? rows[j + 1] : end;
            ok = r + 3 * ((uint64_t)p.width + 1) <= next;
        }
    }
    heap_free(rows);
    if (ok) *height_total += p.height;
    return ok;
}

bool reject(c2x_header& h) {
    heap_free(h.offsets);
    h.offsets = nullptr;
    return false;
}

// The progress reporter counts in int; a total beyond it is reported as its largest value.
int progress_value(uint64_t v) { return v > INT32_MAX ? INT32_MAX : (int)v; }

// Reads one C24 row into row (width pixels of 3 bytes). Bounded by the row whatever the data says now.
void decode_c24_row(bytestream& s, BYTE* row, uint32_t width) {
    bool words = width >= 256;
    uint32_t x = 0;
    while (x < width) {
        uint32_t skip = read_count(s, words);
        uint32_t count = 0;
        if (skip < width && x + skip < width) count = read_count(s, words);
        if (skip == 0 && count == 0) break;
        if (skip > width - x) break;
        x += skip;
        if (count > width - x) break;
        s.read(row + 3 * (size_t)x, 3 * count);
        x += count;
    }
}

}  // namespace

bool c2x_check_multi(bytestream& s, c2x_header& h, c2x_kind kind) {
    uint64_t window = s.size();
    if (window <= TABLE_START) return false;
    char magic[4];
    if (s.read(magic, 4) != 4 || memcmp(magic, kind == c2x_kind::c24 ? "C24" : "C25", 4) != 0) return false;
    uint32_t n = s.read_u32le();
    // 64 bits: 4N does not wrap.
    uint64_t table_end = TABLE_START + 4 * (uint64_t)n;
    if (n == 0 || table_end >= window) return false;
    h.offsets = (uint32_t*)heap_alloc_array(n, sizeof(uint32_t));
    if (!h.offsets) return false;
    for (uint32_t i = 0; i < n; i++) h.offsets[i] = s.read_u32le();
    h.slot_count = n;

    for (uint32_t i = 0; i < n; i++) {
        uint64_t o = h.offsets[i];
        if (o == 0) continue;
        if (o < table_end || o >= window) return reject(h);
        uint64_t end = window;
        if (i + 1 < n) {
            uint64_t next = h.offsets[i + 1];
            if (next == 0) {
                if (kind == c2x_kind::c25) return reject(h);
            } else {
                // A next offset at or past the window fails at its own slot; refusing it here keeps every
                // read of this picture inside the window.
                if (next <= o || next >= window) return reject(h);
                end = next;
            }
        }
        if (!check_picture(s, o, end, kind, &h.height_total)) return reject(h);
        h.count++;
    }
    if (h.count == 0) return reject(h);
    return true;
}

ERRCODE c2x_decode_multi(bytestream& s, c2x_header& h, c2x_kind kind, _callbackinfo* cb, _pixelinfo** infos,
                         BYTE** bits) {
    progress_reporter reporter(progress_value(h.height_total), 16, cb);
    uint64_t rows_done = 0;
    uint32_t k = 0;
    ERRCODE r = ERR_OK;

    for (uint32_t i = 0; i < h.slot_count && r == ERR_OK; i++) {
        if (reporter.update(progress_value(rows_done), false)) {
            r = ERR_CANCELLED;
            break;
        }
        if (h.offsets[i] == 0) continue;

        s.seek(h.offsets[i], SEEK_FROM_START);
        picture_head p;
        if (!read_picture_head(s, &p)) {
            r = ERR_CORRUPT;  // only when the data changed since the check
            break;
        }
        auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
        if (!info) {
            r = ERR_NO_MEMORY;
            break;
        }
        infos[k] = info;
        info->transparent[3] = 0xFF;
        info->left = (int32_t)p.left;
        info->top = (int32_t)p.top;
        fill_picture_header(info, p.width, p.height, 24, 0);

        BYTE* block;
        uint32_t stride;
        const uint32_t row = 3 * p.width;  // the head's sides are at most 0x7FFF
        if (alloc_pixel_block(p.width, p.height, 24, &block, &stride) != ERR_OK) {
            r = ERR_NO_MEMORY;
            break;
        }
        bits[k++] = block;
        auto* row_offsets = (uint32_t*)heap_alloc_array(p.height, sizeof(uint32_t));
        if (!row_offsets) {
            r = ERR_NO_MEMORY;
            break;
        }
        for (uint32_t j = 0; j < p.height; j++) row_offsets[j] = s.read_u32le();

        for (uint32_t j = 0; j < p.height; j++) {
            if (reporter.update(progress_value(rows_done + j), false)) {
                r = ERR_CANCELLED;
                break;
            }
            BYTE* out = bottom_up_row(block, stride, p.height, j);
            s.seek(row_offsets[j], SEEK_FROM_START);
            if (kind == c2x_kind::c24)
                decode_c24_row(s, out, p.width);
            else
                s.read(out, row);
        }
        heap_free(row_offsets);
        if (r != ERR_OK) break;
        rows_done += p.height;
    }
    return r;
}
