// The check of PiasDATs pixel codes.
#include "piasdats_codes.h"

bool check_piasdats_codes(bytestream& s, uint32_t width, uint32_t height, uint32_t data_size) {
    int64_t owed = (int64_t)width * height;
    for (uint32_t left = data_size / 2; left > 0; left--) {
        if (owed == 0) return false;  // codes left over
        // Once a code has reached past the pixels, the codes after it are never read.
        if (owed < 0) return true;
        owed -= piasdats_code_pixels(s.read_u16le());
    }
    return owed <= 0;
}
