// PD8 pictures: the 24-code table of the planar column codes, with fills, twin planes and shifts (pd.cpp has
// the layout and the refusals).
#include "frames.h"
#include "pd.h"

namespace {

struct pd8_format {
    static constexpr unsigned options = FRAME_SINGLE_HOOK;

    static ERRCODE read_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits, bool decode) {
        return read_pd_picture(s, info, cb, bits, decode, pd_kind::pd8);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(pd8_format)
