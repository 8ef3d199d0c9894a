// ANM animations for tests, written from the table that opens multipictures/sognaanm-multi/anm.cpp.
#include "anm_writer.h"

bytes anm_column(const std::vector<uint32_t>& values) {
    bytes out;
    size_t i = 0;
    while (i < values.size()) {
        const uint32_t v = values[i];
        put_u32le(out, v);
        size_t run = 0;
        while (i + 1 + run < values.size() && values[i + 1 + run] == v && run < 511) run++;
        if (run > 0) {
            put_u32le(out, v);
            // For example A A A B gives A A 02 B. A value followed by 300 equal ones gives A A 00
            // 2C.
            if (run < 256) {
                out.push_back((uint8_t)run);
            } else {
                out.push_back(0);
                out.push_back((uint8_t)(run - 256));
            }
        }
        i += 1 + run;
    }
    return out;
}

bytes anm_frame_bytes(const anm_frame& f) {
    bytes out;
    put_u16le(out, f.x);
    put_u16le(out, f.y);
    put_u16le(out, f.w);
    put_u16le(out, f.h);
    // The width is rounded down to a multiple of 4. Each column packs four neighbouring pixels
    // into one u32, leftmost in the low byte, one value per row from the top.
    const uint32_t width = f.w & ~3u;
    for (uint32_t c = 0; c < width; c += 4) {
        std::vector<uint32_t> values;
        for (uint32_t y = 0; y < f.h; y++) {
            const uint8_t* p = f.pixels.data() + (size_t)y * width + c;
            values.push_back((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
        }
        const bytes col = anm_column(values);
        out.insert(out.end(), col.begin(), col.end());
    }
    return out;
}

bytes anm_file(const bytes& palette, const std::vector<bytes>& frames) {
    bytes out = palette;
    // resize pads the palette with zeros, or cuts it, to exactly 768 bytes.
    out.resize(768, 0);
    put_u32le(out, (uint32_t)frames.size());
    // Offsets are counted from the table's start, just past the count. For example frames of 10
    // and 20 bytes give 8 and 18.
    uint32_t at = 4 * (uint32_t)frames.size();
    for (const bytes& f : frames) {
        put_u32le(out, at);
        at += (uint32_t)f.size();
    }
    for (const bytes& f : frames) out.insert(out.end(), f.begin(), f.end());
    return out;
}
