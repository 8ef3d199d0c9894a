// Test-only picture plug-in "tpic": an 8-bit palette picture with raw rows, and switches that provoke failures.
//
//   0  "TPIC"
//   4  u16le width   1..1024
//   6  u16le height  1..1024
//   8  u8 mode       0 plain; 1 decode fails after the pixel block is allocated; 2 palette from the companion
//                    file <base>.TPAL beside the input (found through the host)
//   9  u8 keyed      0 none, 1: byte 10 is the transparent index
//  10  u8 transparent index
//  11  u8 palette entries, 0 meaning 256
//  12  palette: entries x (red, green, blue), absent in mode 2 (the companion holds it)
//      pixels: width x height indices, rows top-down
//
// Failures: wrong magic, a zero or too large size, an unknown mode -> ERR_NOT_SUPPORTED (from the check);
// data shorter than the header says -> ERR_CORRUPT (from the check, so both exports answer it).
#include "frames.h"

namespace {

struct tpic_header {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mode = 0;
    uint32_t keyed = 0;
    uint32_t transparent = 0;
    uint32_t entries = 0;
    uint32_t pixels_at = 0;
};

struct tpic_format {
    using header_type = tpic_header;

    static ERRCODE check_picture(bytestream& s, tpic_header& h, _pixelinfo*) {
        BYTE head[12];
        if (s.read(head, 12) != 12 || memcmp(head, "TPIC", 4) != 0) return ERR_NOT_SUPPORTED;
        h.width = head[4] | head[5] << 8;
        h.height = head[6] | head[7] << 8;
        h.mode = head[8];
        h.keyed = head[9];
        h.transparent = head[10];
        h.entries = head[11] ? head[11] : 256;
        if (h.width == 0 || h.width > 1024 || h.height == 0 || h.height > 1024 || h.mode > 2 || h.keyed > 1)
            return ERR_NOT_SUPPORTED;
        h.pixels_at = 12 + (h.mode == 2 ? 0 : h.entries * 3);
        // Width and height are at most 1024, so this cannot wrap.
        if ((uint64_t)h.pixels_at + (uint64_t)h.width * h.height > s.size()) return ERR_CORRUPT;
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream&, tpic_header& h, _pixelinfo* info) {
        info->transparent[3] = 0xFF;
        if (h.keyed) {
            info->transparent[0] = (BYTE)h.transparent;
            info->transparent[3] = 0;
        }
        info->header.biSize = 40;
        info->header.biWidth = (LONG)h.width;
        info->header.biHeight = (LONG)h.height;
        info->header.biPlanes = 1;
        info->header.biBitCount = 8;
        info->header.biXPelsPerMeter = 1;
        info->header.biYPelsPerMeter = 1;
    }

    static ERRCODE read_palette(bytestream& s, const tpic_header& h, _pixelinfo* info) {
        BYTE rgb[256 * 3];
        if (h.mode == 2) {
            char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
            _splitpath(s.name(), drive, dir, fname, ext);
            char wanted[PATH_BUFFER], found[PATH_BUFFER];
            if (!format_bounded(wanted, sizeof wanted, "%s%s%s.TPAL", drive, dir, fname)) return ERR_OPEN;
            if (!call_find_companion(wanted, found, s.callback_info())) return ERR_OPEN;
            bytestream pal(s.callback_info());
            if (!pal.open_file_resolve(found, GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE)) {
                pal.close();
                return ERR_OPEN;
            }
            uint32_t got = pal.read(rgb, h.entries * 3);
            pal.close();
            if (got != h.entries * 3) return ERR_CORRUPT;
        } else {
            s.seek(12, SEEK_FROM_START);
            if (s.read(rgb, h.entries * 3) != h.entries * 3) return ERR_CORRUPT;
        }
        for (uint32_t i = 0; i < h.entries; i++) {
            info->palette[i].rgbRed = rgb[i * 3];
            info->palette[i].rgbGreen = rgb[i * 3 + 1];
            info->palette[i].rgbBlue = rgb[i * 3 + 2];
        }
        return ERR_OK;
    }

    static ERRCODE decode_picture(bytestream& s, tpic_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** out) {
        ERRCODE r = read_palette(s, h, info);
        if (r != ERR_OK) return r;
        BYTE* bits = nullptr;
        uint32_t stride = 0;
        r = alloc_pixel_block(h.width, h.height, 8, &bits, &stride);
        if (r != ERR_OK) return r;
        progress_reporter reporter((int)h.height, 1, cb);
        s.seek((int32_t)h.pixels_at, SEEK_FROM_START);
        for (uint32_t y = 0; y < h.height; y++) {
            if (reporter.update((int)y, false)) {
                heap_free(bits);
                return ERR_CANCELLED;
            }
            if (h.mode == 1 && y == h.height / 2) {
                heap_free(bits);
                return ERR_CORRUPT;
            }
            if (s.read(bits + (size_t)(h.height - 1 - y) * stride, h.width) != h.width) {
                heap_free(bits);
                return ERR_CORRUPT;
            }
        }
        reporter.update((int)h.height, false);
        *out = bits;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(tpic_format)
