// Sample sector archive of VSP-type pictures: two 256-colour pictures and a four-plane one behind a table that
// begins with the 0xFE shift.
#include "samples.h"
#include "sector_archive_writer.h"
#include "vsp_writer.h"

namespace {

bytes picture256(uint32_t seed) {
    vsp256_fields s;
    s.x2 = 23;
    s.y2 = 15;
    for (int i = 0; i < 768; i++) s.palette[i] = (uint8_t)(i * seed);
    for (uint32_t y = 0; y < 16; y++) {
        s.codes.insert(s.codes.end(), {0xFD, 4, (uint8_t)(y * seed)});
        for (uint32_t x = 8; x < 24; x++) s.codes.push_back((uint8_t)((x * seed + y) % 0xF8));
    }
    return vsp256_file(s);
}

bytes planes4() {
    vsp_columns_fields s;
    s.x2 = 2;
    s.y2 = 16;
    for (int i = 0; i < 48; i++) s.palette[i] = (uint8_t)(i % 16);
    for (int column = 0; column < 2; column++)
        for (int plane = 0; plane < 4; plane++) s.codes.insert(s.codes.end(), {1, 15, (uint8_t)(0x11 << (plane + column) % 4)});
    return vsp_columns_file(s);
}

}  // namespace

VMX_SAMPLES(alicedat_arc, "alicedat-arc") {
    sector_archive_layout layout;
    layout.shift = true;
    layout.members = {picture256(3), planes4(), picture256(7)};
    return {{"pictures.DAT", build_sector_archive(layout).file}};
}
