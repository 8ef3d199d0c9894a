// ANM animations: 8-bit frames sharing one palette, each stored as columns four pixels wide. Every frame is one
// picture.
//
//   0      768   palette, 256 x blue, green, red
//   768    4     frame count N, not 0
//   772    4N    frame offsets from 772: the first at least 4N, each more than 8 past the one before and more
//                than 8 bytes before the end; a frame runs to the next one (the last to the end)
//   frame: u16 x, y, w, h, then the columns of the picture width w & ~3, left to right. A column is u32 values
//          from the top row down, one a row, each four pixels left to right. A value equal to the one before it
//          gives no row: a repeat byte r follows (0: r = 256 + the next byte) and the value before fills r more
//          rows; the value after a repeat starts afresh.
//
// Refused (ERR_NOT_SUPPORTED): 784 bytes or less; N of 0 or a table reaching the end; offsets outside the rules
// above; a frame of 8 bytes or less; a picture width (w & ~3) or height of 0, either above 0x7FFF, x or y of
// 0x7FFF or more, x + width or y + height above 0x7FFF; a column that does not end at the height exactly or
// needs bytes past the frame; a byte of the frame left after its last column. ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "progress.h"

namespace {

constexpr uint32_t TABLE_START = 772;
constexpr uint32_t FRAME_HEAD = 8;
constexpr uint32_t MAX_SIDE = 0x7FFF;

struct anm_header {
    uint32_t count = 0;          // frames
    uint32_t* offsets = nullptr; // absolute
    uint64_t column_total = 0;   // the frames' picture widths together
    uint32_t end = 0;            // the input size: where the last frame ends
    RGBQUAD palette[256] = {};

    anm_header() = default;
    anm_header(const anm_header&) = delete;
    anm_header& operator=(const anm_header&) = delete;
    ~anm_header() { heap_free(offsets); }
};

struct frame_head {
    uint32_t x, y, width, height;
};

bool read_frame_head(bytestream& s, frame_head* f) {
    const uint32_t x = s.read_u16le(), y = s.read_u16le(), w = s.read_u16le() & ~3u, h = s.read_u16le();
    *f = frame_head{x, y, w, h};
    return w != 0 && w <= MAX_SIDE && h != 0 && h <= MAX_SIDE && x < MAX_SIDE && y < MAX_SIDE &&
           x + w <= MAX_SIDE && y + h <= MAX_SIDE;
}

// Walks one column of height rows with `left` bytes of the frame; with rows set (the column's top pixel in the
// bottom-up block, stride apart going down), writes its values. Answers whether the column ends at the height
// exactly within the bytes; *left is what remains.
bool walk_column(bytestream& s, uint32_t height, uint64_t* left, BYTE* top, uint32_t stride) {
    uint32_t rows = 0;
    uint32_t value = 0;
    bool afresh = true;  // the next value counts as a row whatever it is
    auto put = [&](uint32_t n) {
        if (top)
            for (uint32_t i = 0; i < n; i++) memcpy(top - (uint64_t)(rows + i) * stride, &value, 4);
        rows += n;
    };
    while (rows < height) {
        if (*left < 4) return false;
        *left -= 4;
        const uint32_t v = s.read_u32le();
        if (afresh || v != value) {
            value = v;
            afresh = false;
            put(1);
            continue;
        }
        if (*left < 1) return false;
        *left -= 1;
        uint32_t r = s.read_byte();
        if (r == 0) {
            if (*left < 1) return false;
            *left -= 1;
            r = 256 + s.read_byte();
        }
        // rows < height holds; a repeat past the height breaks the column.
        if (r > height - rows) return false;
        put(r);
        afresh = true;
    }
    return true;
}

bool check_anm_frame(bytestream& s, anm_header& h, uint32_t offset, uint32_t length) {
    if (length <= FRAME_HEAD) return false;
    s.seek(offset, SEEK_FROM_START);
    frame_head f;
    if (!read_frame_head(s, &f)) return false;
    uint64_t left = length - FRAME_HEAD;
    for (uint32_t c = 0; c < f.width / 4; c++)
        if (!walk_column(s, f.height, &left, nullptr, 0)) return false;
    if (left != 0 || s.error() != 0) return false;
    h.column_total += f.width;
    return true;
}

// The progress reporter counts in int; a total beyond it is reported as its largest value.
int progress_value(uint64_t v) { return v > INT32_MAX ? INT32_MAX : (int)v; }

struct anm_format {
    using header_type = anm_header;

    static bool check_multi(bytestream& s, anm_header& h) {
        const uint32_t size = s.size();
        if (size <= TABLE_START + 12) return false;
        BYTE bgr[768];
        s.read(bgr, sizeof bgr);
        for (uint32_t i = 0; i < 256; i++) h.palette[i] = RGBQUAD{bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2], 0};
        const uint32_t n = s.read_u32le();
        // In 64 bits: 4N wraps in 32 and would leave a table of no bytes.
        if (n == 0 || 4 * (uint64_t)n + TABLE_START >= size) return false;
        const uint64_t data = size - TABLE_START;
        h.offsets = (uint32_t*)heap_alloc_array(n, sizeof(uint32_t));
        if (!h.offsets) return false;
        uint64_t previous = 0;
        for (uint32_t i = 0; i < n; i++) {
            const uint64_t o = s.read_u32le();
            if (o < 4 * (uint64_t)n || o + FRAME_HEAD >= data || (i > 0 && o <= previous + FRAME_HEAD)) return false;
            previous = o;
            // o < data, so the absolute offset fits.
            h.offsets[i] = (uint32_t)(o + TABLE_START);
        }
        h.count = n;
        h.end = size;
        for (uint32_t i = 0; i < n; i++) {
            const uint32_t end = i + 1 < n ? h.offsets[i + 1] : size;
            if (!check_anm_frame(s, h, h.offsets[i], end - h.offsets[i])) return false;
        }
        return true;
    }

    static ERRCODE decode_multi(bytestream& s, anm_header& h, _callbackinfo* cb, _pixelinfo** infos, BYTE** bits) {
        progress_reporter reporter(progress_value(h.column_total), 16, cb);
        uint64_t done = 0;
        for (uint32_t i = 0; i < h.count; i++) {
            if (reporter.update(progress_value(done), false)) return ERR_CANCELLED;
            s.seek(h.offsets[i], SEEK_FROM_START);
            frame_head f;
            if (!read_frame_head(s, &f)) return ERR_CORRUPT;  // the file changed since the check
            auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
            if (!info) return ERR_NO_MEMORY;
            infos[i] = info;
            info->transparent[3] = 0xFF;
            info->left = (int32_t)f.x;
            info->top = (int32_t)f.y;
            fill_picture_header(info, (LONG)f.width, (LONG)f.height, 8, 0);
            memcpy(info->palette, h.palette, sizeof h.palette);
            // The width is a multiple of 4: it is the stride too.
            if (alloc_pixel_block(f.width, f.height, 8, &bits[i]) != ERR_OK) return ERR_NO_MEMORY;
            const uint32_t end = i + 1 < h.count ? h.offsets[i + 1] : h.end;
            uint64_t left = end - h.offsets[i] - FRAME_HEAD;
            BYTE* top_row = bottom_up_row(bits[i], f.width, f.height, 0);
            for (uint32_t k = 0; k < f.width; k += 4) {
                if (reporter.update(progress_value(done + k), false)) return ERR_CANCELLED;
                // Bounded by the frame and the block whatever the file holds now.
                if (!walk_column(s, f.height, &left, top_row + k, f.width)) break;
            }
            done += f.width;
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_MULTI_EXPORTS(anm_format)
