// Sample IAF pictures: an 8-bit gradient packed with LZSS and an 8-bit flag of stripes packed as byte runs.
#include "bmp_writer.h"
#include "iaf_writer.h"
#include "samples.h"

VMX_SAMPLES(iaf_pic, "iaf-pic") {
    bmp_image gradient;
    gradient.width = 40;
    gradient.height = 24;
    gradient.bit_count = 8;
    // There are 64 entries: red climbs by 4 from 0, green runs from 128 to 191, and blue falls by
    // 4 from 255.
    for (uint32_t i = 0; i < 64; i++) gradient.palette.push_back((i * 4) << 16 | (128 + i) << 8 | (255 - i * 4));
    for (int y = 0; y < gradient.height; y++) {
        bytes row;
        // x + y runs from 0 to 62 (39 + 23), so scaling by 63 / 62 gives the bottom-right pixel
        // index 63, the last entry.
        for (int x = 0; x < gradient.width; x++) row.push_back((uint8_t)((x + y) * 63 / 62));
        gradient.rows.push_back(row);
    }

    bmp_image flag;
    flag.width = 48;
    flag.height = 30;
    flag.bit_count = 8;
    flag.palette = {0xC8102E, 0xFFFFFF, 0x003DA5, 0xFFD100};
    for (int y = 0; y < flag.height; y++) {
        bytes row;
        // The left 12 columns use entry 3; elsewhere y / 10 gives stripes 0, 1 and 2 for rows 0-9,
        // 10-19 and 20-29.
        for (int x = 0; x < flag.width; x++) row.push_back((uint8_t)(x < 12 ? 3 : y / 10));
        flag.rows.push_back(row);
    }
    return {{"gradient.IAF", make_iaf(make_bmp(gradient), iaf_packing::lzss)},
            {"flag.IAF", make_iaf(make_bmp(flag), iaf_packing::runs)}};
}
