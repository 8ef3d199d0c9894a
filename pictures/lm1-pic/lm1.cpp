// LM1 ("LM") pictures: 16-bit pixel words as they are.
//
//   0   u16 0x4D4C ("LM")
//   2   u16 1
//   4   u32 16
//   8   width, height   u32 each, 1..0x7FFF
//   16  width x height words, top row first: blue bits 0-4, green 6-10, red 11-15 (bit 5 unused)
//
// Failures: ERR_NOT_SUPPORTED for a wrong header, a size out of range or a file size other than 16 + 2 x width
// x height; ERR_NO_MEMORY, ERR_CANCELLED.
#include "word_pixels.h"
#include "frames.h"
#include "picture_rows.h"

namespace {

constexpr uint32_t LM1_HEADER_SIZE = 16;

struct lm1_format {
    static ERRCODE check_picture(bytestream& s, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= LM1_HEADER_SIZE) return ERR_NOT_SUPPORTED;
        const uint32_t magic = s.read_u16le(), version = s.read_u16le(), depth = s.read_u32le();
        const uint32_t width = s.read_u32le(), height = s.read_u32le();
        if (magic != 0x4D4C || version != 1 || depth != 16 || width < 1 || width > 0x7FFF || height < 1 ||
            height > 0x7FFF || size != LM1_HEADER_SIZE + 2ull * width * height)
            return ERR_NOT_SUPPORTED;
        if (info) set_picture_place(info, 0, 0, width, height);
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) { fill_pixelinfo_words(info, 15); }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return decode_word_rows(s, info, cb, bits, LM1_WORDS);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(lm1_format)
