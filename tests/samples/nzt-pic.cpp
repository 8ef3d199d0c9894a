// A sample NZT picture: a 16-colour title card on a 640 x 400 screen, MAG-coded with its ends swapped.
#include "mag_writer.h"
#include "samples.h"

VMX_SAMPLES(nzt_pic, "nzt-pic") {
    mag_picture pic;
    pic.width = 80;
    pic.height = 32;
    pic.depth = 4;
    for (uint32_t y = 0; y < 32; y++) {
        bytes line(40);
        for (uint32_t x = 0; x < 80; x++) {
            // A frame, a band of stripes and a soft vertical shade.
            uint32_t v = (x < 3 || x >= 77 || y < 3 || y >= 29) ? 14 : (y >= 12 && y < 20 && x % 6 < 3) ? 11
                                                                                                       : y / 4;
            line[x / 2] |= (uint8_t)(x % 2 ? v : v << 4);
        }
        pic.lines.push_back(line);
    }
    palette24 pal;
    for (uint32_t i = 0; i < 16; i++) pal.push_back((i * 8) << 16 | (i * 12) << 8 | (120 + i * 8));
    maki02_options opt;
    opt.end_y_first = true;
    opt.x_start = 280;
    opt.y_start = 184;
    return {{"title.NZT", make_maki02(pic, mag_encode(pic), pal, opt)}};
}
