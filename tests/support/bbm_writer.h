// BBM files for tests and samples: a bitmap file stored with its first bytes inverted.
#pragma once

#include "test_files.h"

// Complements bytes 0-99 of a bitmap file, and bytes 100-999 too (as far as the file reaches) when its bit
// count (the u16 at offset 28) is 8.
bytes bbm_invert(const bytes& bmp_file);
