// Builds HAR archives for tests: "BP1" records of members packed with byte pair encoding.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "test_files.h"

// A block's pair table as it is stored, for the pairs given (code -> left, right); every other code stays
// literal. Runs of literal codes are skipped with count bytes above 127, at most 127 codes each.
bytes bpe_table(const std::map<uint8_t, std::pair<uint8_t, uint8_t>>& pairs);
// One block: the table, the code count (u16 big-endian) and the codes.
bytes bpe_block(const std::map<uint8_t, std::pair<uint8_t, uint8_t>>& pairs, const bytes& codes);
// Packs data in blocks of up to block_size bytes, each replacing its most frequent pair of codes by a code the
// block does not use, again and again (pairs of pairs included), while a pair occurs 3 times or more.
bytes bpe_pack(const bytes& data, size_t block_size = 4096);

struct har_record {
    std::string name;
    bytes packed;
    uint32_t unpacked_size;
};

har_record har_member(const std::string& name, const bytes& data);
bytes har_archive(const std::vector<har_record>& records);
// Where member i's packed bytes start.
uint32_t har_member_offset(const std::vector<har_record>& records, size_t i);
