// Sample VSP-type pictures, one of each kind: column-coded with four planes and three, row-coded with fixed
// colours and with a palette, and 256 colours; the last as a sector-archive member, whole sectors long.
#include "samples.h"
#include "vsp_writer.h"

namespace {

bytes palette48() {
    bytes p;
    for (int i = 0; i < 16; i++) p.insert(p.end(), {(uint8_t)i, (uint8_t)(15 - i), (uint8_t)(i * 5 & 15)});
    return p;
}

// Column codes for one plane of `lines` lines: bands of fills and pairs, and copies of the previous column.
bytes column_plane(uint32_t column, int plane, uint32_t lines) {
    bytes c;
    if (column % 3 == 2) return {0, (uint8_t)(lines - 1)};
    for (uint32_t y = 0; y < lines; y += 8) {
        const uint8_t v = (uint8_t)(0x0F << (plane + column) % 8);
        if (y / 8 % 2 == 0)
            c.insert(c.end(), {1, 7, v});
        else
            c.insert(c.end(), {2, 3, v, (uint8_t)~v});
    }
    return c;
}

bytes columns_sample(bool three) {
    vsp_columns_fields s;
    s.three_planes = three;
    s.x1 = 1;
    s.x2 = 5;
    s.y1 = 4;
    s.y2 = 4 + 32;
    if (three)
        s.palette[0] = 0xFF;
    else
        s.palette = palette48();
    for (uint32_t x = 0; x < 4; x++)
        for (int plane = 0; plane < (three ? 3 : 4); plane++) {
            const bytes c = column_plane(x, plane, 32);
            s.codes.insert(s.codes.end(), c.begin(), c.end());
        }
    return vsp_columns_file(s);
}

bytes rows_sample(bool fixed) {
    vsp_rows_fields s;
    if (!fixed) s.palette = palette48();
    s.position = 80 * 10 + 2;
    s.w = 4;
    s.h = 24;
    for (uint32_t y = 0; y < 24; y++)
        for (int plane = 0; plane < 4; plane++) {
            if (y >= 2 && y % 4 == 3) {
                s.codes.insert(s.codes.end(), {0, 0x84});  // from two rows back, shifted a column
            } else if (plane == 3) {
                s.codes.insert(s.codes.end(), {15, 0x04});  // plane 0 of this row
            } else {
                s.codes.insert(s.codes.end(), {(uint8_t)(0x30 + y * 4 + plane), 2, (uint8_t)(0x5A >> plane), 1, 0x07});
            }
        }
    return vsp_rows_file(s);
}

bytes sample256(bool whole_sectors) {
    vsp256_fields s;
    s.x1 = 20;
    s.x2 = 20 + 31;
    s.y1 = 8;
    s.y2 = 8 + 23;
    for (int i = 0; i < 256; i++) s.palette.insert(s.palette.begin() + 3 * i, {(uint8_t)i, (uint8_t)(i / 2), (uint8_t)(255 - i)});
    s.palette.resize(768);
    for (uint32_t y = 0; y < 24; y++) {
        if (y % 3 == 2) {
            s.codes.insert(s.codes.end(), {0xFF, 29});  // the row above
            continue;
        }
        s.codes.insert(s.codes.end(), {0xFD, 4, (uint8_t)(y * 8)});                 // 8 of one colour
        s.codes.insert(s.codes.end(), {0xFC, 1, (uint8_t)(y + 1), (uint8_t)(200 - y)});  // 8 in pairs
        for (uint32_t x = 16; x < 32; x++) s.codes.push_back((uint8_t)(x * 7 + y < 0xF8 ? x * 7 + y : 0x10));
    }
    bytes f = vsp256_file(s);
    if (whole_sectors) f.resize((f.size() + 255) / 256 * 256, 0);
    return f;
}

}  // namespace

VMX_SAMPLES(alicedats_pic, "alicedats-pic") {
    return {{"planes4.VSP", columns_sample(false)}, {"planes3.VSP", columns_sample(true)},
            {"rowsfixed.VSP", rows_sample(true)},   {"rowspalette.VSP", rows_sample(false)},
            {"colours256.VSP", sample256(false)},    {"member-00001.ALICEDATs", sample256(true)}};
}
