// HHP, DCL and MW1 test files: the chain bit streams of HHP and DCL with their codes, encoders that reach a given
// picture through the fill (one single-pixel chain per colour change), and MW1/MW2 files with a command encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "bit_writer.h"
#include "test_files.h"

// HHP: a run (the narrowest of the 4, 6, 8 and 20-bit forms), and the file (768-byte palette of red, green,
// blue, then the stream).
void put_hhp_run(bit_writer& w, uint32_t run);
bytes hhp_file(const std::vector<uint32_t>& palette_rgb, const bytes& stream);
// Plane bytes (640 x 400, plane row 0 the bottom row) that the fill turns into `plane`.
bytes hhp_encode(const bytes& plane);

// DCL: a skip code (0..2^24 - 3), the end marker, and single-pixel chains that the fill turns into `plane`
// (1920 x 480 bytes, bottom row first, no pure white pixel).
void put_dcl_skip(bit_writer& w, uint32_t skip);
void put_dcl_end(bit_writer& w);
bytes dcl_encode(const bytes& plane);

struct mw1_fields {
    bool mw2 = false;
    uint32_t left = 0, right = 0, top = 0, bottom = 0;
    std::vector<uint32_t> palette;  // 0xRRGGBB
};
// The header (an MW2 size field that matches), the palette and the commands.
bytes mw1_file(const mw1_fields& f, const bytes& commands);
// Rows in decoding order (the first is the bottom row), rows of width: literal runs and copies from the row
// before (slot 6).
bytes mw1_encode(const bytes& rows, uint32_t width);
