// GAINAX DAT files for tests and samples: a bitmap file packed with LZSS behind its unpacked size.
#pragma once

#include <cstdint>

#include "test_files.h"

// u32 size (announced, or the data's length when -1) and LZSS of mode 0, ring start LZSS_RING_START, fill 0, copying
// only from bytes already written.
bytes make_gainaxdat(const bytes& bmp_file, int64_t announced = -1);
