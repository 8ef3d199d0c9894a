// CGR pictures: a palette and raw 8-bit rows, plain or inside an "IEL1" container.
//
//   [IEL1 container]  optional, unpacked when the stream opens (iel.cpp)
//   0      palette: 256 x red, green, blue, one byte not used
//   1024   512 bytes not examined
//   1536   u32 width W, 1..0x7FFF
//   1540   u32 height H, 1..0x7FFF
//   1544   u32 not examined
//   1548   rows of W bytes, top row first, no padding; the file ends with them
//
// Refused (ERR_NOT_SUPPORTED): a file of 1548 bytes or less; a width or height outside its range; a file other
// than W x H + 1548 bytes. ERR_OPEN when the input or its container's block cannot be had; ERR_NO_MEMORY;
// ERR_CANCELLED. Transparent: palette index 0.
#include "checked.h"
#include "frames.h"
#include "grp_rows.h"
#include "iel.h"

namespace {

constexpr uint32_t SIZE_OFFSET = 1536;
constexpr uint32_t ROWS_OFFSET = 1548;

struct cgr_format : grp_frame<iel_bytestream> {
    static bool check_picture(iel_bytestream& s, grp_header& h, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= ROWS_OFFSET) return false;
        s.seek(SIZE_OFFSET, SEEK_FROM_START);
        const uint32_t width = s.read_u32le(), height = s.read_u32le();
        s.read_u32le();
        if (width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF) return false;
        if ((uint64_t)width * height + ROWS_OFFSET != size) return false;

        h.row_bytes = width;
        if (info) {
            fill_picture_header(info, (LONG)width, (LONG)height, 8, 0);
            s.seek(0, SEEK_FROM_START);
            read_rgb_palette(s, info, 4);
        }
        s.seek(ROWS_OFFSET, SEEK_FROM_START);
        return true;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(cgr_format)
