// AIG pictures (little-endian):
//
//   0   "GCmpSH0" and a zero byte
//   8   u16 width, 1..0x7FFF        10  u16 height, 1..0x7FFF
//   12  u16 bits per pixel, 24      14  u16 not read
//   16  run codes to the end, rows bottom row first, a run going on across row ends:
//         00 n32 colour        a run of n (0: 2^32, so to the picture's end) of a new colour
//         01 k colour...       k single pixels of new colours (k = 0: every pixel left)
//         02..7F colour        a run of c of a new colour
//         80..FF (bits 5-6 not both 0)   a run of (c >> 5) & 3 of list entry c & 0x1F
//         80..9F d             a run of (c & 0x1F) x 2 + (d >> 7) of list entry d & 0x7F; a run of 0 takes a
//                              u32 length next
//       A colour is blue, green, red. The list holds 128 colours, all black at the start; each run's colour
//       moves to the front when the run ends (a new colour pushes the last entry out).
//
// Refused (ERR_NOT_SUPPORTED): 16 bytes or less; another magic; a side 0 or above 0x7FFF; other than 24 bits.
// ERR_NO_MEMORY; ERR_CANCELLED. Data that ends early decodes as zero bytes: runs of black.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "pixelinfo.h"

namespace {

constexpr uint32_t LIST_SIZE = 128;

struct aig_format {
    static bool check_picture(bytestream& s, _pixelinfo* info) {
        if (s.size() <= 16) return false;
        BYTE magic[8];
        s.read(magic, 8);
        const uint32_t width = s.read_u16le(), height = s.read_u16le(), bits = s.read_u16le();
        s.read_u16le();
        if (memcmp(magic, "GCmpSH0", 8) != 0 || width == 0 || width > 0x7FFF || height == 0 || height > 0x7FFF ||
            bits != 24)
            return false;
        if (info) fill_picture_header(info, (LONG)width, (LONG)height, 24, 0);
        return true;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) {
        info->left = info->top = 0;
        info->transparent[3] = 0xFF;
    }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(width, height, 24, bits, &stride);
        if (r != ERR_OK) return r;
        BYTE list[LIST_SIZE][3] = {};
        BYTE colour[3] = {};
        uint64_t n = 0;  // pixels left in the current run
        uint32_t literals = 0;
        int from_list = -1;  // the list entry of the current run, or -1 for a new colour
        progress_reporter reporter((int)height, 16, cb);
        if (reporter.update(0, false)) return ERR_CANCELLED;
        uint32_t x = 0, y = 0;
        while (y < height) {
            if (n == 0) {
                // Past the data every code is a run of black to the picture's end, and the block starts black.
                if (s.remaining() <= 0) break;
                from_list = -1;
                if (literals > 0) {
                    literals--;
                    n = 1;
                } else {
                    const uint32_t c = s.read_byte();
                    if (c == 0) {
                        n = s.read_u32le();
                    } else if (c == 1) {
                        literals = s.read_byte() - 1u;  // 0 wraps: every pixel left is a new colour
                        n = 1;
                    } else if (c < 0x80) {
                        n = c;
                    } else if (c & 0x60) {
                        n = (c >> 5) & 3;
                        from_list = (int)(c & 0x1F);
                    } else {
                        const uint32_t d = s.read_byte();
                        n = (c & 0x1F) * 2 + (d >> 7);
                        from_list = (int)(d & 0x7F);
                        if (n == 0) n = s.read_u32le();
                    }
                    // A length of 0 stands for 2^32: the run lasts to the picture's end.
                    if (n == 0) n = 1ull << 32;
                }
                if (from_list < 0)
                    for (BYTE& b : colour) b = s.read_byte();
                else
                    memcpy(colour, list[from_list], 3);
            }
            // The run's part in this row at once, by doubling what is painted; black is already there.
            const uint64_t k = n < width - x ? n : width - x;
            if (colour[0] | colour[1] | colour[2]) {
                BYTE* at = *bits + (uint64_t)y * stride + (uint64_t)x * 3;
                memcpy(at, colour, 3);
                repeat_unit(at, 3, k);
            }
            x += (uint32_t)k;
            n -= k;
            if (x == width) {
                x = 0;
                y++;
                if (reporter.update((int)y, false)) return ERR_CANCELLED;
            }
            if (n == 0) {
                const uint32_t shift = from_list < 0 ? LIST_SIZE - 1 : (uint32_t)from_list;
                memmove(list[1], list[0], (size_t)shift * 3);
                memcpy(list[0], colour, 3);
            }
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(aig_format)
