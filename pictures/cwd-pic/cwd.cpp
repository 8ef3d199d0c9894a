// CWD and CWL pictures: 15-bit pixel words behind a text-tagged header, the file optionally inside an SZDD
// container (the stream unpacks it when opened).
//
//   0   "cwd format  - version 1.00 -"
//   28  16 bytes, not read
//   44  w   u32 stored width
//   48  h   u32 stored height
//   52  a   u8 size adjustment
//   53  3 bytes, not read
//   56  W x H words, top row first: blue bits 0-4, green 5-9, red 10-14
//
// The sizes are stored as negative numbers: W = w + a + 9626 and H = h + a + 9626 in 32-bit arithmetic that
// wraps (a picture 392 pixels wide stores w = 0xFFFFDBEC with a = 2).
//
// Failures: ERR_NOT_SUPPORTED for a wrong text, W or H outside 1..0x7FFF, or a file size other than
// 56 + 2 x W x H; ERR_OPEN when an SZDD block cannot be had; ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "frames.h"
#include "le_loads.h"
#include "word_pixels.h"
#include "picture_rows.h"
#include "szdd.h"

namespace {

constexpr uint32_t CWD_HEADER_SIZE = 56;
constexpr char CWD_TEXT[] = "cwd format  - version 1.00 -";
constexpr uint32_t CWD_TEXT_LENGTH = 28;
// What the format adds to both stored sizes (modulo 2^32).
constexpr uint32_t CWD_SIZE_BIAS = 9626;

struct cwd_format {
    using stream_type = szdd_bytestream;
    static constexpr unsigned options = FRAME_CHECK_FILLS_INFO | FRAME_CHECK_FAILURE_NOT_SUPPORTED;

    static ERRCODE check_picture(bytestream& s, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= CWD_HEADER_SIZE) return ERR_NOT_SUPPORTED;
        BYTE header[CWD_HEADER_SIZE];
        if (s.read(header, CWD_HEADER_SIZE) != CWD_HEADER_SIZE || memcmp(header, CWD_TEXT, CWD_TEXT_LENGTH) != 0)
            return ERR_NOT_SUPPORTED;
        const uint32_t w = load_u32le(header + 44);
        const uint32_t h = load_u32le(header + 48);
        const uint32_t a = header[52];
        // Unsigned arithmetic wraps as the format means it to.
        const uint32_t width = w + a + CWD_SIZE_BIAS, height = h + a + CWD_SIZE_BIAS;
        if (width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF ||
            size != CWD_HEADER_SIZE + 2ull * width * height)
            return ERR_NOT_SUPPORTED;
        if (info) {
            set_picture_place(info, 0, 0, width, height);
            fill_pixelinfo_words(info, 15);
        }
        return ERR_OK;
    }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return decode_word_rows(s, info, cb, bits, RGB555);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(cwd_format)
