// Sample GDT pictures: the 8-bit kind, and the 24-bit kind over a raw index plane in 15-bit colours and over a
// coded one in 16-bit colours.
#include "gdt_writer.h"
#include "samples.h"

namespace {

bytes eight_bit() {
    gdt8_fields s;
    s.width = 40;
    s.height = 24;
    // 256 entries of three bytes each, 768 bytes in all.
    for (int i = 0; i < 256; i++) s.palette.insert(s.palette.end(), {(uint8_t)i, (uint8_t)(i * 3), (uint8_t)(255 - i)});
    s.contexts = 256;
    s.table_size = 256;
    s.min_copy = 2;
    // The copy codes below pick one of these pairs by index; index 1, {0, 1}, is the one used for
    // the row above.
    s.distances = {{-1, 0}, {0, 1}, {-4, 1}, {3, 2}};
    gdt_codes c;
    for (uint32_t y = 0; y < 24; y++) {
        if (y % 4 == 3) {
            c.copy(1, 38);  // the row above
            continue;
        }
        // Each row that is not copied is built from five groups, one at every eighth column.
        for (uint32_t x = 0; x < 40; x += 8) {
            c.raw8((x * 5 + y * 9) & 255);
            c.symbol(y % 3);
            c.copy(y % 2 == 0 ? 0 : 2, 4);
        }
    }
    s.code = c.finish();
    return gdt8_file(s);
}

std::vector<std::vector<uint16_t>> tile_palettes(size_t count, size_t colours) {
    std::vector<std::vector<uint16_t>> p(count);
    for (size_t i = 0; i < count; i++)
        for (size_t j = 0; j < colours; j++) p[i].push_back(gdt_word((uint32_t)(i * 7 + j) & 31, (uint32_t)(j * 9) & 63, (uint32_t)(31 - j) & 31));
    return p;
}

bytes twenty_four_bit(bool coded) {
    gdt24_fields s;
    s.width = 40;  // three tiles across, the last one cut
    s.height = 20;
    s.coded = coded;
    s.sixteen_bit = coded;
    // Six map entries, one per tile, three across and two down, cycling through palettes 0 to 3.
    for (uint32_t t = 0; t < 6; t++) s.map.push_back((uint16_t)(t % 4));
    s.palettes = tile_palettes(4, 8);
    if (!coded) {
        for (uint32_t y = 0; y < 20; y++)
            for (uint32_t x = 0; x < 40; x++) s.data.push_back((uint8_t)((x / 3 + y / 2) % 8));
        return gdt24_file(s);
    }
    s.distances = {{-1, 0}, {0, 1}, {-2, 1}};
    gdt_codes c;
    for (uint32_t y = 0; y < 20; y++) {
        // Every third row is a single copy code; each other row has eight groups, each a raw index
        // followed by a copy.
        if (y % 3 == 2) {
            c.copy(1, 37);
            continue;
        }
        for (uint32_t x = 0; x < 40; x += 5) {
            c.raw8((x / 5 + y) % 8);
            c.copy(0, 1);
        }
    }
    s.data = c.finish();
    // Adds 16 zero bytes after the finished codes.
    s.data.resize(s.data.size() + 16, 0);
    return gdt24_file(s);
}

}  // namespace

VMX_SAMPLES(pinpaigdt_pic, "pinpaigdt-pic") {
    return {{"indexed.GDT", eight_bit()}, {"tiles15.GDT", twenty_four_bit(false)}, {"tiles16.GDT", twenty_four_bit(true)}};
}
