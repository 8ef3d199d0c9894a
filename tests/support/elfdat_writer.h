// Elf DAT test archives: the directory with members placed where a test wants them, and the packed member
// code (a command writer for hand-made members, and a small greedy packer).
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

struct elfdat_member {
    bytes stored;         // the bytes as the archive holds them
    bool packed = false;  // bit 24 of the directory word
    // Where the member starts; 0 places it after the members before it.
    uint32_t offset = 0;
};

// 256 filler bytes, the count, 2N filler bytes, the directory and the data area. Members with an offset of 0
// follow one another from the start of the data area; a member placed explicitly may overlap them or leave gaps.
bytes elfdat_archive(const std::vector<elfdat_member>& members);

// The first byte of the data area for n members.
inline uint32_t elfdat_data_start(uint32_t n) { return 258 + 8 * n; }

// Commands of the packed code, flag bytes (bit 0 first) filled in as they go.
class elfdat_code {
public:
    void literal(uint8_t b);
    // A copy with the short length form, 3..17.
    void copy(uint32_t distance, uint32_t length);
    // A copy with the length byte (the e byte 0xF0 or above).
    void long_copy(uint32_t distance, uint8_t length);
    // Only the two bytes d, e of a long copy, as the last command: its length byte is missing.
    void cut_long_copy(uint32_t distance);
    // The code so far.
    const bytes& data() const { return out_; }

private:
    void command(bool copy);
    bytes out_;
    size_t flag_at_ = 0;
    int used_ = 8;
};

// Literals and greedy copies (distances 1..4095, lengths 3..255).
bytes elfdat_pack(const bytes& data);
