// VRS pictures: 8-bit rows coded with an LZ over an 8192-byte ring, and a 256-colour palette.
//
//   0    "DO" or "CD", then two 0 bytes
//   4    width, height   u16 each, not 0
//   8    x, y            u16 each
//   12   palette         256 x blue, red, green
//   780  LZ code to the end, the top row first
//
// Codes c (every byte produced also goes into the ring, whose write position starts at 0 and wraps):
//   0x80..0xFF  m [k]  copy from ((c & 15) << 8 | m) + 1 bytes back, a byte at a time (so it may repeat what it
//                      has just produced), ((c >> 4) & 7) + 2 bytes, or k + 10 when (c >> 4) & 7 is 0
//   0x40..0x7F  [k]    n + 1 copies of the last byte produced, n = c & 63, or k + 64 when that is 0
//   0x00..0x3F  [k]    n literal bytes, n as above
// A row takes codes until it holds width bytes or more; the bytes past the width are not part of any row (they
// stay in the ring). Code that ends early reads zero bytes: runs of 64 literal zeros, so the decode stops there
// and the rest of the picture stays 0; progress still counts every row.
//
// Failures: ERR_NOT_SUPPORTED for a file of 780 bytes or less and any header rule, ERR_NO_MEMORY,
// ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "le_loads.h"
#include "progress.h"

namespace {

constexpr uint32_t header_size = 780;
constexpr uint32_t ring_size = 8192;

// Where a code's bytes go: the ring, and the row as far as it reaches.
struct vrs_sink {
    BYTE* row;
    uint32_t width;
    uint32_t produced = 0;  // bytes of this row so far, also those past the width
    BYTE ring[ring_size] = {};
    uint32_t pos = 0;

    void put(BYTE b) {
        if (produced < width) row[produced] = b;
        produced++;
        ring[pos] = b;
        pos = (pos + 1) & (ring_size - 1);
    }
};

// A count of the code's low 6 bits, or the next byte + 64 when they are 0.
uint32_t short_count(bytestream& s, uint32_t c) {
    uint32_t n = c & 63;
    return n ? n : s.read_byte() + 64u;
}

struct vrs_format {
    static bool check_picture(bytestream& s, _pixelinfo* info) {
        if (s.size() <= header_size) return false;
        BYTE head[12];
        if (s.read(head, sizeof(head)) != sizeof(head)) return false;
        if (!((head[0] == 'D' && head[1] == 'O') || (head[0] == 'C' && head[1] == 'D')) || head[2] != 0 ||
            head[3] != 0)
            return false;
        uint32_t width = load_u16le(head + 4), height = load_u16le(head + 6);
        if (width == 0 || height == 0) return false;
        if (info) {
            place_picture(info, load_u16le(head + 8), load_u16le(head + 10), width, height);
            BYTE palette[768];
            s.read(palette, sizeof(palette));
            for (int i = 0; i < 256; i++) {
                info->palette[i].rgbBlue = palette[3 * i];
                info->palette[i].rgbRed = palette[3 * i + 1];
                info->palette[i].rgbGreen = palette[3 * i + 2];
            }
        }
        return true;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) { fill_pixelinfo_8bit(info); }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth;
        const uint32_t height = (uint32_t)info->header.biHeight;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(width, height, 8, bits, &stride);
        if (r != ERR_OK) return r;
        vrs_sink sink{};
        sink.width = width;
        s.seek(header_size, SEEK_FROM_START);
        progress_reporter reporter((int)height, 16, cb);
        bool ended = false;
        for (uint32_t y = 0; y < height; y++) {
            if (reporter.update((int)y, false)) return ERR_CANCELLED;
            // The rows after the data are counted for the host, which may still cancel, but not made.
            if (ended) continue;
            sink.row = bottom_up_row(*bits, stride, height, y);
            sink.produced = 0;
            while (sink.produced < width) {
                // Past the data every code reads as 64 literal zeros: the rest of the picture stays as the zeroed
                // block has it.
                if (s.remaining() <= 0) {
                    ended = true;
                    break;
                }
                uint32_t c = s.read_byte();
                if (c >= 0x80) {
                    uint32_t distance = ((c & 15) << 8 | s.read_byte()) + 1;
                    uint32_t n = (c >> 4) & 7;
                    n = n ? n + 2 : s.read_byte() + 10u;
                    uint32_t from = (sink.pos - distance) & (ring_size - 1);
                    for (uint32_t i = 0; i < n; i++) {
                        sink.put(sink.ring[from]);
                        from = (from + 1) & (ring_size - 1);
                    }
                } else if (c >= 0x40) {
                    uint32_t n = short_count(s, c);
                    BYTE last = sink.ring[(sink.pos - 1) & (ring_size - 1)];
                    for (uint32_t i = 0; i <= n; i++) sink.put(last);
                } else {
                    uint32_t n = short_count(s, c);
                    for (uint32_t i = 0; i < n; i++) sink.put(s.read_byte());
                }
            }
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(vrs_format)
