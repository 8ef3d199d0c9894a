// SZDD files for tests and samples: the 14-byte header and LZSS data with a ring of spaces starting at 0xFF0.
#pragma once

#include <cstdint>

#include "test_files.h"

struct szdd_options {
    uint8_t mode = 'A';           // compression mode byte; only "A" is unpacked
    uint8_t last_char = '_';      // last character of the unpacked name (not read by the plug-ins)
    int64_t announced = -1;       // unpacked size written in the header; -1: the data's length
    bool literals_only = false;   // pack without references
};

bytes szdd_pack(const bytes& data, const szdd_options& o = {});
