// Column run-length strips, one loop for the three pixel forms.
#include "strip_rle.h"

#include <cstring>

#include "counted_bytes.h"

namespace {

constexpr uint32_t STRIP_ROWS = 8;

// stored: bytes of a pixel value in the data; placed: bytes it takes in the block (a grey byte becomes three).
bool decode_strip(bytestream& s, BYTE* dest, uint32_t stride, uint32_t width, uint32_t stored, uint32_t placed) {
    counted_bytes in(s);
    uint32_t count = 0;
    bool run = false;
    BYTE value[3] = {};
    // Reads one pixel value of the data in its placed form; false when the data does not hold all of it.
    auto read_value = [&]() {
        in.take(value, stored);
        if (stored == 1 && placed == 3) value[1] = value[2] = value[0];
        return !in.ran_out;
    };
    for (uint32_t x = 0; x < width; x++) {
        BYTE* target = dest + (uint64_t)x * placed;
        for (uint32_t row = 0; row < STRIP_ROWS; row++, target += stride) {
            while (count == 0) {
                uint32_t c = in.next();
                c |= (uint32_t)in.next() << 8;
                if (in.ran_out) return false;
                count = c & 0x7FFFu;
                run = (c & 0x8000u) != 0;
                if (run && !read_value()) return false;
            }
            if (!run && !read_value()) return false;
            memcpy(target, value, placed);
            count--;
        }
    }
    return true;
}

}  // namespace

bool decode_strip_rle8(bytestream& s, BYTE* dest, uint32_t stride, uint32_t width) {
    return decode_strip(s, dest, stride, width, 1, 1);
}

bool decode_strip_rle24(bytestream& s, BYTE* dest, uint32_t stride, uint32_t width) {
    return decode_strip(s, dest, stride, width, 3, 3);
}

bool decode_strip_grey24(bytestream& s, BYTE* dest, uint32_t stride, uint32_t width) {
    return decode_strip(s, dest, stride, width, 1, 3);
}
