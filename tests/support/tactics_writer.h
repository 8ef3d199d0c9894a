// Tactics files for the tests: the key scrambling, the disguised JPEG, the F0 run-length code and the
// "YS ver1.00" archive.
#pragma once

#include <cstring>

#include "test_files.h"

// The format's 28-byte key, spelt out here independently of the readers.
inline bytes tactics_scramble(bytes file) {
    static const char key[] = "Qm7vR2pXk9LwT4zHc8NbY3sJf6Ud";
    for (size_t i = 0; i < file.size(); i++) file[i] ^= (uint8_t)key[(i % 4096) % 28];
    return file;
}

inline bytes tactics_disguise(bytes file) {
    file[0] = 'B';
    file[1] = 'M';
    return file;
}

// F0 codes: runs of three or more equal bytes as F0 n v, a single F0 as F0 01, other bytes as they are.
inline bytes f0_rle_pack(const bytes& data) {
    bytes out;
    size_t i = 0;
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && run < 255 && data[i + run] == data[i]) run++;
        if (run >= 3) {
            out.insert(out.end(), {0xF0, (uint8_t)run, data[i]});
        } else {
            run = 1;
            if (data[i] == 0xF0)
                out.insert(out.end(), {0xF0, 0x01});
            else
                out.push_back(data[i]);
        }
        i += run;
    }
    return out;
}

// A "YS ver1.00" archive: the count, one record of offset and size per member, and the members in order.
inline bytes make_ys_archive(const std::vector<bytes>& members) { return offset_table_archive("YS ver1.00", members); }
