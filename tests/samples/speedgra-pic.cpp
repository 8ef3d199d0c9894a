// A sample GRA picture: a 256-colour meadow under a blue sky, MAG lines stored bottom row first.
#include "mag_writer.h"
#include "samples.h"

VMX_SAMPLES(speedgra_pic, "speedgra-pic") {
    mag_picture pic;
    pic.width = 64;
    pic.height = 36;
    pic.depth = 8;
    for (uint32_t y = 0; y < 36; y++) {
        bytes line;
        for (uint32_t x = 0; x < 64; x++) {
            uint32_t horizon = 18 + (x / 8) % 3;
            line.push_back((uint8_t)(y < horizon ? y * 2 : 128 + (y - horizon) * 3 + (x * 5 + y) % 4));
        }
        pic.lines.push_back(line);
    }
    palette24 pal(256, 0);
    for (uint32_t i = 0; i < 64; i++) pal[i] = (60 + i) << 16 | (120 + i) << 8 | 230;
    for (uint32_t i = 128; i < 200; i++) pal[i] = (40 + (i - 128)) << 16 | (150 - (i - 128)) << 8 | 40;
    mag_picture stored = mag_flip(pic);
    return {{"meadow.GRA", make_gra(stored, mag_encode(stored), pal)}};
}
