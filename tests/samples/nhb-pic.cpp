// Sample NHB picture: an 8-bit tiled floor stored without the bitmap file header.
#include "bmp_writer.h"
#include "samples.h"

VMX_SAMPLES(nhb_pic, "nhb-pic") {
    bmp_image img;
    img.width = 40;
    img.height = 30;
    img.bit_count = 8;
    // Sixteen warm greys: v runs from 96 to 216 in steps of 8, with green 20 below red and blue 50
    // below red, so entry 0 is 96, 76, 46 and every channel stays within a byte.
    for (uint32_t i = 0; i < 16; i++) {
        uint32_t v = 96 + i * 8;
        img.palette.push_back(v << 16 | (v - 20) << 8 | (v - 50));
    }
    for (int y = 0; y < img.height; y++) {
        bytes row;
        for (int x = 0; x < img.width; x++) {
            bool grout = x % 10 == 0 || y % 10 == 0;
            bool dark = (x / 10 + y / 10) % 2 != 0;
            // Every index stays under 16, inside the palette: grout takes 0, dark tiles 4 to 7 and
            // light tiles 12 to 15, so the tiles get a small diagonal or product texture.
            row.push_back((uint8_t)(grout ? 0 : dark ? 4 + (x + y) % 4 : 12 + (x * y) % 4));
        }
        img.rows.push_back(row);
    }
    bmp_options bare;
    bare.file_header = false;
    return {{"floor.NHB", make_bmp(img, bare)}};
}
