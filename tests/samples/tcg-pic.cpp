// Sample TCG pictures: a colour dusk sky as a JPEG body and a 16-colour tiled floor as a MAG body.
#include "jpeg_writer.h"
#include "mag_writer.h"
#include "samples.h"

namespace {

bytes tcg_file(const bytes& body, uint8_t kind) {
    bytes b;
    put_str(b, "TCG10000C-lab");
    put_u16le(b, 0);
    put_u8(b, kind);
    for (uint8_t c : body) b.push_back((uint8_t)~c);
    return b;
}

// 64 x 40: a sky from violet to orange above dark hills.
jpeg_image dusk() {
    jpeg_image img;
    img.width = 64;
    img.height = 40;
    img.components = 3;
    for (uint32_t y = 0; y < 40; y++)
        for (uint32_t x = 0; x < 64; x++) {
            uint32_t hill = 28 + (x * 7 % 23) / 4 - (x / 16 % 2) * 3;
            bool ground = y >= hill;
            img.samples.push_back(ground ? 30 : (uint8_t)(90 + y * 4));
            img.samples.push_back(ground ? 40 : (uint8_t)(40 + y * 3));
            img.samples.push_back(ground ? 35 : (uint8_t)(140 - y * 2));
        }
    return img;
}

// 64 x 32 at 16 colours: a checkered floor with a lighter border.
mag_picture floor_tiles() {
    mag_picture pic;
    pic.width = 64;
    pic.height = 32;
    pic.depth = 4;
    for (uint32_t y = 0; y < 32; y++) {
        bytes line(32);
        for (uint32_t x = 0; x < 64; x++) {
            uint32_t v = (x < 2 || x >= 62 || y < 2 || y >= 30) ? 15 : ((x / 8 + y / 8) % 2 ? 4 : 9) + (x + y) % 3;
            line[x / 2] |= (uint8_t)(x % 2 ? v : v << 4);
        }
        pic.lines.push_back(line);
    }
    return pic;
}

}  // namespace

VMX_SAMPLES(tcg_pic, "tcg-pic") {
    palette24 pal;
    for (uint32_t i = 0; i < 16; i++) pal.push_back((i * 16) << 16 | (i * 14) << 8 | (i * 10));
    mag_picture tiles = floor_tiles();
    return {{"dusk.TCG", tcg_file(make_jpeg(dusk()), 0x00)},
            {"tiles.TCG", tcg_file(make_maki02(tiles, mag_encode(tiles), pal), 0xFF)}};
}
