// Sample CHD files: four round sprites in the four row codings sharing a palette, plain and packed in the Ylz
// container (scrambled with the games' values).
#include "chd_writer.h"
#include "samples.h"
#include "ylz_writer.h"

namespace {

// Builds a disc of the given diameter row by row; each row is a list of segments pairing a column
// count with pixel bytes.
chd_sprite ball(uint32_t size, int32_t x, int32_t y, uint32_t coding, uint8_t base) {
    chd_sprite s;
    s.width = size;
    s.height = size;
    s.x = x;
    s.y = y;
    s.coding = coding;
    s.k = 2;
    const int r = (int)size / 2;
    for (int row = 0; row < (int)size; row++) {
        const int dy = row - r;
        int half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= r * r) half++;
        const uint32_t start = (uint32_t)(r - half), len = (uint32_t)(2 * half);
        // A row with no pixels, like row 0, is a single empty segment spanning the whole width.
        if (len == 0) {
            s.rows.push_back({{size, {}}});
            continue;
        }
        bytes px;
        // The column term and the row term each add 0 to 14 to base, so a disc shades across and
        // down.
        for (uint32_t i = 0; i < len; i++) px.push_back((uint8_t)(base + (i * 15) / len + (uint32_t)row * 15 / size));
        s.rows.push_back({{start, px}});
        // The trailing empty segment pads the row out to size; a full-width row needs none.
        if (start + len < size) s.rows.back().push_back({size - start - len, {}});
    }
    return s;
}

}  // namespace

VMX_SAMPLES(chd_multi, "chd-multi") {
    bytes colours;
    // 64 colours in four groups of 16, each with a level from 80 to 245 in steps of 11; the balls'
    // bases 0, 16, 32 and 48 select one group each.
    for (uint32_t i = 0; i < 64; i++) {
        const uint32_t hue = i / 16, level = 80 + (i % 16) * 11;
        colours.insert(colours.end(), {(uint8_t)(hue == 0 ? level : 40), (uint8_t)(hue == 1 ? level : 60),
                                       (uint8_t)(hue == 2 ? level : hue == 3 ? level : 50)});
    }
    const bytes file = chd_file({ball(24, 4, 4, 1, 0), ball(30, -40, 8, 2, 16), ball(20, 70, -3, 3, 32),
                                 ball(28, 10, 40, 4, 48)},
                                colours, bytes(4, 0));
    return {{"balls.CHD", file},
            {"balls-packed.CHD", ylz_container(ylz_pack(file, 0xE6, 0xE6E6), (uint32_t)file.size())}};
}
