// Sample GAINAX DAT picture: a 24-bit title card with a colour gradient and a band of stripes, LZSS-packed.
#include "bmp_writer.h"
#include "gainaxdat_writer.h"
#include "samples.h"

VMX_SAMPLES(gainaxdat_pic, "gainaxdat-pic") {
    bmp_image img;
    img.width = 48;
    img.height = 32;
    img.bit_count = 24;
    for (int y = 0; y < img.height; y++) {
        bytes row;
        for (int x = 0; x < img.width; x++) {
            bool band = y >= 12 && y < 20;
            uint8_t stripe = (x / 4) % 2 ? 240 : 32;
            row.push_back(band ? stripe : (uint8_t)(x * 5));
            row.push_back(band ? stripe : (uint8_t)(y * 8));
            row.push_back(band ? 255 : (uint8_t)(255 - x * 5));
        }
        img.rows.push_back(row);
    }
    return {{"TITLE.DAT", make_gainaxdat(make_bmp(img))}};
}
