// A sample SCG picture: a 256-colour garden with a path, MAG-coded behind the "C-lab." header.
#include "mag_writer.h"
#include "samples.h"

VMX_SAMPLES(scg_pic, "scg-pic") {
    mag_picture pic;
    pic.width = 64;
    pic.height = 40;
    pic.depth = 8;
    for (uint32_t y = 0; y < 40; y++) {
        bytes line;
        for (uint32_t x = 0; x < 64; x++) {
            // A diagonal path eight pixels wide, where x + y / 2 lies from 28 to 35.
            bool path = x + y / 2 >= 28 && x + y / 2 < 36;
            bool flower = (x * 13 + y * 7) % 29 == 0;
            line.push_back((uint8_t)(path ? 200 + y % 8 : flower ? 250 : 64 + (x / 4 + y / 5) % 32));
        }
        pic.lines.push_back(line);
    }
    // Only the ranges used by the picture get colours: grass 64 to 95, path 200 to 207 and flowers
    // 250; every other entry stays black.
    palette24 pal(256, 0);
    for (uint32_t i = 64; i < 96; i++) pal[i] = (20 + (i - 64) * 2) << 16 | (100 + (i - 64) * 4) << 8 | 30;
    for (uint32_t i = 200; i < 208; i++) pal[i] = (180 + (i - 200) * 5) << 16 | (150 + (i - 200) * 5) << 8 | 100;
    pal[250] = 0xF04080;
    return {{"garden.SCG", make_scg(pic, mag_encode(pic), pal, 16, 8)}};
}
