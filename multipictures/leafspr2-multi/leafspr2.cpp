// LeafSPR2 sprite files: cells of 15-bit pixels at signed positions, grouped into frames; one 24-bit picture
// per frame. The chunk chain and its checks live with the parser (leafchunks.h):
//
//   index chunk   frame starts and 36-byte cell records (x, y, w, h, pixel offset)
//   pixel chunk   the cells' pixels, h rows of w u16 each (bits 0-4 blue, 5-9 green, 10-14 red), bottom first
//   end chunk     20 bytes
#include <cstring>

#include "frames.h"
#include "leafchunks.h"
#include "pixelinfo.h"

namespace {

struct spr2_header {
    uint32_t count;  // frames, for the frame's pointer arrays
    leafspr2_info info;
    ~spr2_header() { free_leafspr2_info(&info); }
    spr2_header() = default;
    spr2_header(const spr2_header&) = delete;
    spr2_header& operator=(const spr2_header&) = delete;
};

BYTE widen5(uint32_t v) { return (BYTE)((v & 31) * 255 / 31); }

struct leafspr2_format {
    using header_type = spr2_header;

    static ERRCODE check_multi(bytestream& s, spr2_header& header) {
        ERRCODE r = parse_leafspr2(&s, &header.info);
        header.count = r == ERR_OK ? header.info.frame_count : 0;
        return r;
    }

    static ERRCODE decode_frame(bytestream& s, const leafspr2_info& info, const leafspr2_frame& frame,
                                _pixelinfo** info_out, BYTE** bits_out) {
        auto* pi = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
        if (!pi) return ERR_NO_MEMORY;
        pi->left = frame.left;
        pi->top = frame.top;
        pi->transparent[3] = 0xFF;
        fill_picture_header(pi, frame.width, frame.height, 24, 15);

        BYTE* block;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(frame.width, frame.height, 24, &block, &stride);
        if (r != ERR_OK) {
            heap_free(pi);
            return r;
        }
        // The parser made every cell lie inside the frame: 0 <= x, x + w <= width, 0 <= y, y + h <= height.
        for (int c = 0; c < frame.cell_count; c++) {
            const leafspr2_cell& cell = info.cells[frame.first_cell + c];
            s.seek(cell.offset, SEEK_FROM_START);
            const int bottom = frame.height - cell.y - cell.h;
            for (int row = 0; row < cell.h; row++) {
                BYTE* p = block + (size_t)(bottom + row) * stride + (size_t)cell.x * 3;
                for (int x = 0; x < cell.w; x++, p += 3) {
                    const uint32_t v = s.read_u16le();
                    p[0] = widen5(v);
                    p[1] = widen5(v >> 5);
                    p[2] = widen5(v >> 10);
                }
            }
        }
        *info_out = pi;
        *bits_out = block;
        return ERR_OK;
    }

    static ERRCODE decode_multi(bytestream& s, spr2_header& header, _callbackinfo* cb, _pixelinfo** infos,
                                BYTE** bits) {
        const leafspr2_info& info = header.info;
        progress_reporter reporter((int)info.frame_count, 1, cb);
        ERRCODE r = ERR_OK;
        uint32_t made = 0;
        for (; made < info.frame_count; made++) {
            if (reporter.update((int)made, false)) {
                r = ERR_CANCELLED;
                break;
            }
            r = decode_frame(s, info, info.frames[made], &infos[made], &bits[made]);
            if (r != ERR_OK) break;
        }
        return r;
    }
};

}  // namespace

VMX_MULTI_EXPORTS(leafspr2_format)
