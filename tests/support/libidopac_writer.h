// Builds PAC LZSS archives (".ARC") for tests: a counted table of named members, each packed with the common
// LZSS (reference layout 0).
#pragma once

#include <string>
#include <vector>

#include "test_files.h"

struct libidopac_record {
    std::string name;  // up to 19 bytes
    bytes packed;      // the member as stored
    uint32_t unpacked_size;
};

libidopac_record libidopac_member(const std::string& name, const bytes& data);

// The archive: count, records, then the members in order.
bytes libidopac_archive(const std::vector<libidopac_record>& records);
// Where member i starts.
uint32_t libidopac_member_offset(const std::vector<libidopac_record>& records, size_t i);
