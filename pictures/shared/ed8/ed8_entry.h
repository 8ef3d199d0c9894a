// The entry functions of the ED8 family (also ps1-pic's): the plain picture frame over a bit reader, yes/no check.
#pragma once

#include <type_traits>
#include <utility>

#include "frames.h"

// F as for VMX_PICTURE_EXPORTS, with a check that answers yes or no: IsSupported gives ERR_OK or
// ERR_NOT_SUPPORTED, and GetPicture ERR_NOT_SUPPORTED for a refused header.
template <class F>
constexpr bool ed8_entry_hooks_fit() {
    using S = typename frame_detail::stream_of<F>::type;
    using H = typename frame_detail::header_of<F>::type;
    return std::is_same<decltype(F::check_picture(std::declval<S&>(), std::declval<H&>(), nullptr)), bool>::value;
}

#define VMX_ED8_EXPORTS(F)                                                                   \
    static_assert(ed8_entry_hooks_fit<F>(), "the ED8 entries take a yes-or-no check_picture"); \
    VMX_PICTURE_EXPORTS(F)
