// YCG pictures: 16 colours, at most 640 x 400, colour 0 transparent. Numbers are little-endian.
//
//   0    byte  0
//   1    u16   681
//   3    u16   x, below 640             5   u16  y, below 400
//   7    u16   width, 1..640            9   u16  height, 1..400      x + width <= 640, y + height <= 400
//   11   48    16 palette entries green, red, blue, each level 0..15
//   59   codes to the end, one byte c each, pixels in row order (W = width):
//        c < 32    one pixel of colour c & 15
//        c >= 32   copy n pixels from d back, d by c / 32: 2, 4, W, 2W, 4W, W + 1, W - 1;
//                  n = (c & 31) + 1, or for c & 31 = 0 the next byte + 65
//
// Refusals: any header rule above, or a file of 59 bytes or less (ERR_NOT_SUPPORTED). The codes are never
// refused: past the end of the file they read as pixels of colour 0, and a copy reaching before the first pixel
// reads 0 from the 4096-pixel ring.
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "pixelinfo.h"
#include "progress.h"

namespace {

constexpr uint32_t HEADER_SIZE = 59;
constexpr uint16_t YCG_MAGIC = 681;
constexpr uint32_t RING = 4096;

struct ycg_format {
    using stream_type = bitstream;

    static bool check_picture(bitstream& s, _pixelinfo* info) {
        if (s.size() <= HEADER_SIZE) return false;
        const uint32_t zero = s.read_byte();
        const uint32_t magic = s.read_u16le();
        const uint32_t x = s.read_u16le(), y = s.read_u16le();
        const uint32_t width = s.read_u16le(), height = s.read_u16le();
        if (zero != 0 || magic != YCG_MAGIC || x >= 640 || y >= 400 || width < 1 || width > 640 || height < 1 ||
            height > 400 || x + width > 640 || y + height > 400)
            return false;
        BYTE levels[48];
        if (s.read(levels, sizeof levels) != sizeof levels) return false;
        for (BYTE level : levels)
            if (level > 15) return false;
        if (info) {
            place_picture(info, x, y, width, height);
            for (int j = 0; j < 16; j++) {
                const BYTE* e = levels + 3 * j;
                info->palette[j] = RGBQUAD{(BYTE)(e[2] * 0x11), (BYTE)(e[0] * 0x11), (BYTE)(e[1] * 0x11), 0};
            }
        }
        return true;
    }

    // transparent stays all zero: colour 0 is the picture's transparent colour.
    static void fill_pixelinfo(bitstream&, _pixelinfo* info) {
        fill_picture_header(info, info->header.biWidth, info->header.biHeight, 4, 0);
    }

    static ERRCODE decode_picture(bitstream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        BYTE* block = nullptr;
        uint32_t stride = 0;
        ERRCODE r = alloc_pixel_block(width, height, 4, &block, &stride);
        if (r != ERR_OK) return r;
        const uint32_t distances[8] = {0, 2, 4, width, 2 * width, 4 * width, width + 1, width - 1};
        BYTE ring[RING] = {};
        const uint32_t total = width * height;  // at most 256000
        progress_reporter reporter((int)total, (int)(total / 20), cb);
        reporter.update(0, false);
        uint32_t p = 0;
        // Pixels go to the ring and, while they lie inside the picture, to their place in the block (even pixel
        // in the high nibble); a copy's pixels past the last one are dropped.
        auto put = [&](BYTE colour) {
            ring[p % RING] = colour;
            if (p < total) {
                const uint32_t x = p % width;
                BYTE* at = bottom_up_row(block, stride, height, p / width) + x / 2;
                *at |= (x & 1) ? colour : (BYTE)(colour << 4);
            }
            p++;
        };
        while (p < total) {
            const uint32_t c = s.read_byte();
            if (c < 32) {
                put((BYTE)(c & 15));
            } else {
                const uint32_t n = (c & 31) ? (c & 31) + 1 : s.read_byte() + 65u;
                const uint32_t d = distances[c / 32];
                // p - d wraps below the first pixel onto ring entries not yet written, which are 0.
                for (uint32_t k = 0; k < n; k++) put(ring[(p - d) % RING]);
            }
            if (reporter.update((int)(p < total ? p : total), false)) {
                heap_free(block);
                return ERR_CANCELLED;
            }
        }
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(ycg_format)
