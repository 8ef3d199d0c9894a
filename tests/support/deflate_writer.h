// zlib and bzip2 streams for tests, made by the libraries' own compressors.
#pragma once

#include "test_files.h"

bytes zlib_pack(const bytes& data);   // a zlib stream (compress2, best compression)
bytes bzip2_pack(const bytes& data);  // a bzip2 stream (block size 9)
