// PiasDATs pictures: the picture records of PiasDAT archives, as the archive plug-in writes them out.
//
//   0   u32 D, the size of the codes, even
//   4   width, height   u16 each, 1..0x7FFF
//   8   D bytes of u16 codes to the end of the file. Bit 15 clear: one pixel, blue bits 0-4, green 5-9, red
//       10-14. Bit 15 set: a copy of ((c >> 12) & 7) + 2 pixels from (c & 0xFFF) pixels back in a ring of
//       4096 pixels (distance 0 reads the pixel made 4096 before). Pixels run from the top row, left to right,
//       and a copy may run on into the next row.
//
// Failures: ERR_NOT_SUPPORTED for D odd, a size out of range, a file size other than D + 8, and codes that do
// not cover the picture or go on after covering it exactly; ERR_NO_MEMORY, ERR_CANCELLED.
#include "frames.h"
#include "picture_rows.h"
#include "word_pixels.h"
#include "piasdats_codes.h"

namespace {

constexpr uint32_t RING_MASK = PIASDATS_RING_SIZE - 1;

struct piasdats_format {
    static ERRCODE check_picture(bytestream& s, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= PIASDATS_HEADER_SIZE) return ERR_NOT_SUPPORTED;
        const uint32_t data_size = s.read_u32le();
        const uint32_t width = s.read_u16le(), height = s.read_u16le();
        if (data_size % 2 != 0 || width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF ||
            size != (uint64_t)data_size + PIASDATS_HEADER_SIZE || !check_piasdats_codes(s, width, height, data_size))
            return ERR_NOT_SUPPORTED;
        s.seek(PIASDATS_HEADER_SIZE, SEEK_FROM_START);
        if (info) set_picture_place(info, 0, 0, width, height);
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) { fill_pixelinfo_words(info, 15); }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth;
        // Blue, green, red of every ring position.
        BYTE* ring = heap_alloc_array(PIASDATS_RING_SIZE, 3);
        if (!ring) return ERR_NO_MEMORY;
        const int64_t left = s.remaining();
        uint32_t codes = left > 0 ? (uint32_t)left / 2 : 0;
        uint32_t p = 0, copy_src = 0, copy_left = 0;
        ERRCODE r = make_picture_rows(info, 24, true, cb, bits, [&](BYTE* out, uint32_t) {
            // A copy left over from the row before runs on here; pixels the codes do not reach stay black.
            for (uint32_t x = 0; x < width; x++, out += 3) {
                if (copy_left == 0) {
                    if (codes == 0) return;
                    const uint32_t c = s.read_u16le();
                    codes--;
                    if (c & 0x8000) {
                        copy_src = (p - (c & 0xFFF)) & RING_MASK;
                    } else {
                        // A literal: the pixel goes into the ring and is copied from there like any other.
                        word_to_bgr(c, ring + 3 * p, RGB555);
                        copy_src = p;
                    }
                    copy_left = piasdats_code_pixels(c);
                }
                const BYTE* from = ring + 3 * copy_src;
                BYTE* to = ring + 3 * p;
                to[0] = from[0], to[1] = from[1], to[2] = from[2];
                out[0] = to[0], out[1] = to[1], out[2] = to[2];
                p = (p + 1) & RING_MASK;
                copy_src = (copy_src + 1) & RING_MASK;
                copy_left--;
            }
        });
        heap_free(ring);
        return r;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(piasdats_format)
