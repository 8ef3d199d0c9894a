// A test-only multi-picture plug-in that does, on request, what the fuzz driver must catch without a sanitizer's
// help. An input starting with 'T' gives two 8-bit pictures of 32768 x 32768, 2 GiB together, one byte past the
// total the frame holds a file's pictures to; anything else gives one picture of 1 x 1. The blocks are never
// written, so their pages cost nothing.
#include <cstdio>
#include <cstdlib>

#include "first_byte.h"
#include "plugin_api.h"

extern "C" VMX_EXPORT ERRCODE IsSupported(const char*, HANDLE, int, _callbackinfo*) { return ERR_OK; }

extern "C" VMX_EXPORT ERRCODE GetMultiPicture(const char* file_name, HANDLE, int, int* count, _pixelinfo*** infos,
                                              BYTE*** bits_list, _callbackinfo*) {
    const bool past_the_total = first_byte(file_name) == 'T';
    const int n = past_the_total ? 2 : 1;
    const LONG side = past_the_total ? 32768 : 1;
    auto** list = (_pixelinfo**)calloc((size_t)n, sizeof(void*));
    auto** bits = (BYTE**)calloc((size_t)n, sizeof(void*));
    for (int i = 0; i < n; i++) {
        list[i] = (_pixelinfo*)calloc(1, sizeof(_pixelinfo));
        list[i]->transparent[3] = 0xFF;
        BITMAPINFOHEADER& h = list[i]->header;
        h.biSize = 40;
        h.biWidth = side;
        h.biHeight = side;
        h.biPlanes = 1;
        h.biBitCount = 8;
        bits[i] = (BYTE*)calloc(1, side == 1 ? 4 : (size_t)side * (size_t)side);
    }
    *count = n;
    *infos = list;
    *bits_list = bits;
    return ERR_OK;
}
