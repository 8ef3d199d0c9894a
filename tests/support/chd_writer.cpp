// CHD sprite sets for tests, written from the table that opens multipictures/chd-multi/chd.cpp.
#include "chd_writer.h"

namespace {

void field(bytes& b, uint32_t v, bool wide) {
    if (wide)
        put_u16le(b, v);
    else
        b.push_back((uint8_t)v);
}

}  // namespace

// Coding 1 writes byte fields and coding 2 u16 fields. Coding 3 writes byte fields for the first k
// runs and u16 fields after them. Coding 4 writes a skip of 255 or more as 255 and a u16, and a
// count of 256 or more as 0 and a u16. A run without pixels writes its skip alone and ends the
// row. Coding 4 with skip 300 and 3 pixels gives FF 2C 01 03 and then the pixels.
bytes chd_row(const std::vector<chd_run>& runs, uint32_t coding, uint32_t k) {
    bytes out;
    for (size_t g = 0; g < runs.size(); g++) {
        const chd_run& r = runs[g];
        const bool wide = coding == 2 || (coding == 3 && g >= k);
        if (coding == 4) {
            if (r.skip >= 255) {
                out.push_back(255);
                put_u16le(out, r.skip);
            } else {
                out.push_back((uint8_t)r.skip);
            }
        } else {
            field(out, r.skip, wide);
        }
        if (r.pixels.empty()) break;
        const uint32_t count = r.count ? *r.count : (uint32_t)r.pixels.size();
        if (coding == 4) {
            if (count >= 256) {
                out.push_back(0);
                put_u16le(out, count);
            } else {
                out.push_back((uint8_t)count);
            }
        } else {
            field(out, count, wide);
        }
        out.insert(out.end(), r.pixels.begin(), r.pixels.end());
    }
    return out;
}

// The header is "CHD", a zero, the slot count and the palette offset, then one u32 per slot from
// byte 12. These offsets and each sprite's row table are zeroed first and patched once the
// position is known. A sprite's table has one entry per element of rows, whatever its height.
bytes chd_file(const std::vector<std::optional<chd_sprite>>& slots, const bytes& colours, const bytes& skipped,
               chd_layout* layout) {
    bytes out;
    put_str(out, "CHD");
    out.push_back(0);
    put_u32le(out, (uint32_t)slots.size());
    put_u32le(out, 0);
    for (size_t i = 0; i < slots.size(); i++) put_u32le(out, 0);
    chd_layout l;
    for (size_t i = 0; i < slots.size(); i++) {
        if (!slots[i]) {
            l.sprite_offsets.push_back(0);
            continue;
        }
        while (out.size() % 4) out.push_back(0);
        const chd_sprite& s = *slots[i];
        const uint32_t at = (uint32_t)out.size();
        l.sprite_offsets.push_back(at);
        for (int b = 0; b < 4; b++) out[12 + 4 * i + b] = (uint8_t)(at >> (8 * b));
        put_u32le(out, s.width);
        put_u32le(out, s.height);
        put_u32le(out, (uint32_t)s.x);
        put_u32le(out, (uint32_t)s.y);
        size_t table = out.size();
        out.resize(out.size() + 4 * s.rows.size());
        for (size_t j = 0; j < s.rows.size(); j++) {
            const uint32_t row_at = (uint32_t)out.size();
            for (int b = 0; b < 4; b++) out[table + 4 * j + b] = (uint8_t)(row_at >> (8 * b));
            const bytes row = chd_row(s.rows[j], s.coding, s.k);
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    while (out.size() % 4) out.push_back(0);
    // The palette block is the colour count (colours.size() / 3), the length of skipped, skipped
    // itself, then the colours.
    l.palette = (uint32_t)out.size();
    for (int b = 0; b < 4; b++) out[8 + b] = (uint8_t)(l.palette >> (8 * b));
    put_u32le(out, (uint32_t)(colours.size() / 3));
    put_u32le(out, (uint32_t)skipped.size());
    out.insert(out.end(), skipped.begin(), skipped.end());
    out.insert(out.end(), colours.begin(), colours.end());
    if (layout) *layout = l;
    return out;
}

// Skips advance x, pixels past width are dropped and a count override is ignored, so each row
// shows only what its runs hold.
bytes chd_pixels(const chd_sprite& s) {
    bytes out;
    for (const auto& row : s.rows) {
        bytes r(s.width, 0);
        size_t x = 0;
        for (const chd_run& run : row) {
            x += run.skip;
            for (uint8_t v : run.pixels)
                if (x < s.width) r[x++] = v;
        }
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}
