// Sample BBM pictures: an 8-bit sunset stored with its first kilobyte inverted, and the same SZDD-packed.
#include "bbm_writer.h"
#include "bmp_writer.h"
#include "samples.h"
#include "szdd_writer.h"

namespace {

// 48 x 32: a sky fading from dark blue to orange over a sea, with a round sun; 64 palette entries.
bytes sunset_bitmap() {
    bmp_image img;
    img.width = 48;
    img.height = 32;
    img.bit_count = 8;
    for (uint32_t i = 0; i < 32; i++) img.palette.push_back((i * 8) << 16 | (i * 4) << 8 | (160 - i * 4));
    for (uint32_t i = 0; i < 16; i++) img.palette.push_back((i * 4) << 8 | (96 + i * 8));
    for (uint32_t i = 0; i < 16; i++) img.palette.push_back(0xFF0000 | (200 + i * 3) << 8 | i * 8);
    for (int y = 0; y < img.height; y++) {
        bytes row;
        for (int x = 0; x < img.width; x++) {
            int dx = x - 30, dy = y - 17;
            if (dx * dx + dy * dy < 36)
                row.push_back((uint8_t)(48 + (dx * dx + dy * dy) * 15 / 36));
            else if (y >= 20)
                row.push_back((uint8_t)(32 + (y - 20 + x % 3) % 16));
            else
                row.push_back((uint8_t)(y * 31 / 19));
        }
        img.rows.push_back(row);
    }
    return make_bmp(img);
}

}  // namespace

VMX_SAMPLES(bbm_pic, "bbm-pic") {
    bytes inverted = bbm_invert(sunset_bitmap());
    return {{"sunset.BBM", inverted}, {"sunset.ZBM", szdd_pack(inverted)}};
}
