// GP0 pictures: the whole file is one stream of the G24 family's LZSS code. Unpacked:
//
//   0                    height rows of width bytes (palette indexes) padded to a multiple of 4, top row first
//   height x stride      palette: 256 x (red, green, blue, one more byte)
//   + 1024               width, height   u32 each, not 0
//
// The size is found only at the end, so the check decodes the whole file (it must be below 3 MiB) and the
// unpacked length must be exactly height x stride + 1032.
//
// Failures: ERR_NOT_SUPPORTED for a file of 0 or 3 MiB and more bytes, code that ends inside a reference,
// and a trailer whose size is 0 or does not match the length; ERR_NO_MEMORY, ERR_CANCELLED.
#include "fixed_fill.h"
#include "g24_code.h"
#include "frames.h"
#include "le_loads.h"
#include "picture_rows.h"

namespace {

constexpr uint32_t GP0_SIZE_LIMIT = 0x300000;
constexpr uint32_t TRAILER_SIZE = 1032;  // the palette and the two sizes
constexpr uint32_t PALETTE_SIZE = 1024;

struct gp0_format {
    static ERRCODE check_picture(bytestream& s, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size == 0 || size >= GP0_SIZE_LIMIT) return ERR_NOT_SUPPORTED;
        g24_decoder code(s);
        BYTE scratch[G24_RING_SIZE];
        uint64_t made = 0;
        for (uint32_t got; (got = code.decode(s, scratch, sizeof(scratch))) > 0;) made += got;
        if (code.cut() || made <= TRAILER_SIZE) return ERR_NOT_SUPPORTED;
        BYTE sizes[8];
        code.recent(sizes, 8);
        const uint32_t width = load_u32le(sizes), height = load_u32le(sizes + 4);
        // In 64 bits: a huge width wraps a 32-bit product down to the length of a small file.
        if (width == 0 || height == 0 || made != (uint64_t)height * (((uint64_t)width + 3) & ~3ull) + TRAILER_SIZE)
            return ERR_NOT_SUPPORTED;
        if (info) set_picture_place(info, 0, 0, width, height);
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) { fill_pixelinfo_8bit(info); }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        s.seek(0, SEEK_FROM_START);
        g24_decoder code(s);
        ERRCODE r = make_picture_rows(info, 8, true, cb, bits,
                                      [&](BYTE* row, uint32_t stride) { code.decode(s, row, stride); });
        if (r != ERR_OK) return r;
        BYTE palette[PALETTE_SIZE] = {};
        code.decode(s, palette, PALETTE_SIZE);
        for (uint32_t i = 0; i < 256; i++) {
            info->palette[i].rgbRed = palette[4 * i];
            info->palette[i].rgbGreen = palette[4 * i + 1];
            info->palette[i].rgbBlue = palette[4 * i + 2];
            info->palette[i].rgbReserved = 0;
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(gp0_format)
