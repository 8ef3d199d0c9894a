// The GP4 entries: gp4-pic's IsSupported (also the entry of pictures that only check, with their own hook) and
// GetPicture (also of pictures whose check fills the whole header, as the GP4 search does).
#pragma once

#include <type_traits>
#include <utility>

#include "frames.h"

// IsSupported answers ERR_NOT_SUPPORTED, not ERR_OPEN, when the file cannot be opened; GetPicture runs no fill
// hook.
constexpr unsigned GP4_FRAME_OPTIONS = FRAME_OPEN_ANSWER_2 | FRAME_NO_FILL;

template <class F>
constexpr bool gp4_check_fits() {
    using S = typename frame_detail::stream_of<F>::type;
    using H = typename frame_detail::header_of<F>::type;
    return std::is_base_of<bitstream, S>::value &&
           std::is_same<decltype(F::check_picture(std::declval<S&>(), std::declval<H&>(), nullptr)), bool>::value;
}

template <class F>
ERRCODE gp4_is_supported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb) {
    static_assert(gp4_check_fits<F>() && (frame_detail::options_of<F>::value & FRAME_OPEN_ANSWER_2) != 0,
                  "the GP4 IsSupported takes a yes-or-no check over a bitstream and FRAME_OPEN_ANSWER_2");
    return picture_is_supported<F>(file_name, file_handle, offset, cb);
}

template <class F>
ERRCODE gp4_get_picture(const char* file_name, HANDLE file_handle, int offset, _pixelinfo** info, BYTE** bits,
                        _callbackinfo* cb) {
    static_assert(gp4_check_fits<F>() && frame_detail::options_of<F>::value == GP4_FRAME_OPTIONS,
                  "the GP4 GetPicture takes a yes-or-no check over a bitstream that fills the whole header");
    return get_picture<F>(file_name, file_handle, offset, info, bits, cb);
}

#define VMX_GP4_EXPORTS(F)                                                                                  \
    extern "C" VMX_EXPORT ERRCODE IsSupported(const char* file_name, HANDLE file_handle, int offset,         \
                                              _callbackinfo* cb) {                                        \
        return gp4_is_supported<F>(file_name, file_handle, offset, cb);                                   \
    }                                                                                                      \
    extern "C" VMX_EXPORT ERRCODE GetPicture(const char* file_name, HANDLE file_handle, int offset,          \
                                             _pixelinfo** info, BYTE** bits, _callbackinfo* cb) {          \
        return gp4_get_picture<F>(file_name, file_handle, offset, info, bits, cb);                        \
    }
