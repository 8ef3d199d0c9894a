// GRP and CGR pictures for tests and samples, and the "IEL1" LZSS container CGR files may come in.
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

// GRP: depth 8 (with the 256-entry palette, 0xRRGGBB) or 24; rows top row first, W or 3W bytes each.
bytes make_grp(uint16_t depth, uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
               const bytes& rows);
// CGR: the 256-entry palette, 512 bytes not read, the size and the rows of W bytes, top row first.
bytes make_cgr(uint32_t width, uint32_t height, const std::vector<uint32_t>& palette, const bytes& rows);
// "IEL1", the unpacked size (announced, or the data's length when -1) and the data packed with LZSS.
bytes iel_pack(const bytes& data, int64_t announced = -1);
