// Sample PTM files: a 2 x 2 sheet of coloured tiles cut into cells, plain and packed in the dlz container, and a
// 15-bit picture whose black background is transparent.
#include "dlz_writer.h"
#include "ptm_writer.h"
#include "samples.h"
#include "tim_writer.h"

VMX_SAMPLES(ptm_multi, "ptm-multi") {
    const uint32_t w = 64, h = 48;
    std::vector<uint16_t> table;
    // Red i % 32, green (i / 8) % 32 and blue 31 - i % 32, all within 5 bits.
    for (uint32_t i = 0; i < 256; i++) table.push_back(tim_word(i % 32, (i / 8) % 32, 31 - i % 32));
    tim_fields sheet;
    sheet.mode = 1;
    sheet.tables = {table};
    // Mode 1 rows are one byte per pixel and the units are half the pixel width, 32 for 64 pixels.
    sheet.units = w / 2;
    sheet.height = h;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            // cx and cy give the position inside a 32 x 24 cell, and dx and dy its distance from
            // the cell centre (16, 12), computed without going negative.
            const uint32_t cx = x % 32, cy = y % 24, dx = cx > 16 ? cx - 16 : 16 - cx, dy = cy > 12 ? cy - 12 : 12 - cy;
            // Inside radius 10 each cell draws a disc from its own base index (0, 60, 120 or 180)
            // plus dx + dy, which stays below 14; outside the discs 255 - y shades the background
            // from 255 down to 208.
            sheet.rows.push_back((uint8_t)(dx * dx + dy * dy < 100 ? (x / 32 + 2 * (y / 24)) * 60 + dx + dy : 255 - y));
        }
    const bytes tiles = ptm_sheet_block(2, 2, 4, 10, 42, 20, 44, tim_file(sheet));

    tim_fields glow;
    glow.mode = 2;
    // Mode 2 has no colour table; its 40 units are 40 pixels.
    glow.clut = false;
    glow.units = 40;
    glow.height = 40;
    std::vector<uint16_t> words;
    for (uint32_t y = 0; y < 40; y++)
        for (uint32_t x = 0; x < 40; x++) {
            const int dx = (int)x - 20, dy = (int)y - 20, d = dx * dx + dy * dy;
            // Inside radius 20 red falls and green rises with distance (d = 0 gives 31, 10, 31 and
            // d = 390 gives 1, 19, 31); outside it the word is 0, the black background.
            words.push_back(d < 400 ? tim_word(31 - d / 13, 10 + d / 40, 31) : 0);
        }
    glow.rows = tim_rows15(words);
    // The header comes first, and the TIM bytes are appended after it.
    bytes glow_file = ptm_binary_header(64);
    const bytes glow_tim = tim_file(glow);
    glow_file.insert(glow_file.end(), glow_tim.begin(), glow_tim.end());

    // The packed variant also records the unpacked size of the tile block.
    return {{"tiles.PTM", tiles},
            {"tiles-packed.PTM", dlz_container(dlz_pack(tiles), (uint32_t)tiles.size())},
            {"glow.PTM", glow_file}};
}
