// G16 pictures: 15-bit pixel words packed with the G24 family's LZSS code, in two header forms.
//
//   plain:   0  x, y            u16 each, below 0x7FFF
//            4  width, height   u16 each, 1..0x7FFF
//            8  LZSS code of height rows of width words, bottom row first
//   "EMVs":  0  "EMVs" (a picture the EMV archive plug-in wrote)
//            4  x, y; 8  width, height (as above)
//            12 LZSS code of the rows, top row first
//
// Words: blue bits 0-4, green 5-9, red 10-14. Rows have no padding; the code must make exactly them.
//
// Failures: ERR_NOT_SUPPORTED for a field out of range and for code that does not make exactly the rows;
// ERR_NO_MEMORY, ERR_CANCELLED.
#include "frames.h"
#include "g24_code.h"
#include "picture_rows.h"
#include "word_pixels.h"

namespace {

constexpr uint32_t PLAIN_HEADER_SIZE = 8;
constexpr uint32_t EMVS_HEADER_SIZE = 12;

// What the check learns for the decoder: the header form.
struct g16_form {
    bool emvs;  // rows top row first
};

struct g16_format {
    using header_type = g16_form;

    static ERRCODE check_picture(bytestream& s, g16_form& form, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= PLAIN_HEADER_SIZE) return ERR_NOT_SUPPORTED;
        uint32_t x = s.read_u16le(), y = s.read_u16le();
        form.emvs = x == 0x4D45 && y == 0x7356;  // "EMVs"
        if (form.emvs) {
            if (size <= EMVS_HEADER_SIZE) return ERR_NOT_SUPPORTED;
            x = s.read_u16le();
            y = s.read_u16le();
        }
        const uint32_t width = s.read_u16le(), height = s.read_u16le();
        if (x >= 0x7FFF || y >= 0x7FFF || width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF)
            return ERR_NOT_SUPPORTED;
        ERRCODE r = g24_scan(s, 2 * width, height, g24_end::exact);
        if (r != ERR_OK) return r;
        if (info) set_picture_place(info, x, y, width, height);
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream&, g16_form&, _pixelinfo* info) { fill_pixelinfo_words(info, 15); }

    static ERRCODE decode_picture(bytestream& s, g16_form& form, _pixelinfo* info, _callbackinfo* cb,
                                  BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth;
        BYTE* words = heap_alloc_array(width, 2);
        if (!words) return ERR_NO_MEMORY;
        g24_decoder code(s);
        ERRCODE r = make_picture_rows(info, 24, form.emvs, cb, bits, [&](BYTE* row, uint32_t) {
            const uint32_t got = code.decode(s, words, 2 * width);
            for (uint32_t i = got; i < 2 * width; i++) words[i] = 0;
            words_to_bgr(words, width, row, RGB555);
        });
        heap_free(words);
        return r;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(g16_format)
