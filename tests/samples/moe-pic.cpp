// Sample MOE pictures: a 256-colour lantern as MMD and a 24-bit glow as run-length pixels.
#include "mag_writer.h"
#include "samples.h"

namespace {

// 48 x 40 at 64 colours: a lantern glowing in the dark.
bytes lantern() {
    mag_picture pic;
    pic.width = 48;
    pic.height = 40;
    pic.depth = 8;
    for (int y = 0; y < 40; y++) {
        bytes line;
        for (int x = 0; x < 48; x++) {
            // The body is a 12 x 18 box about (24, 20) cycling entries 60-63 row by row; around it
            // a halo of radius 20 fades as 40 - r2 / 10 (r2 = 399 gives 1), and the rest is 0.
            int dx = x - 24, dy = y - 20, r2 = dx * dx + dy * dy;
            bool body = dx >= -6 && dx < 6 && dy >= -9 && dy < 9;
            line.push_back((uint8_t)(body ? 60 + (dy + 9) % 4 : r2 < 400 ? 40 - r2 / 10 : 0));
        }
        pic.lines.push_back(line);
    }
    palette24 pal;
    for (uint32_t i = 0; i < 64; i++) pal.push_back((i * 4) << 16 | (i * 3) << 8 | i);
    return make_mmd(pic, mag_encode(pic), pal, 46);
}

// 40 x 30 at 24 bits: a warm radial glow; flat corners become repeat runs.
bytes glow() {
    const uint16_t w = 40, h = 30;
    bytes b;
    put_u16le(b, w);
    put_u16le(b, h);
    std::vector<uint32_t> px;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int r2 = (x - 20) * (x - 20) + (y - 15) * (y - 15);
            // v is 225 at the centre and 0 beyond radius 15; the centre becomes red 255, green
            // 180, blue 60.
            uint32_t v = r2 > 225 ? 0 : (uint32_t)(225 - r2);
            px.push_back(v * 255 / 225 << 16 | v * 180 / 225 << 8 | v * 60 / 225);
        }
    size_t i = 0;
    while (i < px.size()) {
        // Counts equal pixels from i, up to 127; below 3, a literal run is taken instead, ending
        // before the first pixel that equals its predecessor.
        size_t run = 1;
        while (i + run < px.size() && run < 127 && px[i + run] == px[i]) run++;
        if (run < 3) {
            run = 1;
            while (i + run < px.size() && run < 127 && px[i + run] != px[i + run - 1]) run++;
            put_u8(b, 0x80 | (uint32_t)run);
        } else {
            put_u8(b, (uint32_t)run);
        }
        // The flag is read back from the header just written: a literal run stores every pixel, a
        // repeat run stores one.
        size_t stored = b[b.size() - 1] & 0x80 ? run : 1;
        for (size_t k = 0; k < stored; k++) {
            uint32_t c = px[i + k];
            // Each pixel is written blue, green, red.
            put_u8(b, c & 0xFF);
            put_u8(b, c >> 8 & 0xFF);
            put_u8(b, c >> 16);
        }
        i += run;
    }
    return b;
}

}  // namespace

VMX_SAMPLES(moe_pic, "moe-pic") { return {{"lantern.MOE", lantern()}, {"glow.MOE", glow()}}; }
