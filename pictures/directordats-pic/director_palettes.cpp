// The built-in palettes. Of six of the 256-entry tables only the first and the last entries are known here;
// the entries between them are 0 until the rest of those tables is known, so 8-bit bitmaps that use them show
// those colours black.
#include "director_palettes.h"

#include <cstddef>

namespace {

// A 256-entry table of which the first and the last entries are given.
template <std::size_t F, std::size_t L>
constexpr palette_256 ends_known(const uint32_t (&first)[F], const uint32_t (&last)[L]) {
    // Value-initialisation zeroes every entry, so any entry that neither list covers stays 0.
    palette_256 t{};
    for (std::size_t i = 0; i < F; i++) t[i] = first[i];
    // The last list is placed to end at entry 255: with L = 6 it fills entries 250 to 255, and
    // with L = 8 it fills entries 248 to 255.
    for (std::size_t i = 0; i < L; i++) t[256 - L + i] = last[i];
    return t;
}

// The tables for -1, -3, -4 and -5 share these last six entries, while -6 gives its own.
constexpr uint32_t GREY_END[6] = {0x505050, 0x404040, 0x303030, 0x202020, 0x101010, 0x000000};

// With six entries at each end, entries 6 through 249 stay 0.
constexpr palette_256 PALETTE_256_ID_MINUS_1 =
    ends_known({0xffffff, 0x0069ff, 0x0063ff, 0x005dff, 0x0056ff, 0x0050ff}, GREY_END);
constexpr palette_256 PALETTE_256_ID_MINUS_3 =
    ends_known({0xffffff, 0xfefef2, 0xfefde6, 0xfefdda, 0xfefcce, 0xfefbc2}, GREY_END);
constexpr palette_256 PALETTE_256_ID_MINUS_4 =
    ends_known({0xffffff, 0xfefeee, 0xfefddd, 0xfefccc, 0xfefbbc, 0xfdfaab}, GREY_END);
constexpr palette_256 PALETTE_256_ID_MINUS_5 =
    ends_known({0xffffff, 0x592b85, 0x5d215f, 0x7b2852, 0x9a3044, 0xa13d42}, GREY_END);
constexpr palette_256 PALETTE_256_ID_MINUS_6 =
    ends_known({0xffffff, 0x664c80, 0x5f426c, 0x583759, 0x75475e, 0x945863},
               {0x555555, 0x444444, 0x333333, 0x222222, 0x111111, 0x000000});
// The tables for -100 and -101 share these first ten entries and differ only in their last eight.
constexpr uint32_t ID_MINUS_100_FIRST[10] = {0xffffff, 0x00ffff, 0xff00ff, 0x0000ff, 0xffff00,
                                             0x00ff00, 0xff0000, 0x808080, 0xa0a0a4, 0xfffbf0};
// Ten entries at the front and eight at the back leave entries 10 through 247 at 0.
constexpr palette_256 PALETTE_256_ID_MINUS_100 = ends_known(
    ID_MINUS_100_FIRST, {0xc0c0c0, 0x00bfbf, 0xbf00bf, 0x0000bf, 0xbfbf00, 0x00bf00, 0xbf0000, 0x000000});
constexpr palette_256 PALETTE_256_ID_MINUS_101 = ends_known(
    ID_MINUS_100_FIRST, {0xc0c0c0, 0x008080, 0x800080, 0x000080, 0x808000, 0x008000, 0x800000, 0x000000});

// -2: entry i is 255 - i in every channel.
constexpr palette_256 grey_ramp_256() {
    palette_256 t{};
    // Multiplying a level of at most 0xFF by 0x010101 copies it into all three bytes without a
    // carry: entry 0 is 0xFFFFFF, entry 1 is 254 x 0x010101 = 0xFEFEFE, and entry 255 is 0.
    for (uint32_t i = 0; i < 256; i++) t[i] = (255 - i) * 0x010101u;
    return t;
}
// The ramp is built once at compile time, and every call for -2 returns this same table.
constexpr palette_256 PALETTE_256_GREY = grey_ramp_256();

// Every other id: the 6 x 6 x 6 cube from FF down to 00 (blue fastest, red slowest) without its black, then
// ten reds, ten greens, ten blues and ten greys of the levels between, and black.
constexpr palette_256 colour_cube_256() {
    palette_256 t{};
    const uint32_t cube[6] = {0xff, 0xcc, 0x99, 0x66, 0x33, 0x00};
    const uint32_t between[10] = {0xee, 0xdd, 0xbb, 0xaa, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    std::size_t n = 0;
    // The 216th combination is r = g = b = 5, which is black. The n < 215 test stops just before
    // it, so the cube fills entries 0 through 214.
    for (uint32_t r = 0; r < 6; r++)
        for (uint32_t g = 0; g < 6; g++)
            for (uint32_t b = 0; b < 6 && n < 215; b++) t[n++] = cube[r] << 16 | cube[g] << 8 | cube[b];
    // The four groups of ten put each level into the red byte, then the green byte, then the blue
    // byte, then all three. That adds 40 entries, so n goes from 215 to 255.
    for (uint32_t v : between) t[n++] = v << 16;
    for (uint32_t v : between) t[n++] = v << 8;
    for (uint32_t v : between) t[n++] = v;
    for (uint32_t v : between) t[n++] = v * 0x010101u;
    // Here n is 255, so black lands on the table's last entry.
    t[n] = 0x000000;
    return t;
}
constexpr palette_256 PALETTE_256_CUBE = colour_cube_256();

// Each 16-entry table is given in full, from white at entry 0 to black at entry 15.
constexpr palette_16 PALETTE_16_ID_MINUS_1 = {0xffffff, 0x000aff, 0x5f00ff, 0xc500ff, 0xff00d2, 0xff006c,
                                              0xff0006, 0xff5f00, 0xffc500, 0xd2ff00, 0x6cff00, 0x06ff00,
                                              0x00ff5f, 0x00ffc5, 0x00d2ff, 0x000000};
constexpr palette_16 PALETTE_16_ID_MINUS_2 = {0xffffff, 0xeeeeee, 0xdddddd, 0xcccccc, 0xbbbbbb, 0xaaaaaa,
                                              0x999999, 0x888888, 0x777777, 0x666666, 0x555555, 0x444444,
                                              0x333333, 0x222222, 0x111111, 0x000000};
constexpr palette_16 PALETTE_16_ID_MINUS_3 = {0xffffff, 0xfdbe47, 0xef6548, 0xc83744, 0xe6438b, 0x9146b8,
                                              0x4b44db, 0x46b9ee, 0x5ccb53, 0x488c50, 0x947848, 0xf8d349,
                                              0xe94b62, 0xba48b9, 0x8888e6, 0x000000};
constexpr palette_16 PALETTE_16_ID_MINUS_4 = {0xffffff, 0xfccc03, 0xf34402, 0xc8040d, 0xcb034a, 0x960395,
                                              0x1b00c1, 0x0172e2, 0x17b34d, 0x067411, 0x4a3306, 0xf0e504,
                                              0xdc0706, 0xe10789, 0x2020d7, 0x000000};
constexpr palette_16 PALETTE_16_ID_MINUS_5 = {0xffffff, 0xbebebe, 0xffe600, 0x808080, 0x562c05, 0x7c601b,
                                              0x009e00, 0x006411, 0xde00bf, 0x4600a5, 0xfa0039, 0xff8c32,
                                              0x0000ea, 0x02abea, 0x646464, 0x000000};
// -6, -100 and -101.
constexpr palette_16 PALETTE_16_PRIMARIES = {0xffffff, 0x00ffff, 0xff00ff, 0x0000ff, 0xffff00, 0x00ff00,
                                             0xff0000, 0x808080, 0xa0a0a4, 0x008080, 0x800080, 0x000080,
                                             0x808000, 0x008000, 0x800000, 0x000000};
// This is the fallback of builtin_palette_16. It matches the -5 table except at entries 4, 7, 9
// and 13.
constexpr palette_16 PALETTE_16_OTHER = {0xffffff, 0xbebebe, 0xffe600, 0x808080, 0x9fd8ff, 0x7c601b,
                                         0x009e00, 0x8ed200, 0xde00bf, 0x8d00a3, 0xfa0039, 0xff8c32,
                                         0x0000ea, 0x00f0db, 0x646464, 0x000000};

}  // namespace

// The function returns a reference to a namespace-scope constant, so the table outlives the call.
// Any id not listed, positive ids included, gets the colour cube.
const palette_256& builtin_palette_256(int32_t palette_id) {
    switch (palette_id) {
    case -1: return PALETTE_256_ID_MINUS_1;
    case -2: return PALETTE_256_GREY;
    case -3: return PALETTE_256_ID_MINUS_3;
    case -4: return PALETTE_256_ID_MINUS_4;
    case -5: return PALETTE_256_ID_MINUS_5;
    case -6: return PALETTE_256_ID_MINUS_6;
    case -100: return PALETTE_256_ID_MINUS_100;
    case -101: return PALETTE_256_ID_MINUS_101;
    default: return PALETTE_256_CUBE;
    }
}

// The returned reference points to a namespace-scope constant, like that of builtin_palette_256.
const palette_16& builtin_palette_16(int32_t palette_id) {
    switch (palette_id) {
    case -1: return PALETTE_16_ID_MINUS_1;
    case -2: return PALETTE_16_ID_MINUS_2;
    case -3: return PALETTE_16_ID_MINUS_3;
    case -4: return PALETTE_16_ID_MINUS_4;
    case -5: return PALETTE_16_ID_MINUS_5;
    // These three ids share one 16-entry table, although each has its own 256-entry table.
    case -6: case -100: case -101: return PALETTE_16_PRIMARIES;
    // An id such as -7 falls to this default here and to the colour cube in builtin_palette_256.
    default: return PALETTE_16_OTHER;
    }
}
