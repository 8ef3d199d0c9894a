// Sample TacticsDATs pictures: a harbour as a scrambled JPEG, the same disguised as "BM", and a 256-colour
// map packed with the F0 run-length code.
#include "tactics_writer.h"
#include "bmp_writer.h"
#include "jpeg_writer.h"
#include "samples.h"

namespace {

// 64 x 48: sky, sea with ripples and a pier.
jpeg_image harbour() {
    jpeg_image img;
    img.width = 64;
    img.height = 48;
    img.components = 3;
    for (uint32_t y = 0; y < 48; y++)
        for (uint32_t x = 0; x < 64; x++) {
            bool sea = y >= 24, pier = x >= 40 && x < 46 && y >= 20;
            uint8_t ripple = sea && (x + y * 3) % 11 == 0 ? 40 : 0;
            img.samples.push_back(pier ? 110 : sea ? (uint8_t)(20 + ripple) : (uint8_t)(150 + y * 2));
            img.samples.push_back(pier ? 80 : sea ? (uint8_t)(70 + y + ripple) : (uint8_t)(190 + y));
            img.samples.push_back(pier ? 50 : sea ? (uint8_t)(140 + ripple) : 235);
        }
    return img;
}

// 48 x 32 at 8 bits: a map with coast, land and a road; long flat runs pack well.
bytes map_bitmap() {
    bmp_image img;
    img.width = 48;
    img.height = 32;
    img.bit_count = 8;
    for (uint32_t i = 0; i < 256; i++) img.palette.push_back(i < 16 ? 0x2040A0 + i * 0x0404 : 0x40A040 + (i % 16) * 0x0802);
    for (int y = 0; y < 32; y++) {
        bytes row;
        for (int x = 0; x < 48; x++) row.push_back((uint8_t)(x < 10 + y / 3 ? y % 4 : y == 20 ? 0xF0 : 16 + x / 12));
        img.rows.push_back(row);
    }
    return make_bmp(img);
}

}  // namespace

VMX_SAMPLES(tacticsdats_pic, "tacticsdats-pic") {
    bytes jpeg = make_jpeg(harbour());
    return {{"harbour.TacticsDATs", tactics_scramble(jpeg)},
            {"harbour.C18", tactics_disguise(jpeg)},
            {"map.TacticsDATs", f0_rle_pack(map_bitmap())}};
}
