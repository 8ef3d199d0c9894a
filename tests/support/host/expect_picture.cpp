// The one picture comparison of the plug-in tests.
#include "expect_picture.h"

#include <cstring>

#include <gtest/gtest.h>

// Pixels of one value each (three bytes at 24 bits) become a bottom-up block with rows padded to 4
// bytes; at 4 bits the even x takes the high nibble. E.g. width 5 at 4 bits: 3 row bytes, stride
// 4.
bytes pixel_block(const bytes& pixels, int32_t width, int32_t height, uint16_t bit_count) {
    const size_t row_bytes = ((size_t)width * bit_count + 7) / 8;
    const size_t stride = (row_bytes + 3) & ~(size_t)3;
    bytes block(stride * (size_t)height, 0);
    for (int32_t y = 0; y < height; y++) {
        uint8_t* row = &block[(size_t)(height - 1 - y) * stride];
        for (int32_t x = 0; x < width; x++) {
            size_t i = (size_t)y * width + x;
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

// Checks the info fields, the palette and the block bytes in that order; the ASSERTs first end the
// test on a null info or bits pointer before any read.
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
    EXPECT_EQ(h.biClrImportant, want.colours_important);
    // All 256 entries are checked; wanted entries beyond the given palette must be zero.
    for (size_t i = 0; i < 256; i++) {
        RGBQUAD w = i < want.palette.size() ? want.palette[i] : RGBQUAD{0, 0, 0, 0};
        const RGBQUAD& g = info->palette[i];
        EXPECT_TRUE(g.rgbBlue == w.rgbBlue && g.rgbGreen == w.rgbGreen && g.rgbRed == w.rgbRed &&
                    g.rgbReserved == w.rgbReserved)
            << "palette entry " << i << ": got " << (int)g.rgbRed << "," << (int)g.rgbGreen << "," << (int)g.rgbBlue
            << " want " << (int)w.rgbRed << "," << (int)w.rgbGreen << "," << (int)w.rgbBlue;
    }
    // A non-empty want.block is compared as given; otherwise it is built from want.pixels.
    const bytes block =
        want.block.empty() ? pixel_block(want.pixels, want.width, want.height, want.bit_count) : want.block;
    // The host converts only a block as large as the header says; reading the whole expected block below then
    // stays inside it (the sanitizer build checks that).
    vmx::image img;
    std::string error;
    // The ASSERT stops the test when conversion fails, before the bits are read.
    ASSERT_TRUE(vmx::picture_to_image(pic, &img, &error)) << error;
    size_t mismatches = 0;
    for (size_t i = 0; i < block.size(); i++) {
        // Only the first 8 differing bytes are reported; the total is checked below.
        if (pic.bits()[i] != block[i] && mismatches++ < 8)
            ADD_FAILURE() << "block byte " << i << ": got " << (int)pic.bits()[i] << " want " << (int)block[i];
    }
    EXPECT_EQ(mismatches, 0u);
}
