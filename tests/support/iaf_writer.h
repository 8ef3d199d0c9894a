// IAF files for tests and samples: a bitmap file packed with LZSS or byte runs behind a 12-byte header.
#pragma once

#include <cstdint>

#include "test_files.h"

enum class iaf_packing { lzss, runs };

// Eight unexamined bytes, the u32 size word (bit 31 for runs; the size is announced, or the data's length when
// -1) and the packed data. Runs are (value, count 1..255) pairs.
bytes make_iaf(const bytes& bmp_file, iaf_packing packing, int64_t announced = -1);

// The run pairs alone.
bytes iaf_runs(const bytes& data);
