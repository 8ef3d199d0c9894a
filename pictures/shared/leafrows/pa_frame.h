// The P-A entry frame: IsSupported and GetPicture over a plain stream and three hooks without a format header.
#pragma once

#include "frames.h"

// F supplies
//   static ERRCODE check_picture(bytestream&, _pixelinfo* or null);   ERR_OK or ERR_NOT_SUPPORTED
//   static void fill_pixelinfo(bytestream&, _pixelinfo*);
//   static ERRCODE decode_picture(bytestream&, _pixelinfo*, _callbackinfo*, BYTE**);
template <class F>
struct pa_frame {
    static ERRCODE check_picture(bytestream& s, no_header&, _pixelinfo* info) { return F::check_picture(s, info); }
    static void fill_pixelinfo(bytestream& s, no_header&, _pixelinfo* info) { F::fill_pixelinfo(s, info); }
    static ERRCODE decode_picture(bytestream& s, no_header&, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return F::decode_picture(s, info, cb, bits);
    }
};

// IsSupported alone, for plug-ins that take only this half of the frame.
template <class F>
ERRCODE pa_is_supported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb) {
    return picture_is_supported<pa_frame<F>>(file_name, file_handle, offset, cb);
}

#define VMX_PA_EXPORTS(F) VMX_PICTURE_EXPORTS(pa_frame<F>)
