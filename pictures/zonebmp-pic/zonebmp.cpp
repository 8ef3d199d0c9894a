// ZoneBMP pictures (little-endian):
//
//   0     u32 coding: 0 raw rows, 1 run-length coded
//   4     u32 width, 1..0x7FFF          8   u32 height, 1..0x7FFF
//   12    u32 not read
//   16    u32 pixel data size, the file size - 1060
//   20    u32 pixel count, width x height
//   24    palette: 256 x (blue, green, red, 0)
//   1048  the escape byte E, then 11 bytes not read
//   1060  pixel data
//
// Raw rows: width bytes each, no padding, bottom row first. Run-length coded: top row first, runs going on across
// row ends; a byte other than E is a pixel; E 0 is the pixel E; E n (n not 0) is a run: each byte 1 (n first)
// adds 256 to its length, a last byte t other than 0 adds t and is followed by a byte not read (a last 0 by
// nothing), then comes the pixel, repeated for the length.
//
// Refused (ERR_NOT_SUPPORTED): 1060 bytes or less; a coding other than 0 or 1; a side 0 or above 0x7FFF; a data
// size or pixel count other than the above; a palette entry whose fourth byte is not 0. ERR_NO_MEMORY;
// ERR_CANCELLED. Data that ends early reads as zero bytes.
#include <cstring>

#include "checked.h"
#include "frames.h"

namespace {

constexpr uint32_t DATA_AT = 1060;
constexpr uint32_t PALETTE_AT = 24;

struct zonebmp_header {
    uint32_t coding = 0;
    BYTE tail[12] = {};  // the escape byte first
    RGBQUAD palette[256] = {};
};

struct zonebmp_format {
    using header_type = zonebmp_header;

    static bool check_picture(bytestream& s, zonebmp_header& h, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= DATA_AT) return false;
        uint32_t f[6];
        for (uint32_t& v : f) v = s.read_u32le();
        const uint32_t width = f[1], height = f[2];
        if (f[0] > 1 || width == 0 || width > 0x7FFF || height == 0 || height > 0x7FFF || f[4] != size - DATA_AT ||
            (uint64_t)width * height != f[5])
            return false;
        s.read(h.palette, sizeof h.palette);
        for (const RGBQUAD& q : h.palette)
            if (q.rgbReserved != 0) return false;
        s.read(h.tail, sizeof h.tail);
        h.coding = f[0];
        if (info) fill_picture_header(info, (LONG)width, (LONG)height, 8, 0);
        return true;
    }

    static void fill_pixelinfo(bytestream&, zonebmp_header& h, _pixelinfo* info) {
        info->left = info->top = 0;
        info->transparent[3] = 0xFF;
        memcpy(info->palette, h.palette, sizeof h.palette);
    }

    static ERRCODE decode_picture(bytestream& s, zonebmp_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(width, height, 8, bits, &stride);
        if (r != ERR_OK) return r;
        progress_reporter reporter((int)height, 16, cb);
        if (h.coding == 0) {
            for (uint32_t y = 0; y < height; y++) {
                if (reporter.update((int)y, false)) return ERR_CANCELLED;
                s.read(*bits + (uint64_t)y * stride, width);
            }
            return ERR_OK;
        }
        if (reporter.update(0, false)) return ERR_CANCELLED;
        const uint32_t escape = h.tail[0];
        uint32_t x = 0, y = 0;
        while (y < height) {
            uint32_t value = s.read_byte();
            uint64_t length = 1;
            if (value == escape) {
                uint32_t n = s.read_byte();
                if (n != 0) {
                    length = 0;
                    // Bytes past the data's end read 0, so the run of 1 bytes ends.
                    while (n == 1) {
                        length += 256;
                        n = s.read_byte();
                    }
                    if (n != 0) {
                        length += n;
                        s.read_byte();
                    }
                    value = s.read_byte();
                }
            }
            for (; length > 0 && y < height; length--) {
                bottom_up_row(*bits, stride, height, y)[x] = (BYTE)value;
                if (++x == width) {
                    x = 0;
                    y++;
                    if (reporter.update((int)y, false)) return ERR_CANCELLED;
                }
            }
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(zonebmp_format)
