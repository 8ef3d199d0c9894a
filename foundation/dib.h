// The BMP reader: header check into BITMAPDATA and _pixelinfo, and the pixel conversion.
#pragma once

#include <cstdint>

#include "bytestream.h"

struct BITMAPDATA {
    uint32_t compression;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
    uint32_t depth;        // the file's bits per pixel (0 for the 12-byte header)
    uint32_t red_mask, green_mask, blue_mask;
    uint32_t red_bits, green_bits, blue_bits;
    uint32_t red_shift, green_shift, blue_shift;
    bool top_down;
};

extern "C" {
VMX_EXPORT bool DIB_FormatCheck(bytestream& s, BITMAPDATA& bmd, bool allow_no_magic, _pixelinfo* info,
                                bool no_file_header);
VMX_EXPORT ERRCODE DIB_MakePixel(bytestream& s, BITMAPDATA& bmd, _pixelinfo* info, const _callbackinfo* cb,
                                 BYTE** bits);
}
