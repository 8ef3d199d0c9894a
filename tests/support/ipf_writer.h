// Test writers of IPF pictures and IPQ animations: RIFF chunks, the palette chunk, the byte codes one by one and
// a small encoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "test_files.h"

// tag (4 characters), u32 size of the payload, the payload.
bytes riff_chunk(const std::string& tag, const bytes& payload);
// "RIFF", u32 size of what follows, the 8-byte form, then the body as given.
bytes riff_file(const std::string& form, const bytes& body);
// The palette chunk's payload: 4 bytes, the presence flags and red, green, blue of each present entry
// (0xRRGGBB; absent entries are empty).
bytes ipf_palette_payload(const std::vector<std::optional<uint32_t>>& entries);
// The "bmp " chunk of a picture or frame: size field, width, height, 4 bytes, x, y, 12 bytes, then the code.
bytes ipf_bmp_chunk(uint16_t width, uint16_t height, uint16_t x, uint16_t y, const bytes& code);

struct ipf_fields {
    bytes format_data = bytes(8, 0);  // the "IPF fmt " chunk's payload
    bytes gap;  // the second layout: after the format data 4 bytes other than "pal ", these 22, then "pal "
    std::vector<std::optional<uint32_t>> palette;
    uint16_t width = 0, height = 0, x = 0, y = 0;
};
bytes ipf_file(const ipf_fields& f, const bytes& code);

struct ipq_frame {
    uint16_t width = 0, height = 0, x = 0, y = 0;
    bytes code;
};
// "IPQ fmt " (8 bytes of format data), "pal ", "anim" with the offset table, then each frame's "bmp " chunk in
// order, the table pointing at them.
bytes ipq_file(const std::vector<std::optional<uint32_t>>& palette, const std::vector<ipq_frame>& frames);

// The byte codes, appended in order.
struct ipf_code {
    bytes out;
    // n (1..3584) bytes of value v.
    ipf_code& fill(unsigned n, uint8_t v);
    // One byte: 32..255 as c - 16 ... c, 14 as code 14, any other as a fill of one.
    ipf_code& byte(uint8_t v);
    ipf_code& bytes_of(const bytes& b);
    // n (1..256) bytes from `distance` (1..4096) back, moved as one block.
    ipf_code& copy(unsigned distance, unsigned n);
    // Code 15.
    ipf_code& end();
};

// Codes for pixels (rows back to back, top row first) whose window already holds `history` (the rows before
// them, oldest first; the window starts zero): fills, copies that do not overlap what they write, and bytes.
bytes ipf_encode(const bytes& pixels, const bytes& history = {});
