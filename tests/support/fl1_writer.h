// Builds FL1 archives for tests: members back to back, stored or with a "PD" head over the common LZSS
// (reference layout 0), and the directory of names and sizes at the end.
#pragma once

#include <string>
#include <vector>

#include "test_files.h"

// A packed member: "PD", u32 code size, u32 unpacked size, the code.
bytes fl1_packed(const bytes& data);
// The same head over given code.
bytes fl1_head(const bytes& code, uint32_t unpacked_size);

struct fl1_record {
    std::string name;  // up to 12 bytes
    bytes stored;      // the member as stored
};

bytes fl1_archive(const std::vector<fl1_record>& records);
// Where member i starts.
uint32_t fl1_member_offset(const std::vector<fl1_record>& records, size_t i);
