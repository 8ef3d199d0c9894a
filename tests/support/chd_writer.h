// CHD sprite sets for tests: rows of skips and runs in any of the four codings, sprites placed one after the
// other (each at a multiple of 4), and the palette block after them.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "test_files.h"

struct chd_run {
    chd_run() = default;
    chd_run(uint32_t skip, bytes pixels, std::optional<uint32_t> count = std::nullopt)
        : skip(skip), pixels(std::move(pixels)), count(count) {}

    uint32_t skip = 0;
    bytes pixels;                   // none: the row ends with this skip
    std::optional<uint32_t> count;  // stored in place of the number of pixels (a count that does not match them)
};

struct chd_sprite {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    std::vector<std::vector<chd_run>> rows;  // top row first
    uint32_t coding = 1;                     // 1, 2, 3 or 4 for every row
    uint32_t k = 1;                          // coding 3's groups of byte fields
};

// One row's bytes.
bytes chd_row(const std::vector<chd_run>& runs, uint32_t coding, uint32_t k = 1);

struct chd_layout {
    std::vector<uint32_t> sprite_offsets;
    uint32_t palette = 0;
};

// colours: blue, green, red triples; skipped: the M bytes before them.
bytes chd_file(const std::vector<std::optional<chd_sprite>>& slots, const bytes& colours, const bytes& skipped = {},
               chd_layout* layout = nullptr);

// The pixels of a sprite, top row first, skips as 0.
bytes chd_pixels(const chd_sprite& s);
