// Builds VSP-type pictures for tests: the headers of the five kinds with hand-made codes after them.
#pragma once

#include <vector>

#include "test_files.h"

// Kinds 3 and 4: corners in 8-pixel columns and lines (x2, y2 exclusive), the 48 bytes at 10 (kind 4's palette
// of blue, red, green values; for kind 3 one must be above 15), then the codes (kind 3 from byte 26: its codes
// overlay the 48 bytes, which this writer then leaves as the codes make them).
struct vsp_columns_fields {
    bool three_planes = false;
    uint16_t x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    uint8_t byte8 = 0, byte9 = 0;
    bytes palette = bytes(48, 0);
    bytes codes;
};
bytes vsp_columns_file(const vsp_columns_fields& s);

// Kinds 1 (fixed: 48 zero bytes) and 2 (a palette): P at 48 with bit 15 set, W, H, then the codes.
struct vsp_rows_fields {
    bytes palette = bytes(48, 0);
    uint16_t position = 0;
    bool position_flag = true;
    uint16_t w = 1, h = 1;
    bytes codes;
};
bytes vsp_rows_file(const vsp_rows_fields& s);

// Kind 5: inclusive corners, a palette of 256 (red, green, blue), codes from 800.
struct vsp256_fields {
    uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bytes palette = bytes(768, 0);
    bytes codes;
};
bytes vsp256_file(const vsp256_fields& s);
