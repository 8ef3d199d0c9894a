// Sample MX2 pictures: a sunset without a mask, and with a masked window (kind 2).
#include "bitcoded_scenes.h"
#include "petit_writer.h"
#include "samples.h"

VMX_SAMPLES(mx2_pic, "mx2-pic") {
    // Rows of 50 indices are padded to 52 bytes, and each mask row takes 8 bytes, 64 bits, enough
    // for 50 pixels.
    const uint16_t width = 50, height = 30, stride = 52, mask_row = 8;
    mx2_file f;
    f.width = width;
    f.height = height;
    f.palette = sunset_palette(256);
    const bytes top_down = sunset_indices(width, height, 180);
    bytes rows;
    // Rows go in bottom first, each followed by two zero bytes.
    for (int y = height - 1; y >= 0; y--) {
        rows.insert(rows.end(), top_down.begin() + y * width, top_down.begin() + (y + 1) * width);
        rows.resize(rows.size() + stride - width, 0);
    }
    f.pixel_code = encode_mx2_pairs(rows);
    const bytes plain = make_mx2(f);
    bytes mask((size_t)mask_row * height, 0);
    // Sets rows 5-14 and columns 10-29, with the leftmost pixel in the top bit; x = 10 is byte 1,
    // bit 0x20.
    for (int y = 5; y < 15; y++)
        for (int x = 10; x < 30; x++) mask[(size_t)y * mask_row + x / 8] |= (uint8_t)(0x80 >> (x % 8));
    f.kind = 2;
    f.mask_code = encode_mx2_pairs(mask);
    return {{"sunset.MX2", plain}, {"window.MX2", make_mx2(f)}};
}
