// zlib and bzip2 streams for tests, made by the libraries' own compressors.
#pragma once

#include "test_files.h"

bytes zlib_pack(const bytes& data, int level = 9);  // a zlib stream (compress2; level 0 stores)
bytes bzip2_pack(const bytes& data);  // a bzip2 stream (block size 9)
