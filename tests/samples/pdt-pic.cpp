// Sample PDT pictures, one of each kind: PDT10 with an alpha mask, PDT09 and "9" with a transparent entry, and
// the four 4-bit kinds ("8", "5", and "4" in both layouts).
#include "pdt_writer.h"
#include "samples.h"

namespace {

std::vector<uint16_t> palette16() {
    std::vector<uint16_t> w;
    // Three 4-bit values per entry; for example i = 3 gives 3, 15, 12.
    for (uint32_t i = 0; i < 16; i++) w.push_back(pdt_word(i, (i * 5) & 15, 15 - i));
    return w;
}

bytes pdt10_sample() {
    flagged_codes colour, mask;
    const uint32_t w = 32, h = 24;
    for (uint32_t y = 0; y < h; y++) {
        // Every fourth row is two 16-pixel copies, which together span the 32-pixel width.
        if (y % 4 == 3) {
            pdt10_copy(colour, 16, w);  // a copy of the row above, twice
            pdt10_copy(colour, 16, w);
            continue;
        }
        // Each other row has one code per pixel: red rises with x, green with y and blue falls
        // with x.
        for (uint32_t x = 0; x < w; x++) pdt10_pixel(colour, (uint8_t)(x * 8), (uint8_t)(y * 10), (uint8_t)(255 - x * 8));
    }
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            // The unsigned subtractions wrap for x < 16 or y < 12, but their squares still come
            // out right modulo 2^32, so d is the squared distance from (16, 12).
            const uint32_t d = (x - 16) * (x - 16) + (y - 12) * (y - 12);
            // Opaque within radius 6, fading for d from 36 to 99 (d = 50 gives 155, d = 99 gives
            // 57), and fully clear beyond.
            pdt10_alpha(mask, (uint8_t)(d < 36 ? 255 : d < 100 ? 255 - d * 2 : 0));
        }
    pdt10_fields s;
    s.width = w;
    s.height = h;
    s.x = 4;
    s.y = 2;
    s.colour = colour.finish();
    s.mask = mask.finish();
    return pdt10_file(s);
}

bytes pdt8_sample(bool nine) {
    pdt8_fields s;
    s.nine = nine;
    s.width = 24;
    s.height = 16;
    for (uint32_t i = 0; i < 256; i++) s.palette[i] = (i << 16) | ((255 - i) << 8) | (i * 3 & 255);
    s.palette[0] = 0x1000000;
    // Sixteen offsets repeating 1, 25, 49, 73.
    for (uint32_t i = 0; i < 16; i++) s.offsets[i] = (uint16_t)(1 + i % 4 * 24);
    flagged_codes c;
    for (uint32_t y = 0; y < 16; y++) {
        if (y % 3 == 2) {
            pdt8_copy(c, 17, 1);  // the row above
            pdt8_copy(c, 7, 1);
            continue;
        }
        // Index 0 wherever (x / 4 + y) % 5 is zero, otherwise x * 10 + y, at most 245.
        for (uint32_t x = 0; x < 24; x++) pdt8_byte(c, (uint8_t)((x / 4 + y) % 5 == 0 ? 0 : x * 10 + y));
    }
    s.data = c.finish();
    return pdt8_file(s);
}

bytes lz4_sample() {
    pdt4_fields s;
    s.kind = '8';
    s.x1 = 1;
    s.x2 = 5;  // 32 pixels
    s.y2 = 15;
    s.palette = palette16();
    // Sixteen offsets repeating 1, 17, 33, 49.
    for (uint32_t i = 0; i < 16; i++) s.offsets[i] = (uint16_t)(1 + i % 4 * 16);
    flagged_codes c;
    for (uint32_t y = 0; y < 16; y++)
        for (uint32_t x = 0; x < 32; x += 2) pdt8_byte(c, pdt8_interleave((uint8_t)((x + y) / 2 & 15), (uint8_t)(y & 15)));
    s.data = c.finish();
    return pdt4_file(s);
}

bytes mtf_sample() {
    pdt4_fields s;
    s.kind = '5';
    s.x2 = 3;  // 32 pixels
    s.y2 = 19;
    s.palette = palette16();
    // Clears the top four bits of each word, leaving only the 12 colour bits.
    for (uint16_t& w : s.palette) w &= 0x0FFF;
    bytes pixels;
    for (uint32_t y = 0; y < 20; y++)
        for (uint32_t x = 0; x < 32; x++) pixels.push_back((uint8_t)((x / 4 + y / 3) & 15));
    s.data = pdt5_encode(pixels, 32, 20);
    return pdt4_file(s);
}

bytes planes_sample(char kind) {
    pdt4_fields s;
    s.kind = kind;
    s.x2 = 2;  // 3 columns, 24 pixels
    s.y2 = 15;
    s.palette = palette16();
    s.escape[0] = 0xFD;
    s.escape[1] = 0xFE;
    // The two layouts differ only in whether the count 4 comes before or after the value bytes
    // following each escape byte.
    const bool first = kind == '4';
    for (int plane = 0; plane < 4; plane++)
        for (int column = 0; column < 3; column++) {
            // For example, plane 2 and column 1 give 0x3C | 1 = 0x3D.
            const uint8_t v = (uint8_t)(0x0F << plane | column);
            if (first)
                s.data.insert(s.data.end(), {0xFD, v, (uint8_t)~v, 4, 0xFE, (uint8_t)(v ^ 0x55), 4});
            else
                s.data.insert(s.data.end(), {0xFD, 4, v, (uint8_t)~v, 0xFE, 4, (uint8_t)(v ^ 0x55)});
        }
    return pdt4_file(s);
}

}  // namespace

VMX_SAMPLES(pdt_pic, "pdt-pic") {
    return {{"masked.PDT", pdt10_sample()},   {"palette09.PDT", pdt8_sample(false)}, {"palette9.PDT", pdt8_sample(true)},
            {"interleaved.PDT", lz4_sample()}, {"mtf.PDT", mtf_sample()},             {"escapes.PDT", planes_sample('4')},
            {"planes.PDT", planes_sample('P')}};
}
