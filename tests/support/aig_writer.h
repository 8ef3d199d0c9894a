// Test writer for AIG pictures: the header and a builder of the run codes.
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

struct aig_codes {
    bytes data;
    aig_codes& run(uint32_t n, uint32_t bgr);            // 02..7F, or 00 and a u32 for any other n
    aig_codes& singles(const std::vector<uint32_t>& bgr);  // 01 k and k colours (k 1..255)
    aig_codes& short_list_run(uint32_t entry, uint32_t n);  // one byte: entry 0..31, n 1..3
    aig_codes& list_run(uint32_t entry, uint32_t n);        // 80..9F d: entry 0..127, n 1..63 (0: a u32 follows)
    aig_codes& raw(const bytes& b);
};
// Colours are 0xRRGGBB, stored blue, green, red.
bytes make_aig(uint16_t width, uint16_t height, const bytes& codes, uint16_t bits = 24);

// An NSC archive of the members: "NSCF", the offset table, the members.
bytes make_nsc(const std::vector<bytes>& members);
