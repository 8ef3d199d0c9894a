// Sample TIM pictures, one of each pixel mode: 4-bit and 8-bit with their colour tables (the 8-bit one with a
// transparent entry), 15-bit with transparent and opaque black pixels, and 24-bit.
#include "samples.h"
#include "tim_writer.h"

namespace {

std::vector<uint16_t> gradient_table(size_t n) {
    std::vector<uint16_t> t(n);
    for (size_t i = 0; i < n; i++) {
        const uint32_t v = (uint32_t)(i * 31 / (n - 1));
        t[i] = tim_word(v, 31 - v, (uint32_t)(i * 7) & 31);
    }
    return t;
}

tim_fields picture(uint32_t mode, uint16_t units, uint16_t height) {
    tim_fields s;
    s.mode = mode;
    s.clut = mode <= 1;
    s.units = units;
    s.height = height;
    return s;
}

}  // namespace

VMX_SAMPLES(tim_pic, "tim-pic") {
    tim_fields four = picture(0, 8, 24);  // 32 x 24
    four.tables = {gradient_table(16)};
    for (uint32_t y = 0; y < 24; y++)
        for (uint32_t x = 0; x < 32; x += 2) four.rows.push_back((uint8_t)(((x + y) / 2 & 15) | (((x + 1 + y) / 2 & 15) << 4)));

    tim_fields eight = picture(1, 16, 24);  // 32 x 24, entry 0 transparent
    eight.tables = {gradient_table(256)};
    eight.tables[0][0] = 0;
    for (uint32_t y = 0; y < 24; y++)
        for (uint32_t x = 0; x < 32; x++) eight.rows.push_back((uint8_t)((x - 16) * (x - 16) + (y - 12) * (y - 12) < 64 ? 0 : x * 8 + y));

    tim_fields fifteen = picture(2, 24, 16);  // 24 x 16
    std::vector<uint16_t> words;
    for (uint32_t y = 0; y < 16; y++)
        for (uint32_t x = 0; x < 24; x++)
            words.push_back(x < 4 ? 0x0000 : x < 8 ? 0x8000 : tim_word(x + 7, y * 2, 31 - x));
    fifteen.rows = tim_rows15(words);

    tim_fields twentyfour = picture(3, 36, 16);  // 24 x 16
    for (uint32_t y = 0; y < 16; y++)
        for (uint32_t x = 0; x < 24; x++) {
            twentyfour.rows.push_back((uint8_t)(x * 10));
            twentyfour.rows.push_back((uint8_t)(y * 16));
            twentyfour.rows.push_back((uint8_t)(255 - x * 10));
        }
    return {{"tiles.TIM", tim_file(four)},
            {"circle.TIM", tim_file(eight)},
            {"masked.TIM", tim_file(fifteen)},
            {"colours.TIM", tim_file(twentyfour)}};
}
