// Builds FA2 archives for tests: the packed stream's codes with their control words interleaved, a greedy
// packer, and the archive with a stored or packed directory.
#pragma once

#include <string>
#include <vector>

#include "test_files.h"

// One code of the packed stream.
struct fa2_code {
    enum kind_t { literal, near_pair, far_pair, copy, end } kind;
    uint32_t value;       // literal: the byte; otherwise the distance (near_pair 1..256, far_pair 257..0x8FF)
    uint32_t length = 0;  // copy: 3..282
};

// The codes as the decoder reads them: control bits in u32 words, each word placed where the decoder will need
// its first bit, data bytes in between.
bytes fa2_encode(const std::vector<fa2_code>& codes);
// Greedy packing of data (copies up to 282 bytes, distances up to 0x2000), ending with the end code.
bytes fa2_pack(const bytes& data);
// Literals only, then the end code.
bytes fa2_literals(const bytes& data);

struct fa2_record {
    std::string name;      // up to 15 bytes
    bytes stored;          // the member as stored
    uint32_t unpacked_size;
    bool packed;
};

fa2_record fa2_stored(const std::string& name, const bytes& data);
fa2_record fa2_packed(const std::string& name, const bytes& data);

// The archive: header, members on 16-byte boundaries, directory (stored, or packed with fa2_pack).
bytes fa2_archive(const std::vector<fa2_record>& records, bool pack_directory = false);
// Where member i starts.
uint32_t fa2_member_offset(const std::vector<fa2_record>& records, size_t i);
// Where the directory starts.
uint32_t fa2_directory_offset(const std::vector<fa2_record>& records);
