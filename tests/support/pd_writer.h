// PD7 and PD8 pictures for tests and samples: parts of planar units coded column by column.
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

// One part: its place and size in units of 8 pixels and rows, its 16 colour words, code table and codes.
struct pd_part {
    uint16_t x = 0, y = 0, w = 1, h = 1;
    std::vector<uint16_t> colours = std::vector<uint16_t>(16, 0);
    bytes table;  // 16 bytes (PD7) or 24 (PD8)
    bytes codes;
};

// A file of one part, or two when second is given (its offset written at 0). The first header's height is h
// (which may exceed the first part's 200 rows).
bytes make_pd(const pd_part& first, const pd_part* second = nullptr);

// The units of 4-bit pixels (width w x 8, rows top first, one pixel a byte): unit index column x rows + row,
// 4 bytes each (planes 0-3, pixel k in bit 7 - k).
bytes pd_units(const bytes& pixels, uint32_t w, uint32_t rows);
// A table of `entries` code bytes above 199, so that no row operand is mistaken for its code byte.
bytes pd_table(uint32_t entries);
// Codes for the units (as pd_units gives them) with the table: copies of units above in the column or beside in
// the column to the left (codes 0-8) where they fit inside one column, literals elsewhere.
bytes pd_encode(const bytes& units, uint32_t w, uint32_t rows, const bytes& table);
