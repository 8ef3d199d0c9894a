// Test writers for SPD pictures (plain and run-coded RGB565 packed with LZSS) and the Peach archives that hold
// them.
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

// The unpacked data of a run-coded picture: the kind of the first run (0 transparent, 1 opaque), the run lengths
// and the opaque runs' RGB565 words; pixels_at overrides the offset of the words (0: right after the runs).
bytes spd_runs_data(uint32_t first_kind, const std::vector<uint32_t>& runs, const std::vector<uint16_t>& words,
                    uint32_t pixels_at = 0);
// An SPD file of `type` over unpacked data, packed with LZSS mode 1 from ring position 0; unpacked_size
// overrides the stored size (0: the data's length).
bytes make_spd(uint32_t type, uint16_t width, uint16_t height, const bytes& unpacked, uint32_t unpacked_size = 0);
// Plain rows: RGB565 words bottom row first.
bytes make_spd_rows(uint16_t width, uint16_t height, const std::vector<uint16_t>& words_bottom_first);

// A Peach archive of the members, its offset table scrambled with the format's constant.
bytes make_peach(const std::vector<bytes>& members);
