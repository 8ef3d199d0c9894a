// SPL sprite sheets for tests, written from the table that opens multipictures/dospl-multi/spl.cpp.
#include "spl_writer.h"

bytes spl_file(const std::vector<spl_rect>& rects, uint32_t width, uint32_t height, const bytes& palette,
               const bytes& codes) {
    bytes out;
    // A u16 count, x1, y1, x2, y2 per rectangle, then u16 width and height.
    put_u16le(out, (uint32_t)rects.size());
    for (const spl_rect& r : rects)
        for (uint16_t v : r) put_u16le(out, v);
    put_u16le(out, width);
    put_u16le(out, height);
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), codes.begin(), codes.end());
    return out;
}

namespace {

// Pixels of `size` bytes at i and j are equal.
bool same(const bytes& px, size_t i, size_t j, size_t size) {
    for (size_t b = 0; b < size; b++)
        if (px[i * size + b] != px[j * size + b]) return false;
    return true;
}

bytes encode(const bytes& px, uint32_t width, size_t size) {
    const size_t n = px.size() / size;
    // A literal's count byte is its pixel count plus 4 (24-bit) or plus 2 (8-bit), so these caps
    // keep it at 255.
    const uint32_t most_literal = size == 3 ? 251 : 253;
    bytes out;
    bytes literal;
    size_t literal_pixels = 0;
    auto flush = [&] {
        if (literal_pixels == 0) return;
        out.push_back((uint8_t)(literal_pixels + (size == 3 ? 4 : 2)));
        out.insert(out.end(), literal.begin(), literal.end());
        literal.clear();
        literal_pixels = 0;
    };
    // Runs and row-above copies are counted over the flat pixel list, so both can cross row ends;
    // each stops at 255.
    size_t i = 0;
    while (i < n) {
        size_t run = 0;  // pixels equal to the one before
        while (i > 0 && i + run < n && run < 255 && same(px, i + run, i - 1, size)) run++;
        size_t above = 0;  // pixels equal to the row above
        while (i >= width && i + above < n && above < 255 && same(px, i + above, i + above - width, size)) above++;
        // A run wins a tie with a row-above copy. Fewer than three of either makes the pixel a
        // literal.
        if (run >= 3 && run >= above) {
            flush();
            if (size == 3) {
                // The 24-bit code repeats the previous pixel with no value. The 8-bit code carries
                // the index, which equals the previous pixel.
                out.insert(out.end(), {0, (uint8_t)run});
            } else {
                out.insert(out.end(), {0, (uint8_t)run, px[i - 1]});
            }
            i += run;
        } else if (above >= 3) {
            flush();
            // The distance back, one row, is stored as a little-endian u16.
            out.insert(out.end(), {2, (uint8_t)above, (uint8_t)width, (uint8_t)(width >> 8)});
            i += above;
        } else {
            literal.insert(literal.end(), px.begin() + (long)(i * size), px.begin() + (long)((i + 1) * size));
            // For example, an 8-bit row 5, 5, 5, 5 of width 4 makes pixel 0 a literal, then a run
            // of 3: codes 3, 5, 0, 3, 5.
            if (++literal_pixels == most_literal) flush();
            i++;
        }
    }
    flush();
    return out;
}

}  // namespace

bytes spl_codes24(const bytes& bgr, uint32_t width) { return encode(bgr, width, 3); }
bytes spl_codes8(const bytes& indices, uint32_t width) { return encode(indices, width, 1); }
