// Builds MRG archives for tests: the directory scrambled with its running key, members stored or packed with
// LZSS (reference layout 2).
#pragma once

#include <string>
#include <vector>

#include "test_files.h"

struct mrg_record {
    std::string name;  // up to 13 bytes
    bytes stored;      // the member as stored
    uint32_t unpacked_size;
    bool packed;
};

mrg_record mrg_stored(const std::string& name, const bytes& data);
mrg_record mrg_packed(const std::string& name, const bytes& data);

// Scrambles directory bytes: each plain byte p is stored as (p XOR k) rotated right by one, with k starting at
// table1[a] + table2[b] and the step at the low byte of data_start - 16; after each byte k += step, step -= 1.
bytes mrg_scramble(const bytes& plain, uint32_t a, uint32_t b, uint32_t data_start);

// The plain directory: the member records and the closing record of offset W.
bytes mrg_directory(const std::vector<mrg_record>& records, uint32_t data_start);

// The archive, its directory scrambled with key indexes a and b; the members follow the directory at D.
bytes mrg_archive(const std::vector<mrg_record>& records, uint32_t a = 3, uint32_t b = 7);
// Where member i starts.
uint32_t mrg_member_offset(const std::vector<mrg_record>& records, size_t i);
