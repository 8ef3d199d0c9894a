// A small MAG encoder for tests and sample files, and the containers that carry MAG data ("MAKI02", SCG,
// GRA, MMD).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "test_files.h"

// A picture as MAG codes it: lines of 2-byte units, 4 pixels per unit at depth 4 (high nibble = left pixel),
// 2 at depth 8.
struct mag_picture {
    uint32_t width = 0;        // a multiple of 8 at depth 4 and of 4 at depth 8
    uint32_t height = 0;
    uint32_t depth = 8;        // 4 or 8
    std::vector<bytes> lines;  // top line first, width * depth / 8 bytes each
};

// Flag codes per line and unit; -1 leaves the choice to the encoder.
using mag_codes = std::vector<std::vector<int>>;

struct mag_encode_options {
    bool copies = true;                // false: every unit comes from pixel data (code 0)
    bool rotate = true;                // among the copies that match, take turns instead of the first
    const mag_codes* forced = nullptr;
};

struct mag_coded {
    bytes flag_a, flag_b, pixels;
    mag_codes codes;              // the code of every unit
    std::vector<bytes> decoded;   // the lines the codes reproduce: the picture's, unless a forced copy differs
};

// Encodes the picture. A chosen copy always reproduces its unit; lines above the first read as zero and a
// forced copy from left of the first unit gives zero bytes.
mag_coded mag_encode(const mag_picture& pic, const mag_encode_options& opt = {});

// Palettes are given as 0xRRGGBB per entry; containers store them in their own order.
using palette24 = std::vector<uint32_t>;

struct maki02_options {
    uint16_t x_start = 0;
    uint16_t y_start = 0;
    std::optional<uint16_t> x_end, y_end;  // default: the picture's last column and line
    bool double_lines = false;             // screen mode bit 0
    bool end_y_first = false;              // the y end stored before the x end
    std::string comment = "TESTMAKR  user      comment";
    std::optional<uint32_t> flag_a_offset, flag_b_offset, pixel_offset;  // default: where the parts are
};

// "MAKI02", the comment, 0x1A, the 32-byte header, the palette (green, red, blue), flag A, flag B, pixels.
bytes make_maki02(const mag_picture& pic, const mag_coded& coded, const palette24& palette,
                  const maki02_options& opt = {});

// SCG: "C-lab." header with start and end coordinates and depth, the palette, then the coded parts.
bytes make_scg(const mag_picture& pic, const mag_coded& coded, const palette24& palette, uint16_t x_start = 0,
               uint16_t y_start = 0);

// GRA: the sized header, 256 palette entries and the coded parts. The coded data must come from the picture
// with its lines in stored order, bottom line first (see mag_flip).
bytes make_gra(const mag_picture& stored, const mag_coded& coded, const palette24& palette);

// MMD: signature, sizes, flag A, flag B, pixels and the palette (blue, green, red) at the end. stored_width
// is the width written into the header (rounded up to the picture's width by readers).
bytes make_mmd(const mag_picture& pic, const mag_coded& coded, const palette24& palette,
               std::optional<uint16_t> stored_width = std::nullopt);

// The picture with its lines in reverse order.
mag_picture mag_flip(const mag_picture& pic);

// A picture with a pattern that gives the encoder many copies: bands, repeats and a gradient.
mag_picture mag_test_picture(uint32_t width, uint32_t height, uint32_t depth, uint32_t seed = 1);
// n colours, every one different, for the MAG pictures' tests.
palette24 mag_test_palette(uint32_t n);
// The palette as a plug-in hands it out: at depth 4 each channel keeps its upper four bits, repeated below them.
palette24 mag_palette_widened(const palette24& palette, uint32_t depth);
