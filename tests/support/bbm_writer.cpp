// BBM files for tests and samples.
#include "bbm_writer.h"

bytes bbm_invert(const bytes& bmp_file) {
    bytes out = bmp_file;
    bool eight_bit = out.size() > 29 && (out[28] | out[29] << 8) == 8;
    size_t end = eight_bit ? 1000 : 100;
    for (size_t i = 0; i < end && i < out.size(); i++) out[i] ^= 0xFF;
    return out;
}
