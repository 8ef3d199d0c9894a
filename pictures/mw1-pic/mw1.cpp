// MW1 and MW2 pictures: 256 colours, at most 640 x 400. Numbers are little-endian.
//
//   MW1: 0 "MW" 0 0 | 4 u32 0 | 8 u16 left | 10 right | 12 top | 14 bottom | 16: 16 bytes 0
//   MW2: 0 "MW2" 0 | 4 u32 1024 | 8 u32 0 | 12 u16 top | 14 left | 16 bottom | 18 right | 20 u32 file size - 1056 |
//        24: 8 bytes 0
//   Both: left <= right < 640, top <= bottom < 400 (edges inclusive); the position is not handed to the host.
//   32    palette: 256 x blue, green, red, 0
//   1056  commands to the end
//
// Rows are decoded first to last, the first being the bottom row. Command byte e:
//   00-3F  a literal run of e bytes          F0-FF  a literal run of (e & 15) << 4 | the next byte
//   40-7F  (e & 3) + 2 bytes from slot (e >> 2) & 15,  80-BF  the same from slot 16 + ((e >> 2) & 15)
//   C0-CF  next byte + 6 bytes from slot e & 15,  D0-DF  the same from slot 16 + (e & 15)
//   E0-EF  next u16 big-endian + 262 bytes from slot e & 15
// A slot is a place dx columns right and dy rows back; a column left of the row is taken from the row before,
// at sx + width, and one right of it from the row before too, at sx - width. Bytes are copied one at a time.
// Sources before the first row, or still outside the row after that wrap (widths below 5), read 0.
//
// Refusals (ERR_NOT_SUPPORTED): a file of 1056 bytes or less, any header rule above, a palette entry whose fourth
// byte is not 0. The commands are not checked: runs stop at the end of the picture, and a stream that ends
// early ends the picture, the rows left colour 0.
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "le_loads.h"
#include "progress.h"

namespace {

constexpr uint32_t HEADER = 32;
constexpr uint32_t PALETTE = 1024;
constexpr uint32_t COMMANDS_AT = HEADER + PALETTE;

struct slot_place {
    int8_t dx, dy;
};
const slot_place SLOTS[32] = {
    {-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, {2, 1},  {1, 1},  {0, 1},  {-1, 1}, {-2, 1},  {-3, 1}, {1, 2},
    {0, 2},  {-1, 2}, {-2, 2}, {1, 3},  {0, 3},  {3, 1},  {3, 2},  {2, 2},  {3, 3},   {2, 3},  {-1, 3},
    {-2, 3}, {-3, 3}, {-4, 3}, {-5, 3}, {-3, 2}, {-4, 2}, {-5, 2}, {-4, 1}, {-5, 1}, {-5, 0},
};

bool all_zero(const BYTE* b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (b[i]) return false;
    return true;
}

struct mw1_format {
    using stream_type = bitstream;
    static constexpr unsigned options = FRAME_OPEN_FAILURE_NOT_SUPPORTED;

    static bool check_picture(bitstream& s, _pixelinfo* info) {
        if (s.size() <= COMMANDS_AT) return false;
        BYTE h[HEADER];
        if (s.read(h, HEADER) != HEADER) return false;
        uint32_t left, right, top, bottom;
        if (memcmp(h, "MW\0\0", 4) == 0) {
            if (load_u32le(h + 4) != 0 || !all_zero(h + 16, 16)) return false;
            left = load_u16le(h + 8);
            right = load_u16le(h + 10);
            top = load_u16le(h + 12);
            bottom = load_u16le(h + 14);
        } else if (memcmp(h, "MW2\0", 4) == 0) {
            if (load_u32le(h + 4) != 1024 || load_u32le(h + 8) != 0 || load_u32le(h + 20) != s.size() - COMMANDS_AT ||
                !all_zero(h + 24, 8))
                return false;
            top = load_u16le(h + 12);
            left = load_u16le(h + 14);
            bottom = load_u16le(h + 16);
            right = load_u16le(h + 18);
        } else {
            return false;
        }
        if (left >= 640 || right >= 640 || top >= 400 || bottom >= 400 || left > right || top > bottom) return false;
        BYTE palette[PALETTE];
        if (s.read(palette, PALETTE) != PALETTE) return false;
        for (uint32_t j = 0; j < 256; j++)
            if (palette[4 * j + 3] != 0) return false;
        if (info) {
            info->header.biWidth = (LONG)(right - left + 1);
            info->header.biHeight = (LONG)(bottom - top + 1);
            memcpy(info->palette, palette, PALETTE);
        }
        return true;
    }

    static void fill_pixelinfo(bitstream&, _pixelinfo* info) { fill_pixelinfo_8bit_at_origin(info); }

    static ERRCODE decode_picture(bitstream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        BYTE* block = nullptr;
        uint32_t stride = 0;
        ERRCODE r = alloc_pixel_block(width, height, 8, &block, &stride);
        if (r != ERR_OK) return r;
        s.seek_aligned(COMMANDS_AT, SEEK_FROM_START);
        progress_reporter reporter((int)height, 16, cb);
        reporter.update(0, false);
        uint32_t x = 0, row = 0;  // decoded row `row` is block row `row`
        bool cancelled = false;
        // One byte to the output position; false once the picture is complete or cancelled.
        auto put = [&](BYTE v) {
            block[(size_t)row * stride + x] = v;
            if (++x < width) return true;
            x = 0;
            if (++row == height) return false;
            cancelled = reporter.update((int)row, false) != 0;
            return !cancelled;
        };
        bool more = true;
        while (more) {
            const uint32_t e = s.read_byte();
            if (s.error() != 0) break;
            if (e < 0x40 || e >= 0xF0) {
                const uint32_t n = e < 0x40 ? e : ((e & 15) << 4 | s.read_byte());
                for (uint32_t k = 0; k < n && more; k++) more = put(s.read_byte());
                continue;
            }
            uint32_t slot, n;
            if (e < 0xC0) {
                slot = (e >> 2 & 15) + (e >= 0x80 ? 16 : 0);
                n = (e & 3) + 2;
            } else if (e < 0xE0) {
                slot = (e & 15) + (e >= 0xD0 ? 16 : 0);
                n = s.read_byte() + 6u;
            } else {
                slot = e & 15;
                n = s.read_u16be() + 262u;
            }
            int64_t src_row = (int64_t)row - SLOTS[slot].dy;
            int64_t src_x = (int64_t)x + SLOTS[slot].dx;
            if (src_x < 0) {
                src_x += width;
                src_row--;
            } else if (src_x >= (int64_t)width) {
                src_x -= width;
                src_row--;
            }
            for (uint32_t k = 0; k < n && more; k++) {
                const bool inside = src_row >= 0 && src_row < (int64_t)height && src_x >= 0 && src_x < (int64_t)width;
                more = put(inside ? block[(size_t)src_row * stride + (size_t)src_x] : 0);
                if (++src_x >= (int64_t)width) {
                    src_x = 0;
                    src_row++;
                }
            }
        }
        if (cancelled) {
            heap_free(block);
            return ERR_CANCELLED;
        }
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(mw1_format)
