// NHB pictures: Windows bitmaps stored without the 14-byte file header.
//
//   0   12 or 40   core or info header
//   ..             palette, then pixel rows, as in any bitmap
//
// Check and decoder are the BMP reader's; a file that cannot be opened is simply not one of ours.
#include "dib.h"
#include "frames.h"

namespace {

struct nhb_format {
    using header_type = BITMAPDATA;
    static constexpr unsigned options = FRAME_CHECK_FILLS_INFO | FRAME_BMP_DECODER | FRAME_OPEN_FAILURE_NOT_SUPPORTED;

    static bool check_picture(bytestream& s, BITMAPDATA& bmd, _pixelinfo* info) {
        return DIB_FormatCheck(s, bmd, true, info, true);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(nhb_format)
