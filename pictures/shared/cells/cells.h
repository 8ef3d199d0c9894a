// The cell command language of 16-colour, four-plane pictures: cells of 8 pixels x 2 rows, assembled from
// literal bytes, edits of the current cell and copies from a history of 256 cells, column by column (each
// top to bottom), then turned into pixel rows.
//
// A cell is 8 bytes: bytes 0, 2, 4, 6 are planes 0..3 of its upper row, bytes 1, 3, 5, 7 those of its lower
// row; bit 7 is the leftmost pixel, and a pixel's colour takes bit n from plane n.
//
// Commands (4 bits): 0 ends the picture; 1 emits the current cell R + 1 more times; every other command makes
// a new current cell, pushes it into the history and emits it. What a format's Source supplies:
//   uint32_t bits(int n)        the next n bits of the command stream
//   BYTE arg()                  the next argument byte
//   uint32_t ref()              the next history reference of the format's width
//   const BYTE* cell(uint32_t d)  the history cell that reference d names
//   void push(const BYTE cur[8], int referenced)   referenced: the list index a whole-cell copy named, or -1
#pragma once

#include <cstdint>
#include <cstring>

#include "checked.h"
#include "plugin_api.h"
#include "progress.h"

enum : int { CELL_NOT_REFERENCED = -1 };

class bytestream;

// The placement rule of these pictures, in 8-pixel units across: x < 80, y < 400, width 1..80, height 1..400,
// x + width <= 80, y + height <= 400.
bool planar_geometry_ok(uint32_t x_units, uint32_t y, uint32_t width_units, uint32_t height);
// The picture's position and size in pixels into info.
void set_planar_placement(_pixelinfo* info, uint32_t x_units, uint32_t y, uint32_t width_units, uint32_t height);

// The 16-entry palette of 48 bytes, blue, red, green levels 0..15 each, into info (when not null) widened by
// 0x11. False when a byte is above 15 or the bytes run out.
bool read_level_palette(bytestream& s, _pixelinfo* info);

// The picture's cells: `columns` columns of cells_per_column = ceil(height / 2) cells, 8 bytes each.
struct cell_picture {
    uint32_t columns;
    uint32_t height;
    uint32_t cells_per_column;
    BYTE* cells;
};

// The repeat count R of command 1: k one bits before a zero bit, then k + 1 bits v, R = v + 2^(k+1) - 2. The
// count of one bits stops at 31, so no read asks for more than 32 bits.
template <class Source>
uint64_t read_repeat_count(Source& src) {
    int k = 0;
    while (k < 31 && src.bits(1)) k++;
    return src.bits(k + 1) + (1ull << (k + 1)) - 2;
}

// Runs the commands until command 0 or the last cell, reporting 0..50 as columns complete.
template <class Source>
ERRCODE run_cell_commands(Source& src, cell_picture& pic, progress_reporter& reporter) {
    const uint32_t total = pic.columns * pic.cells_per_column;
    BYTE cur[8] = {};
    uint32_t made = 0;
    // Stores cur as the next cell; true when the host asked to stop.
    auto emit = [&]() {
        memcpy(pic.cells + 8 * (size_t)made, cur, 8);
        made++;
        if (made % pic.cells_per_column != 0 || made == total) return false;
        return reporter.update((int)(50 * (made / pic.cells_per_column) / pic.columns), false) != 0;
    };
    while (made < total) {
        const uint32_t command = src.bits(4);
        if (command == 0) break;
        if (command == 1) {
            // Stops at the last cell, however large the count.
            for (uint64_t times = read_repeat_count(src) + 1; times > 0 && made < total; times--)
                if (emit()) return ERR_CANCELLED;
            continue;
        }
        int referenced = CELL_NOT_REFERENCED;
        switch (command) {
        case 2:
            for (BYTE& b : cur) b = src.arg();
            break;
        case 3:
        case 9: {
            const uint32_t d = command == 3 ? src.ref() : src.bits(5);
            memcpy(cur, src.cell(d), 8);
            referenced = (int)d;
            break;
        }
        case 4: {
            const uint32_t mask = src.arg();
            for (int j = 0; j < 8; j++)
                if (mask >> j & 1) cur[j] = src.arg();
            break;
        }
        case 5: {
            const uint32_t mask = src.arg();
            const BYTE v = src.arg();
            for (int j = 0; j < 8; j++)
                if (mask >> j & 1) cur[j] ^= v;
            break;
        }
        case 6:
        case 10: {
            const BYTE* upper = src.cell(command == 6 ? src.ref() : src.bits(5));
            for (int j = 0; j < 8; j += 2) cur[j] = upper[j];
            const BYTE* lower = src.cell(command == 6 ? src.ref() : src.bits(5));
            for (int j = 1; j < 8; j += 2) cur[j] = lower[j];
            break;
        }
        case 7: {
            const uint32_t d1 = src.ref(), d2 = src.ref();
            const BYTE *high = src.cell(d1), *low = src.cell(d2);
            for (int j = 0; j < 8; j++) cur[j] = (BYTE)((high[j] & 0xF0) + (low[j] & 0x0F));
            break;
        }
        case 8: {
            const uint32_t mask = src.arg();
            const BYTE* from = src.cell(src.ref());
            for (int j = 0; j < 8; j++) cur[j] = (BYTE)((from[j] & mask) + (cur[j] & ~mask));
            break;
        }
        case 11: {
            const uint32_t mask = src.arg();
            const uint32_t d1 = src.bits(6), d2 = src.bits(6);
            const BYTE *set = src.cell(d1), *clear = src.cell(d2);
            for (int j = 0; j < 8; j++) cur[j] = (mask >> j & 1) ? set[j] : clear[j];
            break;
        }
        case 12: {
            const BYTE* from = src.cell(src.ref());
            const uint32_t mask = src.arg();
            for (int j = 0; j < 8; j++) cur[j] = (mask >> j & 1) ? src.arg() : from[j];
            break;
        }
        case 13:
        case 14: {
            const uint32_t n = src.bits(3) + 1;
            for (uint32_t t = 0; t < n; t++)
                for (BYTE& b : cur) b = command == 13 ? (BYTE)((b >> 1) | (b & 0x80)) : (BYTE)((b << 1) | (b & 1));
            break;
        }
        case 15: {
            const uint32_t mask = src.arg();
            const BYTE* from = src.cell(src.ref());
            for (int j = 0; j < 8; j++)
                if (mask >> j & 1) cur[j] = from[j];
            break;
        }
        }
        src.push(cur, referenced);
        if (emit()) return ERR_CANCELLED;
    }
    return ERR_OK;
}

// Turns the cells into 4-bit rows of the bottom-up block (top row first in the picture), reporting 50..100
// column by column. ERR_CANCELLED when the host stops.
ERRCODE cells_to_rows(const cell_picture& pic, BYTE* block, uint32_t stride, progress_reporter& reporter);

// The pixel block and the cells for the picture that info describes (width a multiple of 8). ERR_NO_MEMORY,
// with nothing left allocated, when either cannot be had.
ERRCODE alloc_cell_picture(const _pixelinfo* info, cell_picture* pic, BYTE** block, uint32_t* stride);

// The whole decode over a format's Source: the commands, then the rows. The pixel block goes to *bits on ERR_OK
// only.
template <class Source>
ERRCODE decode_cell_picture(Source& src, const _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
    cell_picture pic{};
    BYTE* block = nullptr;
    uint32_t stride = 0;
    ERRCODE r = alloc_cell_picture(info, &pic, &block, &stride);
    if (r != ERR_OK) return r;
    progress_reporter reporter(100, 5, cb);
    reporter.update(0, false);  // the decode goes on whatever the answer
    r = run_cell_commands(src, pic, reporter);
    if (r == ERR_OK) {
        reporter.update(50, false);
        r = cells_to_rows(pic, block, stride, reporter);
    }
    heap_free(pic.cells);
    if (r != ERR_OK) {
        heap_free(block);
        return r;
    }
    *bits = block;
    return ERR_OK;
}
