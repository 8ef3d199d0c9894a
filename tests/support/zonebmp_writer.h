// Test writers for ZoneBMP pictures (raw and run-length coded) and the PKD archives that hold them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

// Run-length codes over escape byte E.
struct zonebmp_codes {
    uint8_t escape;
    bytes data;
    explicit zonebmp_codes(uint8_t e) : escape(e) {}
    zonebmp_codes& pixel(uint8_t v);                 // v itself, or E 0 for v = E
    zonebmp_codes& run(uint32_t length, uint8_t v);  // E, a 1 per 256, the rest and a spare byte (or 0), v
    // The shortest codes of indices (top row first, no padding).
    zonebmp_codes& encode(const bytes& indices);
};

// A ZoneBMP file: coding 0 (data: raw rows bottom row first) or 1 (data: run-length codes); palette 0xRRGGBB.
bytes make_zonebmp(uint32_t coding, uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
                   uint8_t escape, const bytes& data);
// Raw rows from indices given top row first.
bytes zonebmp_raw_rows(uint32_t width, uint32_t height, const bytes& indices_top_first);

// A PKD archive of named members.
bytes make_pkd(const std::vector<std::pair<std::string, bytes>>& members);
