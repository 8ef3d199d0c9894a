// LC3 ("LEAFC64") pictures: an RGB555 colour picture and an 8-bit mask, each packed with the inverted LZSS
// row coding; every file gives the colour picture and the mask as a grey picture.
//
//   0   "LEAFC64" NUL
//   8   x, y           u16 each, below 0x7FFF (tested, not used)
//   12  width, height  u16 each, 1..0x7FFF; x + width and y + height at most 0x7FFF
//   16  A              u32, mask rows, 28 <= A < file size
//   20  B              u32, colour rows, A < B < file size
//   24  key            u32, = 0xFFFFFFFF
//
// Failures: ERR_NOT_SUPPORTED for any header rule, ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "leafrows.h"
#include "progress.h"
#include "pixelinfo.h"

namespace {

const BYTE lc3_signature[8] = {'L', 'E', 'A', 'F', 'C', '6', '4', 0};

struct lc3_header {
    int x, y, width, height;
    uint32_t mask_offset, colour_offset;
    uint32_t count;
};

_pixelinfo* new_pixelinfo(const lc3_header& h, WORD bit_count, int32_t source_depth) {
    auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
    if (!info) return nullptr;
    info->transparent[3] = 0xFF;
    fill_picture_header(info, h.width, h.height, bit_count, source_depth);
    return info;
}

struct lc3_format {
    using header_type = lc3_header;

    static ERRCODE check_multi(bytestream& s, lc3_header& h) {
        uint32_t size = s.size();
        if (size <= 28) return ERR_NOT_SUPPORTED;
        BYTE magic[8];
        if (s.read(magic, 8) != 8 || memcmp(magic, lc3_signature, 8) != 0) return ERR_NOT_SUPPORTED;
        uint32_t x = s.read_u16le();
        uint32_t y = s.read_u16le();
        uint32_t width = s.read_u16le();
        uint32_t height = s.read_u16le();
        uint32_t mask_offset = s.read_u32le();
        uint32_t colour_offset = s.read_u32le();
        uint32_t key = s.read_u32le();
        if (x >= 0x7FFF || y >= 0x7FFF || width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF ||
            x + width > 0x7FFF || y + height > 0x7FFF || mask_offset < 28 || mask_offset >= size ||
            colour_offset <= mask_offset || colour_offset >= size || key != 0xFFFFFFFF)
            return ERR_NOT_SUPPORTED;
        h = lc3_header{(int)x, (int)y, (int)width, (int)height, mask_offset, colour_offset, 2};
        return ERR_OK;
    }

    static ERRCODE decode_multi(bytestream& s, lc3_header& h, _callbackinfo* cb, _pixelinfo** infos, BYTE** bits) {
        progress_reporter reporter(2 * h.height, 16, cb);
        ERRCODE r = ERR_OK;

        infos[0] = new_pixelinfo(h, 24, 15);
        if (!infos[0] || alloc_pixel_block(h.width, h.height, 24, &bits[0]) != ERR_OK) {
            r = ERR_NO_MEMORY;
        } else {
            s.seek(h.colour_offset, SEEK_FROM_START);
            if (inverted_lzss_rows555(&s, &reporter, 0, h.width, h.height, bits[0], false) != 0) r = ERR_CANCELLED;
        }

        if (r == ERR_OK) {
            infos[1] = new_pixelinfo(h, 8, 0);
            if (!infos[1] || alloc_pixel_block(h.width, h.height, 8, &bits[1]) != ERR_OK) {
                r = ERR_NO_MEMORY;
            } else {
                // The mask has 32 levels; its palette repeats every 32 entries.
                for (int i = 0; i < 256; i++) {
                    BYTE grey = (BYTE)((i & 31) * 255 / 31);
                    infos[1]->palette[i] = RGBQUAD{grey, grey, grey, 0};
                }
                s.seek(h.mask_offset, SEEK_FROM_START);
                if (inverted_lzss_rows8(&s, &reporter, h.height, h.width, h.height, bits[1], false) != 0)
                    r = ERR_CANCELLED;
            }
        }
        return r;
    }
};

}  // namespace

VMX_MULTI_EXPORTS(lc3_format)
