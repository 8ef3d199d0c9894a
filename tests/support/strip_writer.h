// Column run-length strips for tests and samples, and the BP2 and ZDF files built from them.
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

// The codes of one strip: `rows` holds the strip's 8 rows of `width` pixels of `pixel_bytes` bytes, lowest row
// first. Runs of three or more equal pixels become run codes, the rest literals; codes cross column ends.
bytes strip_rle_encode(const bytes& rows, uint32_t width, uint32_t pixel_bytes);

// A BP2 picture: kind 1 (palette indices), 2 (blue, green, red) or 3 (grey levels). pixels: the rows bottom row
// first, width x (1 or 3) bytes each; a rest block holds the top height mod 8 rows, in 24-bit form for kind 3.
struct bp2_picture {
    uint32_t kind = 2;
    int32_t width = 0;
    int32_t height = 0;
    bytes pixels;
    std::vector<uint32_t> palette;  // kind 1: 0xRRGGBB entries, the rest of the 256 zero
};
bytes make_bp2(const bp2_picture& p);

// A ZDF animation: frames of "flag" and "imag" data after the 24- or 32-byte header.
struct zdf_frame {
    bytes flag;  // empty: a key frame
    bytes imag;
};
bytes make_zdf(uint32_t width, uint32_t height, const std::vector<zdf_frame>& frames, bool dfs1 = false);
// The "imag" data of a key frame: pixels (blue, green, red) bottom row first, width x height.
bytes zdf_key_imag(const bytes& pixels, uint32_t width, uint32_t height);
// The "flag" and "imag" data of a delta frame that turns `before` into `after` (blue, green, red, bottom row first,
// width a multiple of 4): blocks that stay are kept (mode 3), blocks whose changes fit the small or the word
// deltas use those (modes 1 and 2), the others are raw (mode 0).
zdf_frame zdf_delta(const bytes& before, const bytes& after, uint32_t width, uint32_t height);
