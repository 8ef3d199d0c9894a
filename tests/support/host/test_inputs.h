// Builders for the inputs of the test-only plug-ins, and the pictures those inputs should decode to.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.h"
#include "vmxhost.h"

struct tpic_fields {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t mode = 0;         // 0 plain, 1 fail after allocation, 2 palette from the companion file
    bool keyed = false;
    uint8_t transparent = 0;
    std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue; 1..256 entries
    bytes pixels;             // width * height indices, top row first
};

// A picture of width x height over `entries` distinct colours, every index used.
tpic_fields sample_tpic(uint16_t width, uint16_t height, uint32_t entries = 16);
bytes make_tpic(const tpic_fields& fields);
// The companion palette file of mode 2: the palette as red, green, blue triples.
bytes make_tpal(const tpic_fields& fields);
// What the host should make of the picture: RGB, or RGBA with alpha 0 on the transparent index.
vmx::image expected_image(const tpic_fields& fields);

struct tmulti_picture {
    int16_t left = 0;
    int16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    bool fail = false;
    bytes pixels;  // grey levels, top row first
};

tmulti_picture sample_tmulti_picture(int16_t left, int16_t top, uint16_t width, uint16_t height, uint8_t seed);
bytes make_tmulti(const std::vector<tmulti_picture>& pictures);
vmx::image expected_image(const tmulti_picture& pic);

struct test_member {
    std::string name;
    bytes data;
    uint8_t key = 0x5A;  // tscr only
};

// Members in order, data after the directory.
bytes make_tarc(const std::vector<test_member>& members);
bytes make_tscr(const std::vector<test_member>& members);
bytes make_tnum(const std::vector<bytes>& members);

bytes to_bytes(const std::string& s);
std::string to_string(const bytes& b);

// Two images the host made are the same: size, channels and every pixel.
inline void expect_same_image(const vmx::image& got, const vmx::image& want) {
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.channels, want.channels);
    EXPECT_TRUE(got.pixels == want.pixels);
}
