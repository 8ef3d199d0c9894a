// HBI pictures: 16-bit pixel words as they are.
//
//   0   width, height   u32 each, 1..0x7FFF
//   8   width x height words, top row first: blue bits 0-4, green 5-10, red 11-15
//
// Failures: ERR_NOT_SUPPORTED for a size out of range or a file size other than 8 + 2 x width x height;
// ERR_NO_MEMORY, ERR_CANCELLED.
#include "word_pixels.h"
#include "frames.h"
#include "picture_rows.h"

namespace {

constexpr uint32_t HBI_HEADER_SIZE = 8;

struct hbi_format {
    static ERRCODE check_picture(bytestream& s, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= HBI_HEADER_SIZE) return ERR_NOT_SUPPORTED;
        const uint32_t width = s.read_u32le(), height = s.read_u32le();
        if (width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF ||
            size != HBI_HEADER_SIZE + 2ull * width * height)
            return ERR_NOT_SUPPORTED;
        if (info) set_picture_place(info, 0, 0, width, height);
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) { fill_pixelinfo_words(info, 16); }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return decode_word_rows(s, info, cb, bits, RGB565);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(hbi_format)
