// PD7 and PD8 parts: units, a greedy column coder and the file around them.
#include "pd_writer.h"

#include <algorithm>
#include <cstring>

// The first u16 stays 0 for a single part. With a second part it is patched to the byte offset
// where the second header starts, and that header has no such leading field of its own.
bytes make_pd(const pd_part& first, const pd_part* second) {
    bytes f;
    put_u16le(f, 0);
    put_u16le(f, first.x);
    put_u16le(f, first.y);
    put_u16le(f, first.w);
    put_u16le(f, first.h);
    for (uint16_t c : first.colours) put_u16le(f, c);
    f.insert(f.end(), first.table.begin(), first.table.end());
    f.insert(f.end(), first.codes.begin(), first.codes.end());
    if (second) {
        uint32_t at = (uint32_t)f.size();
        f[0] = (uint8_t)at;
        f[1] = (uint8_t)(at >> 8);
        put_u16le(f, second->x);
        put_u16le(f, second->y);
        put_u16le(f, second->w);
        put_u16le(f, second->h);
        for (uint16_t c : second->colours) put_u16le(f, c);
        f.insert(f.end(), second->table.begin(), second->table.end());
        f.insert(f.end(), second->codes.begin(), second->codes.end());
    }
    return f;
}

// Pixels are read at row * w * 8 + column * 8 + k, and units are stored column by column. With w =
// 2 and rows = 3, column 1 row 2 is at byte 20. A pixel of value 5 at k = 0 sets 0x80 in planes 0
// and 2.
bytes pd_units(const bytes& pixels, uint32_t w, uint32_t rows) {
    bytes units((size_t)w * rows * 4, 0);
    for (uint32_t c = 0; c < w; c++)
        for (uint32_t r = 0; r < rows; r++)
            for (uint32_t k = 0; k < 8; k++) {
                uint8_t v = pixels[(size_t)r * w * 8 + c * 8 + k];
                for (uint32_t plane = 0; plane < 4; plane++)
                    if (v >> plane & 1) units[((size_t)c * rows + r) * 4 + plane] |= (uint8_t)(0x80 >> k);
            }
    return units;
}

bytes pd_table(uint32_t entries) {
    bytes t;
    for (uint32_t i = 0; i < entries; i++) t.push_back((uint8_t)(0xE0 + i));
    return t;
}

bytes pd_encode(const bytes& units, uint32_t w, uint32_t rows, const bytes& table) {
    auto unit = [&](uint32_t c, uint32_t r) { return &units[((size_t)c * rows + r) * 4]; };
    auto same = [&](const uint8_t* a, const uint8_t* b) { return memcmp(a, b, 4) == 0; };
    bytes out;
    for (uint32_t c = 0; c < w; c++) {
        uint32_t r = 0;
        while (r < rows) {
            // The longest copy inside this column: from the row above (a repeat) or from the column to the left.
            uint32_t best = 0, best_left = 0, best_j = 0;
            for (uint32_t left = 0; left < 2; left++) {
                if ((left == 0 && r == 0) || (left == 1 && c == 0)) continue;
                // A copy from above starts one row up and may overlap the rows it produces; a copy
                // from the left starts at the same row.
                uint32_t j = left ? r : r - 1;
                uint32_t n = 0;
                while (r + n < rows && n < 128 && same(unit(c, r + n), unit(c - left, j + n))) n++;
                if (n > best) best = n, best_left = left, best_j = j;
            }
            if (best >= 1) {
                if (best <= 4) {
                    out.push_back(table[best_left ? best + 4 : best]);
                    out.push_back((uint8_t)best_j);
                } else {
                    out.push_back(table[0]);
                    out.push_back((uint8_t)best_j);
                    out.push_back((uint8_t)((best - 1) | best_left << 7));
                }
                r += best;
                continue;
            }
            const uint8_t* u = unit(c, r);
            // A literal is the plane-3 byte first, then planes 0 to 2.
            out.push_back(u[3]);
            // A plane-3 byte that is a code byte is written twice: the second says "literal".
            if (std::find(table.begin(), table.end(), u[3]) != table.end()) out.push_back(u[3]);
            out.insert(out.end(), u, u + 3);
            r++;
        }
    }
    return out;
}
