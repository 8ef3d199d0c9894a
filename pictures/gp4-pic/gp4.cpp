// GP4 pictures: 16 colours, at most 640 x 400, coded in 4-pixel columns; the format, its header placements
// and its checks are described in pictures/shared/gp4/gp4.h, which other plug-ins share.
//
// Failures: ERR_NOT_SUPPORTED from IsSupported for a file that cannot be opened, a header in no placement, or
// a pixel bit stream whose columns do not add up to the height (or whose nibble codes run past a table, or
// whose data ends early); ERR_OPEN from GetPicture for a file that cannot be opened; ERR_NO_MEMORY;
// ERR_CANCELLED.
#include "frames.h"
#include "gp4.h"

namespace {

struct gp4_format {
    using stream_type = bitstream;
    static constexpr unsigned options = GP4_ENTRY_OPTIONS;

    static bool check_picture(bitstream& s, _pixelinfo* info) {
        return find_gp4_header(s, info, gp4_search::any_placement);
    }

    static ERRCODE decode_picture(bitstream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return decode_gp4_picture(s, info, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(gp4_format)
