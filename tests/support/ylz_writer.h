// The Ylz container for tests: a code writer over given scramble keys (literals, matches, the end code), a
// greedy packer over it, and the 8-byte header.
#pragma once

#include "test_files.h"

class ylz_code_writer {
public:
    ylz_code_writer(uint8_t byte_key, uint16_t flag_key);
    void literal(uint8_t b);
    // back 1..8192, length 3..264.
    void long_match(uint32_t back, uint32_t length);
    // back 1..256, length 2..5.
    void short_match(uint32_t back, uint32_t length);
    void end();
    // The scrambled data.
    bytes data() const;

private:
    void bit(uint32_t b);
    void byte(uint8_t b) { out.push_back(b ^ byte_key); }

    uint8_t byte_key;
    uint16_t flag_key;
    bytes out;
    std::vector<size_t> words;  // where each flag word lives, filled unscrambled
    int used = 0;
};

bytes ylz_pack(const bytes& data, uint8_t byte_key, uint16_t flag_key);
bytes ylz_container(const bytes& packed, uint32_t unpacked_size);
