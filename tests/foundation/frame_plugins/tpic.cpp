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
//
// The same source is built once per picture frame option (TPIC_OPTIONS), so each option is seen from the host.
#include "frames.h"

#ifndef TPIC_OPTIONS
#define TPIC_OPTIONS 0u
#endif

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
    static constexpr unsigned options = TPIC_OPTIONS;

    static ERRCODE check_picture(bytestream& s, tpic_header& h, _pixelinfo* info) {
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
        // Without a fill hook the check fills the record itself.
        if ((options & FRAME_CHECK_FILLS_INFO) && info) fill_pixelinfo(s, h, info);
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

    // The rows, reported to `update` as row index of height.
    template <class Update>
    static ERRCODE decode_rows(bytestream& s, tpic_header& h, _pixelinfo* info, Update update, BYTE** out) {
        ERRCODE r = read_palette(s, h, info);
        if (r != ERR_OK) return r;
        BYTE* bits = nullptr;
        uint32_t stride = 0;
        r = alloc_pixel_block(h.width, h.height, 8, &bits, &stride);
        if (r != ERR_OK) return r;
        s.seek(h.pixels_at, SEEK_FROM_START);
        for (uint32_t y = 0; y < h.height; y++) {
            if (update((int)y)) {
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
        update((int)h.height);
        *out = bits;
        return ERR_OK;
    }

    static ERRCODE decode_picture(bytestream& s, tpic_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** out) {
        progress_reporter reporter((int)h.height, 1, cb);
        return decode_rows(s, h, info, [&](int y) { return reporter.update(y, false); }, out);
    }

    // With the frame's reporter: progress in per cent of the rows.
    static ERRCODE decode_picture(bytestream& s, tpic_header& h, _pixelinfo* info, progress_reporter& reporter,
                                  BYTE** out) {
        return decode_rows(s, h, info, [&](int y) { return reporter.update((int)(y * 100LL / h.height), false); },
                           out);
    }

    // The single hook: check only, or check, fill and decode in one.
    static ERRCODE read_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** out, bool decode) {
        tpic_header h;
        ERRCODE r = check_picture(s, h, info);
        if (r != ERR_OK || !decode) return r;
        fill_pixelinfo(s, h, info);
        return decode_picture(s, h, info, cb, out);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(tpic_format)
