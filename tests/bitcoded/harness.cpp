// Running plug-ins on temporary files and comparing what they hand out.
#include "harness.h"

#include <cstring>

// Turns top-down pixels into bottom-up rows, each padded with zero bytes to a multiple of 4; for
// width 5 at 4 bits, row_bytes = (20 + 7) / 8 = 3 and stride = 4, and at 24 bits it is 15 and 16.
// Any bit_count other than 24 or 8 is packed as 4-bit nibbles.
bytes pixel_block(const bytes& pixels, int32_t width, int32_t height, uint16_t bit_count) {
    const size_t row_bytes = ((size_t)width * bit_count + 7) / 8;
    const size_t stride = (row_bytes + 3) & ~(size_t)3;
    bytes block(stride * (size_t)height, 0);
    for (int32_t y = 0; y < height; y++) {
        // Input row y lands at block row height - 1 - y, so the first input row is the last row of
        // the block.
        uint8_t* row = &block[(size_t)(height - 1 - y) * stride];
        for (int32_t x = 0; x < width; x++) {
            size_t i = (size_t)y * width + x;
            // In the 4-bit case an even x takes the high nibble and only the low four bits of the
            // index are kept.
            if (bit_count == 24)
                memcpy(row + 3 * x, &pixels[3 * i], 3);
            else if (bit_count == 8)
                row[x] = pixels[i];
            else
                row[x / 2] |= (uint8_t)((pixels[i] & 15) << ((x & 1) ? 0 : 4));
        }
    }
    return block;
}

// Width, height, bit count, image size, colours used, offsets, depth and transparency come from
// want; biSize 40, one plane, no compression, 1 pixel per metre and biClrImportant 0 are required
// of every picture.
void expect_picture(const vmx::picture& pic, const expected_picture& want) {
    const _pixelinfo* info = pic.info();
    ASSERT_NE(info, nullptr);
    ASSERT_NE(pic.bits(), nullptr);
    EXPECT_EQ(info->left, want.left);
    EXPECT_EQ(info->top, want.top);
    EXPECT_EQ(info->source_depth, want.source_depth);
    EXPECT_EQ(info->reserved, 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(info->transparent[i], want.transparent[i]) << "transparent byte " << i;
    const BITMAPINFOHEADER& h = info->header;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, want.width);
    EXPECT_EQ(h.biHeight, want.height);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, want.bit_count);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, want.size_image);
    EXPECT_EQ(h.biXPelsPerMeter, 1);
    EXPECT_EQ(h.biYPelsPerMeter, 1);
    EXPECT_EQ(h.biClrUsed, want.colours_used);
    EXPECT_EQ(h.biClrImportant, 0u);
    // All 256 palette slots are compared, so entries past want.palette must be zero, reserved byte
    // included.
    for (size_t i = 0; i < 256; i++) {
        RGBQUAD w = i < want.palette.size() ? want.palette[i] : RGBQUAD{0, 0, 0, 0};
        const RGBQUAD& g = info->palette[i];
        EXPECT_TRUE(g.rgbBlue == w.rgbBlue && g.rgbGreen == w.rgbGreen && g.rgbRed == w.rgbRed &&
                    g.rgbReserved == w.rgbReserved)
            << "palette entry " << i << ": got " << (int)g.rgbRed << "," << (int)g.rgbGreen << "," << (int)g.rgbBlue
            << " want " << (int)w.rgbRed << "," << (int)w.rgbGreen << "," << (int)w.rgbBlue;
    }
    bytes block = pixel_block(want.pixels, want.width, want.height, want.bit_count);
    vmx::image img;
    std::string error;
    // The picture must also convert through vmx::picture_to_image before its bytes are compared.
    ASSERT_TRUE(vmx::picture_to_image(pic, &img, &error)) << error;
    size_t mismatches = 0;
    // The compare covers block.size() bytes, padding included; the counter rises for every
    // mismatch because && only reaches it when the bytes differ, but only the first 8 are reported
    // one by one.
    for (size_t i = 0; i < block.size(); i++) {
        if (pic.bits()[i] != block[i] && mismatches++ < 8)
            ADD_FAILURE() << "block byte " << i << ": got " << (int)pic.bits()[i] << " want " << (int)block[i];
    }
    EXPECT_EQ(mismatches, 0u);
}

namespace {

// A linear congruential step; unsigned arithmetic wraps the state modulo 2^32, and the result is
// bits 16 to 30, so 0 to 32767.
uint32_t next_random(uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
}

}  // namespace

bytes pattern_indices(uint32_t width, uint32_t height, uint32_t levels, uint32_t seed) {
    bytes out(width * height);
    uint32_t state = seed;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            // For x = 6, y = 4 the base is 2 + 2 + 24 / 17 = 5, taken modulo levels. About one
            // pixel in seven gets a random level; that case draws a second number, so each later
            // value depends on how many were replaced.
            uint32_t v = (x / 3 + y / 2 + (x * y) / 17) % levels;
            if (next_random(state) % 7 == 0) v = next_random(state) % levels;
            out[y * width + x] = (uint8_t)v;
        }
    }
    return out;
}

bytes pattern_bgr(uint32_t width, uint32_t height, uint32_t seed) {
    bytes out(3 * width * height);
    uint32_t state = seed;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            uint8_t* p = &out[3 * (y * width + x)];
            // Blue ramps from 0 at the left to 255 at the right; the width > 1 guard keeps a
            // one-pixel-wide picture from dividing by zero.
            p[0] = (uint8_t)(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = (uint8_t)((y / 2) * 40);
            p[2] = (uint8_t)((x / 4 + y) * 9);
            // Unsigned arithmetic can wrap below zero here; the cast back to a byte leaves green
            // moved by -2 to +2 modulo 256.
            if (next_random(state) % 5 == 0) p[1] = (uint8_t)(p[1] + next_random(state) % 5 - 2);
            if (next_random(state) % 11 == 0) p[2] = (uint8_t)next_random(state);
        }
    }
    return out;
}

std::vector<uint32_t> pattern_palette(size_t entries) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < entries; i++) {
        // Entry 1, for example, is red 37, green 91, blue 254, giving 0x255BFE.
        uint32_t r = (uint32_t)(i * 37 % 256), g = (uint32_t)(i * 91 % 256), b = (uint32_t)(255 - i % 256);
        out.push_back(r << 16 | g << 8 | b);
    }
    return out;
}

std::vector<RGBQUAD> rgbquads(const std::vector<uint32_t>& palette) {
    std::vector<RGBQUAD> out;
    // The low byte of 0xRRGGBB is blue, so it goes first, as RGBQUAD orders its fields, with
    // reserved 0.
    for (uint32_t c : palette) out.push_back(RGBQUAD{(BYTE)(c & 0xFF), (BYTE)(c >> 8 & 0xFF), (BYTE)(c >> 16 & 0xFF), 0});
    return out;
}

namespace {
// The observer lambda captures nothing and reaches these instead, so a second cancelling_host made
// while one lives takes over the threshold and the counter.
int cancel_threshold = -1;
int* report_counter = nullptr;
}  // namespace

cancelling_host::cancelling_host(int cancel_at) {
    cancel_threshold = cancel_at;
    report_counter = &reports;
    test_host().progress_observer = [](int done, int) {
        (*report_counter)++;
        // With cancel_at 3, reports with done 0, 1 and 2 answer 0 and the one with done 3 answers
        // 1; a negative cancel_at never cancels but still counts each report.
        return cancel_threshold >= 0 && done >= cancel_threshold ? 1 : 0;
    };
}

cancelling_host::~cancelling_host() {
    // The observer is cleared before the counter, so no report after destruction reaches the
    // destroyed object's count.
    test_host().progress_observer = nullptr;
    report_counter = nullptr;
}
