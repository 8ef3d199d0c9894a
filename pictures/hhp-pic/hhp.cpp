// HHP pictures: 640 x 400, 256 colours, drawn as coloured chains that a scanline fill completes.
//
//   0    768 bytes   palette: 256 x red, green, blue
//   768  bit stream, most significant bit first; at most one byte may follow its end
//
// The plane is the bottom-up pixel block, addressed linearly (position = plane row x 640 + column; plane row 0
// is the bottom row). Runs: 2 bits pick a width of 4, 6, 8 or 20 bits, then the run. Chains until a run of 0:
//   run R       the chain starts R positions after the last one (before the first: position -1)
//   8 bits      its colour C, stored at the start
//   3-bit steps one plane row on: 1 same column, 2 / 3 one right / left, 4 / 5 two right / left, 7 four right
//               (each stores C); 6 and a run R': R' rows on, nothing stored; 0 ends the chain
// The fill then runs over the plane in position order with a current colour F (0 at first): a 0 takes F, a pixel
// of colour F (not 0) is cleared and F becomes 0, any other colour becomes F.
//
// Refusals (ERR_NOT_SUPPORTED): a file of 768 bytes or less, a chain step that leaves the plane or a chain still
// going when it would, a chain that starts past the plane's end, data that ends early or goes on for more than
// one byte after the chains. A chain that starts exactly at the plane's end ends the chains and is not drawn.
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "progress.h"

namespace {

constexpr uint32_t PALETTE_SIZE = 768;
constexpr uint32_t WIDTH = 640, HEIGHT = 400;
constexpr int64_t PLANE = (int64_t)WIDTH * HEIGHT;
const int32_t STEP[8] = {0, 640, 641, 639, 642, 638, 0, 644};

uint32_t read_hhp_run(bitstream& s) {
    static const int widths[4] = {4, 6, 8, 20};
    return s.read_bits(widths[s.read_bits(2)]);
}

// Walks the chains, drawing into plane when it is given. False when a step leaves the plane (only the check
// refuses it; the decoder just stores nothing there) or the host cancelled.
struct hhp_walk {
    bitstream& s;
    BYTE* plane = nullptr;
    progress_reporter* reporter = nullptr;
    int64_t position = -1;
    bool cancelled = false;

    bool run() {
        while (s.error() == 0 && position < PLANE) {
            if (reporter && reporter->update((int)(position / 2), false)) {
                cancelled = true;
                return false;
            }
            const uint32_t r = read_hhp_run(s);
            if (r == 0) break;
            position += r;
            const BYTE colour = (BYTE)s.read_bits(8);
            // A chain starting at the plane's end (the last the check lets through, when its first step ends
            // it) is not drawn, and the chains end with it.
            if (plane && position < PLANE) plane[position] = colour;
            int64_t q = position;
            for (;;) {
                const uint32_t code = s.read_bits(3);
                if (code == 0) break;
                if (code == 6)
                    q += (int64_t)WIDTH * read_hhp_run(s);
                else
                    q += STEP[code];
                if (q >= PLANE) {
                    if (!plane) return false;
                    q = PLANE;  // nothing more is stored; the walk reads on to the chain's end
                    continue;
                }
                if (plane && code != 6) plane[q] = colour;
            }
        }
        return true;
    }
};

bool validate_hhp(bitstream& s) {
    hhp_walk walk{s};
    return walk.run() && s.error() == 0 && walk.position <= PLANE && s.remaining() <= 1;
}

struct hhp_format {
    using stream_type = bitstream;
    static constexpr unsigned options = FRAME_OPEN_FAILURE_NOT_SUPPORTED;

    static bool check_picture(bitstream& s, _pixelinfo* info) {
        if (s.size() <= PALETTE_SIZE) return false;
        s.seek_aligned(PALETTE_SIZE, SEEK_FROM_START);
        if (!validate_hhp(s)) return false;
        if (info) {
            info->header.biWidth = WIDTH;
            info->header.biHeight = HEIGHT;
            BYTE rgb[PALETTE_SIZE];
            s.seek_aligned(0, SEEK_FROM_START);
            if (s.read(rgb, PALETTE_SIZE) != PALETTE_SIZE) return false;
            for (int j = 0; j < 256; j++) info->palette[j] = RGBQUAD{rgb[3 * j + 2], rgb[3 * j + 1], rgb[3 * j], 0};
        }
        s.seek_aligned(PALETTE_SIZE, SEEK_FROM_START);
        return true;
    }

    static void fill_pixelinfo(bitstream&, _pixelinfo* info) { fill_pixelinfo_8bit_at_origin(info); }

    static ERRCODE decode_picture(bitstream& s, _pixelinfo*, _callbackinfo* cb, BYTE** bits) {
        // The plane is the block: 640 bytes a row need no padding.
        BYTE* plane = nullptr;
        ERRCODE r = alloc_pixel_block(WIDTH, HEIGHT, 8, &plane);
        if (r != ERR_OK) return r;
        progress_reporter reporter((int)PLANE, 1024, cb);
        hhp_walk walk{s, plane, &reporter};
        walk.run();
        if (walk.cancelled) {
            heap_free(plane);
            return ERR_CANCELLED;
        }
        BYTE fill = 0;
        for (int64_t i = 0; i < PLANE; i++) {
            if (reporter.update((int)((PLANE + i) / 2), false)) {
                heap_free(plane);
                return ERR_CANCELLED;
            }
            BYTE& v = plane[i];
            if (v == 0) {
                v = fill;
            } else if (v == fill) {
                v = 0;
                fill = 0;
            } else {
                fill = v;
            }
        }
        *bits = plane;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(hhp_format)
