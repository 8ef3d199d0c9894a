// Sample PMS pictures: 8-bit with its palette, and 16-bit with every kind of code.
#include "pms_writer.h"
#include "samples.h"

VMX_SAMPLES(pms_pic, "pms-pic") {
    pms_fields eight;
    // Only the 8-bit picture gets a screen offset; the 16-bit one keeps the defaults.
    eight.x = 16;
    eight.y = 8;
    eight.width = 32;
    eight.height = 24;
    for (int i = 0; i < 256; i++) {
        eight.palette[3 * i] = (uint8_t)(255 - i);
        eight.palette[3 * i + 1] = (uint8_t)(i * 2);
        eight.palette[3 * i + 2] = (uint8_t)i;
    }
    for (uint32_t y = 0; y < 24; y++) {
        if (y % 4 == 3) {
            eight.codes.insert(eight.codes.end(), {0xFE, 29});  // two rows up
            continue;
        }
        // Each row that is not copied is two codes followed by 16 literal bytes, one for each
        // column from 16 to 31, with values x * 5 + y of at most 177.
        eight.codes.insert(eight.codes.end(), {0xFD, 4, (uint8_t)(y * 9)});
        eight.codes.insert(eight.codes.end(), {0xFC, 1, (uint8_t)(y + 40), (uint8_t)(y + 80)});
        for (uint32_t x = 16; x < 32; x++) eight.codes.push_back((uint8_t)(x * 5 + y));
    }
    pms_fields sixteen;
    sixteen.depth = 16;
    sixteen.width = 32;
    sixteen.height = 24;
    for (uint32_t y = 0; y < 24; y++) {
        if (y % 5 == 4) {
            sixteen.codes.insert(sixteen.codes.end(), {0xFF, 30});  // the row above
            continue;
        }
        const uint32_t v = (y * 2) << 11 | (y * 2) << 5 | (31 - y);
        sixteen.codes.insert(sixteen.codes.end(), {0xFD, 5, (uint8_t)v, (uint8_t)(v >> 8)});  // 8 pixels
        sixteen.codes.insert(sixteen.codes.end(), {0xFC, 0, 0x1F, 0x00, 0x00, 0xF8});         // 4 pixels
        sixteen.codes.insert(sixteen.codes.end(), {0xF9, 7, (uint8_t)(0x40 + y), 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
        sixteen.codes.insert(sixteen.codes.end(), {0xF8, 0xE0, 0x07, 0xFA, 0xFB});
        // Nine literal pixels of two bytes each, for columns 23 to 31.
        for (uint32_t x = 23; x < 32; x++) sixteen.codes.insert(sixteen.codes.end(), {(uint8_t)(x * 3), (uint8_t)(x * 7)});
    }
    return {{"indexed.PMS", pms_file(eight)}, {"rgb565.PMS", pms_file(sixteen)}};
}
