// Builds PMS ("PM") pictures for tests: the header, the palette of depth 8, and hand-made row codes.
#pragma once

#include "test_files.h"

struct pms_fields {
    uint8_t depth = 8;
    int32_t x = 0, y = 0, width = 1, height = 1;
    int64_t data_offset = -1;         // the field at 32; -1: 816 for depth 8, 48 for depth 16
    bytes palette = bytes(768, 0);    // depth 8: 256 x (red, green, blue)
    bytes codes;
};
bytes pms_file(const pms_fields& s);
