// Helpers of the packed-picture tests.
#include "packed_pictures.h"

void expect_refused(plugin_runner& p, const bytes& valid, const std::vector<damage>& changes) {
    for (const damage& d : changes) {
        SCOPED_TRACE(d.name);
        // Each change starts from a fresh copy of the valid file, so damages never accumulate.
        bytes f = valid;
        d.change(f);
        expect_refused(p, f);
    }
}

damage_sweep refusals_only() {
    damage_sweep how;
    how.allowed = {ERR_NOT_SUPPORTED};
    return how;
}

damage_sweep any_size() {
    damage_sweep how;
    how.allowed = {ERR_NOT_SUPPORTED, ERR_NO_MEMORY};
    // Besides refusals, allows `ERR_NO_MEMORY` and pictures larger than the host size.
    how.beyond_host_size = true;
    return how;
}

bytes info_header(int32_t width, int32_t height, uint16_t bit_count, uint32_t size_image, uint32_t colours_used,
                  uint32_t colours_important) {
    bytes b;
    // Fields in `BITMAPINFOHEADER` order: size 40, width, height, planes 1, bit count, compression
    // 0 (`BI_RGB`), image size, 2835 pixels per metre each way, then the colour counts.
    put_u32le(b, 40);
    // The cast keeps the two's-complement bits, so a negative height (top-down) is stored as such.
    put_u32le(b, (uint32_t)width);
    put_u32le(b, (uint32_t)height);
    put_u16le(b, 1);
    put_u16le(b, bit_count);
    put_u32le(b, 0);
    put_u32le(b, size_image);
    put_u32le(b, 2835);
    put_u32le(b, 2835);
    put_u32le(b, colours_used);
    put_u32le(b, colours_important);
    return b;
}
