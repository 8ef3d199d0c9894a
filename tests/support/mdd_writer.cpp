// MDD animations for tests, written from the table that opens multipictures/mdd-multi/mdd.cpp.
#include "mdd_writer.h"

// The header holds a u32 frame count, u16 width and height, and one u32 offset per frame. Offsets
// are counted from the first frame's byte, not from the file start, so frames of 10 and 5 bytes
// get offsets 0 and 10. The palette and then the frames follow in the same order.
bytes mdd_file(uint32_t width, uint32_t height, const bytes& palette, const std::vector<bytes>& frames) {
    bytes out;
    put_u32le(out, (uint32_t)frames.size());
    put_u16le(out, width);
    put_u16le(out, height);
    uint32_t at = 0;
    for (const bytes& f : frames) {
        put_u32le(out, at);
        at += (uint32_t)f.size();
    }
    bytes pal = palette;
    // A shorter palette is padded with zero bytes and a longer one is cut, so the frames always
    // begin 708 bytes after the offsets.
    pal.resize(708, 0);
    out.insert(out.end(), pal.begin(), pal.end());
    for (const bytes& f : frames) out.insert(out.end(), f.begin(), f.end());
    return out;
}

// The pixels are one byte each, row-major, width bytes per row. Every row is coded on its own and
// no run crosses a row boundary.
bytes mdd_codes(const bytes& px, uint32_t width, uint32_t height) {
    bytes out;
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t* row = px.data() + (size_t)y * width;
        bytes literal;
        auto flush = [&] {
            if (literal.empty()) return;
            out.push_back((uint8_t)literal.size());
            out.insert(out.end(), literal.begin(), literal.end());
            literal.clear();
        };
        uint32_t p = 0;
        while (p < width) {
            // A run from above is only counted from the second row on, and a repeat only after the
            // row's first pixel. Both stop at 257 so that the stored count minus 2 fits in one
            // byte.
            uint32_t above = 0, repeat = 0;
            while (y > 0 && p + above < width && above < 257 && row[p + above] == px[(size_t)(y - 1) * width + p + above]) above++;
            while (p > 0 && p + repeat < width && repeat < 257 && row[p + repeat] == row[p - 1]) repeat++;
            // Both run kinds need at least 2 pixels because the count is stored less 2. When the
            // two runs are equally long, the copy from above wins.
            if (above >= 2 && above >= repeat) {
                flush();
                out.insert(out.end(), {0x98, (uint8_t)(above - 2)});
                p += above;
            } else if (repeat >= 2) {
                flush();
                out.insert(out.end(), {0x80, (uint8_t)(repeat - 2)});
                p += repeat;
            } else {
                literal.push_back(row[p++]);
                // A literal run is flushed at 127 bytes, so its count byte never reaches 0x80 or
                // 0x98, the two run codes.
                if (literal.size() == 127) flush();
            }
        }
        // Any literal bytes left at the end of a row are written before the next row starts.
        flush();
    }
    return out;
}
