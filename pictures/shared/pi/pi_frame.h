// The P-I entry frame: IsSupported and GetPicture over a bit reader, a format header and a yes-or-no check.
#pragma once

#include <type_traits>
#include <utility>

#include "frames.h"

// F as for VMX_PICTURE_EXPORTS: stream_type, header_type (filled by the check, read by the decoder),
// bool check_picture, fill_pixelinfo and decode_picture.
template <class F>
constexpr bool pi_frame_hooks_fit() {
    using S = typename frame_detail::stream_of<F>::type;
    using H = typename frame_detail::header_of<F>::type;
    return std::is_same<decltype(F::check_picture(std::declval<S&>(), std::declval<H&>(), nullptr)), bool>::value &&
           frame_detail::options_of<F>::value == 0;
}

// IsSupported alone, for plug-ins that take only this half of the frame.
template <class F>
ERRCODE pi_is_supported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb) {
    static_assert(pi_frame_hooks_fit<F>(), "the P-I frame takes a yes-or-no check_picture and no options");
    return picture_is_supported<F>(file_name, file_handle, offset, cb);
}

#define VMX_PI_EXPORTS(F)                                                                                   \
    static_assert(pi_frame_hooks_fit<F>(), "the P-I frame takes a yes-or-no check_picture and no options"); \
    VMX_PICTURE_EXPORTS(F)
