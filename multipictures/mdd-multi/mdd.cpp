// MDD animations: 8-bit frames of one size sharing a 236-colour palette, each coded row by row with literal runs
// and copies from the same row or from up to seven rows above. Every frame is one picture.
//
//   0       4     frame count N, not 0
//   4       2+2   width W and height H, 1..0x7FFF
//   8       4N    frame offsets from D = 716 + 4N: growing, each below the data length (size - D)
//   8+4N    708   236 colours of red, green, blue: palette entries 10..245 (the others black)
//   D       ..    the frames, each to the next one's offset (the last to the end of the file)
//   codes, per row from the top, with p the position in the row (0..W):
//     0x00-0x7F        c = the code: c literal pixels
//     0x80-0x8F L      L + 2 pixels from the same row at p + dx, dx = -1, -2, -4, -6, -8, -12, -16, -20 (code & 7)
//     0x90-0xFF L      L + 2 pixels from the row (code >> 4) & 7 above at p + dx, dx = -20, -16, -12, -8, -6, -4,
//                      -2, -1, 0, 1, 2, 4, 6, 8, 12, 16 (code & 15)
//   Copies run pixel by pixel from the left, so a same-row copy may repeat what it has just written.
//
// Refused (ERR_NOT_SUPPORTED): 8 bytes or less; N, W or H of 0, W or H above 0x7FFF; D at or past the end; offsets
// that do not grow or reach the data length; a code or operand past its frame; a literal past the row's end; a
// copy whose source starts outside the row, lies in a row above the frame or ends past the row, or whose
// destination ends past the row; a byte of the frame left after its last row. ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "progress.h"

namespace {

constexpr uint32_t HEADER = 8;
constexpr uint32_t PALETTE_BYTES = 708;
constexpr uint32_t FIRST_COLOUR = 10;
constexpr uint32_t MAX_SIDE = 0x7FFF;

const int SAME_ROW_DX[8] = {-1, -2, -4, -6, -8, -12, -16, -20};
const int ROW_ABOVE_DX[16] = {-20, -16, -12, -8, -6, -4, -2, -1, 0, 1, 2, 4, 6, 8, 12, 16};

struct mdd_header {
    uint32_t count = 0;  // frames
    uint32_t width = 0, height = 0;
    uint64_t row_total = 0;
    uint32_t* offsets = nullptr;  // absolute, N + 1 entries: the last is the input size
    BYTE palette[PALETTE_BYTES] = {};

    mdd_header() = default;
    mdd_header(const mdd_header&) = delete;
    mdd_header& operator=(const mdd_header&) = delete;
    ~mdd_header() { heap_free(offsets); }
};

// Walks frame k's codes; with block set, writes them (bottom-up rows, stride apart), progress in rows from
// rows_done. Answers whether every code keeps the rules of the format and the frame's bytes are used up exactly.
// A cancel sets *cancelled.
bool walk_frame(bytestream& s, const mdd_header& h, uint32_t k, BYTE* block, uint32_t stride,
                progress_reporter* reporter, uint64_t rows_done, bool* cancelled) {
    s.seek(h.offsets[k], SEEK_FROM_START);
    // The offsets grow: no wrap.
    uint64_t left = h.offsets[k + 1] - h.offsets[k];
    const int64_t w = h.width;
    for (uint32_t j = 0; j < h.height; j++) {
        if (reporter && reporter->update((int)((rows_done + j) > INT32_MAX ? INT32_MAX : rows_done + j), false)) {
            *cancelled = true;
            return false;
        }
        BYTE* row = block ? bottom_up_row(block, stride, h.height, j) : nullptr;
        int64_t p = 0;
        while (p < w) {
            if (left == 0) return false;
            const uint32_t code = s.read_byte();
            left--;
            if (code < 0x80) {
                if (left < code || p + code > w) return false;
                left -= code;
                if (row)
                    s.read(row + p, code);
                else
                    s.seek(code, SEEK_FROM_CURRENT);
                p += code;
                continue;
            }
            if (left == 0) return false;
            left--;
            const int64_t length = (int64_t)s.read_byte() + 2;
            int64_t dx;
            uint32_t dy = 0;
            if (code < 0x90) {
                dx = SAME_ROW_DX[code & 7];
            } else {
                dy = code >> 4 & 7;
                dx = ROW_ABOVE_DX[code & 15];
            }
            const int64_t src = p + dx;
            if (dy > j || src < 0 || src >= w || src + length > w || p + length > w) return false;
            if (row) {
                // dy rows above in the picture is dy DIB rows higher.
                const BYTE* from = row + (uint64_t)dy * stride;
                for (int64_t i = 0; i < length; i++) row[p + i] = from[src + i];
            }
            p += length;
        }
    }
    return left == 0;
}

struct mdd_format {
    using header_type = mdd_header;

    static bool check_multi(bytestream& s, mdd_header& h) {
        const uint32_t size = s.size();
        if (size <= HEADER) return false;
        const uint32_t n = s.read_u32le();
        const uint32_t w = s.read_u16le(), ht = s.read_u16le();
        // In 64 bits: 4N wraps in 32 and would leave a table too small for the offsets read into it.
        const uint64_t data_start = 716 + 4 * (uint64_t)n;
        if (n == 0 || w < 1 || w > MAX_SIDE || ht < 1 || ht > MAX_SIDE || data_start >= size) return false;
        const uint64_t data = size - data_start;
        h.offsets = (uint32_t*)heap_alloc_array((uint64_t)n + 1, sizeof(uint32_t));
        if (!h.offsets) return false;
        for (uint32_t i = 0; i < n; i++) {
            const uint64_t o = s.read_u32le();
            if (o >= data || (i > 0 && o + data_start <= h.offsets[i - 1])) return false;
            h.offsets[i] = (uint32_t)(o + data_start);  // below size
        }
        h.offsets[n] = size;
        s.read(h.palette, PALETTE_BYTES);
        h.count = n;
        h.width = w;
        h.height = ht;
        for (uint32_t k = 0; k < n; k++) {
            bool cancelled = false;
            if (!walk_frame(s, h, k, nullptr, 0, nullptr, 0, &cancelled)) return false;
        }
        h.row_total = (uint64_t)ht * n;
        return true;
    }

    static ERRCODE decode_multi(bytestream& s, mdd_header& h, _callbackinfo* cb, _pixelinfo** infos, BYTE** bits) {
        progress_reporter reporter(h.row_total > INT32_MAX ? INT32_MAX : (int)h.row_total, 16, cb);
        uint64_t done = 0;
        for (uint32_t k = 0; k < h.count; k++) {
            if (reporter.update(done > INT32_MAX ? INT32_MAX : (int)done, false)) return ERR_CANCELLED;
            auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
            if (!info) return ERR_NO_MEMORY;
            infos[k] = info;
            info->transparent[3] = 0xFF;
            fill_picture_header(info, (LONG)h.width, (LONG)h.height, 8, 0);
            for (uint32_t i = 0; i < PALETTE_BYTES / 3; i++) {
                const BYTE* rgb = h.palette + 3 * i;
                info->palette[FIRST_COLOUR + i] = RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
            }
            uint32_t stride;
            if (alloc_pixel_block(h.width, h.height, 8, &bits[k], &stride) != ERR_OK) return ERR_NO_MEMORY;
            // The check proved the codes; the walk keeps to the block's rows whatever the file holds now.
            bool cancelled = false;
            walk_frame(s, h, k, bits[k], stride, &reporter, done, &cancelled);
            if (cancelled) return ERR_CANCELLED;
            done += h.height;
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_MULTI_EXPORTS(mdd_format)
