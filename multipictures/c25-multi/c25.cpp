// The C25 plug-in: sprite tables whose rows are plain pixels.
#include "c2x.h"
#include "frames.h"

namespace {

struct c25_format {
    using header_type = c2x_header;

    static bool check_multi(bytestream& s, c2x_header& h) { return c2x_check_multi(s, h, c2x_kind::c25); }
    static ERRCODE decode_multi(bytestream& s, c2x_header& h, _callbackinfo* cb, _pixelinfo** infos, BYTE** bits) {
        return c2x_decode_multi(s, h, c2x_kind::c25, cb, infos, bits);
    }
};

}  // namespace

VMX_MULTI_EXPORTS(c25_format)
