// PD7 pictures: the 16-code table of the planar column codes (pd.cpp has the layout and the refusals).
#include "frames.h"
#include "pd.h"

namespace {

struct pd7_format {
    static constexpr unsigned options = FRAME_SINGLE_HOOK;

    static ERRCODE read_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits, bool decode) {
        return read_pd_picture(s, info, cb, bits, decode, pd_kind::pd7);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(pd7_format)
