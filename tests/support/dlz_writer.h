// The dlz container for tests: a code writer (literals, hand-placed matches, the no-operation and end codes), a
// greedy packer over it, and the 13-byte header.
#pragma once

#include "test_files.h"

class dlz_code_writer {
public:
    dlz_code_writer();
    void literal(uint8_t b);
    // length 3..272 from distance 1..8192.
    void long_match(uint32_t distance, uint32_t length);
    // Two bytes from distance 2..2304.
    void short_match(uint32_t distance);
    void nothing();
    void end();
    const bytes& data() const { return out; }

    void bit(uint32_t b);
    void byte(uint8_t b) { out.push_back(b); }

private:
    bytes out;
    size_t word_at = 0;  // where the flag word being filled lives
    int used = 0;        // its bits taken
};

// Greedy packing of data, ended by the end code.
bytes dlz_pack(const bytes& data);
// The header (after four bytes of prefix when asked) and the packed data.
bytes dlz_container(const bytes& packed, uint32_t unpacked_size, bool prefix = false);
