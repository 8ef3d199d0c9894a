// The GP frame: gpp-pic's IsSupported and GetPicture over a bitstream, a yes-or-no check and a fill hook.
// Other pictures take its GetPicture with their own hooks (and an IsSupported of their own).
#pragma once

#include <type_traits>
#include <utility>

#include "bitstreams.h"
#include "frames.h"

template <class F>
constexpr bool gp_frame_hooks_fit() {
    using S = typename frame_detail::stream_of<F>::type;
    using H = typename frame_detail::header_of<F>::type;
    // FRAME_OPEN_ANSWER_2 belongs to an IsSupported taken from elsewhere; this GetPicture does not look at it.
    return std::is_base_of<bitstream, S>::value &&
           std::is_same<decltype(F::check_picture(std::declval<S&>(), std::declval<H&>(), nullptr)), bool>::value &&
           (frame_detail::options_of<F>::value & ~FRAME_OPEN_ANSWER_2) == 0;
}

// Opens the file (ERR_OPEN when it cannot), runs the check into a scratch header that is thrown away, and
// answers ERR_OK or ERR_NOT_SUPPORTED.
template <class F>
ERRCODE gp_is_supported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb) {
    static_assert(gp_frame_hooks_fit<F>(), "the GP frame takes a yes-or-no check over a bitstream and a fill hook");
    typename frame_detail::stream_of<F>::type s(cb);
    if (!s.open_handle_auto(file_name, file_handle, (uint32_t)offset)) {
        s.close();
        return ERR_OPEN;
    }
    typename frame_detail::header_of<F>::type header{};
    _pixelinfo scratch{};
    const bool ok = F::check_picture(s, header, &scratch);
    s.close();
    return ok ? ERR_OK : ERR_NOT_SUPPORTED;
}

// Open, check into a new header block, fill it, decode: the standard picture frame.
template <class F>
ERRCODE gp_get_picture(const char* file_name, HANDLE file_handle, int offset, _pixelinfo** info, BYTE** bits,
                       _callbackinfo* cb) {
    static_assert(gp_frame_hooks_fit<F>(), "the GP frame takes a yes-or-no check over a bitstream and a fill hook");
    return get_picture<F>(file_name, file_handle, offset, info, bits, cb);
}

#define VMX_GP_GET_PICTURE_EXPORT(F)                                                                       \
    extern "C" VMX_EXPORT ERRCODE GetPicture(const char* file_name, HANDLE file_handle, int offset,          \
                                             _pixelinfo** info, BYTE** bits, _callbackinfo* cb) {          \
        return gp_get_picture<F>(file_name, file_handle, offset, info, bits, cb);                         \
    }

#define VMX_GP_EXPORTS(F)                                                                                   \
    extern "C" VMX_EXPORT ERRCODE IsSupported(const char* file_name, HANDLE file_handle, int offset,         \
                                              _callbackinfo* cb) {                                        \
        return gp_is_supported<F>(file_name, file_handle, offset, cb);                                    \
    }                                                                                                      \
    VMX_GP_GET_PICTURE_EXPORT(F)
