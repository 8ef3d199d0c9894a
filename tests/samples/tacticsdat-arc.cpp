// A sample "YS ver1.00" archive: a scrambled JPEG, a plain bitmap, an F0-packed bitmap and a text member.
#include "tactics_writer.h"
#include "bmp_writer.h"
#include "jpeg_writer.h"
#include "samples.h"

namespace {

bytes bitmap(uint32_t shade) {
    bmp_image img;
    img.width = 32;
    img.height = 24;
    img.bit_count = 8;
    for (uint32_t i = 0; i < 256; i++) img.palette.push_back((i * shade & 0xFF) << 16 | i << 8 | (255 - i));
    for (int y = 0; y < 24; y++) {
        bytes row;
        for (int x = 0; x < 32; x++) row.push_back((uint8_t)((x / 8 + y / 6) % 2 ? 40 : 200 + y));
        img.rows.push_back(row);
    }
    return make_bmp(img);
}

}  // namespace

VMX_SAMPLES(tacticsdat_arc, "tacticsdat-arc") {
    std::vector<bytes> members = {tactics_scramble(make_jpeg(jpeg_test_image(48, 32, 3))), bitmap(3),
                                  f0_rle_pack(bitmap(5)), bytes{'s', 'c', 'e', 'n', 'e', ' ', '1', '\n'}};
    return {{"SCENES.DAT", make_ys_archive(members)}};
}
