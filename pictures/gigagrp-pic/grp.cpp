// GRP pictures: raw 8-bit (with a palette) or 24-bit rows, plain or inside an SZDD container.
//
//   [SZDD container]     optional, unpacked when the stream opens
//   0      "GRP"
//   3      u16 depth: 8 or 24
//   5      palette, depth 8 only: 256 x red, green, blue (P = 768 bytes, else 0)
//   5 + P  u32 width W, 1..0x7FFF
//   9 + P  u32 height H, 1..0x7FFF
//   13 + P rows, top row first: W bytes (depth 8) or 3W (blue, green, red), no padding; the file ends with them
//
// Refused (ERR_NOT_SUPPORTED): a file of 13 bytes or less, or not longer than its palette and 5; another magic or
// depth; a width or height outside its range; a file other than R x H + P + 13 bytes. ERR_OPEN when the input or
// its container's block cannot be had; ERR_NO_MEMORY; ERR_CANCELLED. Transparent: palette index 0, or black.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "grp_rows.h"
#include "le_loads.h"
#include "szdd.h"

namespace {

constexpr uint32_t PALETTE_OFFSET = 5;

struct grp_format : grp_frame<szdd_bytestream> {
    static bool check_picture(szdd_bytestream& s, grp_header& h, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= 13) return false;
        BYTE head[5];
        if (s.read(head, 5) != 5 || memcmp(head, "GRP", 3) != 0) return false;
        const uint32_t depth = load_u16le(head + 3);
        if (depth != 8 && depth != 24) return false;
        const uint32_t palette = depth == 8 ? 768 : 0;
        if (size <= palette + 5) return false;
        s.seek(PALETTE_OFFSET + palette, SEEK_FROM_START);
        const uint32_t width = s.read_u32le(), height = s.read_u32le();
        if (width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF) return false;
        const uint32_t row = depth == 8 ? width : 3 * width;
        if ((uint64_t)row * height + palette + 13 != size) return false;

        h.row_bytes = row;
        if (info) {
            fill_picture_header(info, (LONG)width, (LONG)height, (WORD)depth, 0);
            if (depth == 8) {
                s.seek(PALETTE_OFFSET, SEEK_FROM_START);
                read_rgb_palette(s, info, 3);
            }
        }
        s.seek(13 + palette, SEEK_FROM_START);
        return true;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(grp_format)
