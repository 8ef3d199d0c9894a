// Running plug-ins on temporary files and comparing what they hand out.
#include "harness.h"

#include <algorithm>
#include <cstring>

// Unlike the bit-coded check, every header field is compared with want.header, so whatever builds
// the expectation must fill all of them.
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
    const BITMAPINFOHEADER& w = want.header;
    EXPECT_EQ(h.biSize, w.biSize);
    EXPECT_EQ(h.biWidth, w.biWidth);
    EXPECT_EQ(h.biHeight, w.biHeight);
    EXPECT_EQ(h.biPlanes, w.biPlanes);
    EXPECT_EQ(h.biBitCount, w.biBitCount);
    EXPECT_EQ(h.biCompression, w.biCompression);
    EXPECT_EQ(h.biSizeImage, w.biSizeImage);
    EXPECT_EQ(h.biXPelsPerMeter, w.biXPelsPerMeter);
    EXPECT_EQ(h.biYPelsPerMeter, w.biYPelsPerMeter);
    EXPECT_EQ(h.biClrUsed, w.biClrUsed);
    EXPECT_EQ(h.biClrImportant, w.biClrImportant);
    for (size_t i = 0; i < 256; i++) {
        RGBQUAD e = i < want.palette.size() ? want.palette[i] : RGBQUAD{0, 0, 0, 0};
        const RGBQUAD& g = info->palette[i];
        EXPECT_TRUE(g.rgbBlue == e.rgbBlue && g.rgbGreen == e.rgbGreen && g.rgbRed == e.rgbRed &&
                    g.rgbReserved == e.rgbReserved)
            << "palette entry " << i;
    }
    // Reading the whole expected block also proves the handed-out block is that large (the sanitizer build).
    bytes got(pic.bits(), pic.bits() + want.bits.size());
    // A shorter block makes the copy above read past its end, which is what the sanitizer build
    // catches.
    EXPECT_EQ(got, want.bits);
}

// header_at is the offset of the info header inside file; u32 reads four bytes little-endian from
// there.
expected_picture expected_bitmap(const bmp_image& img, const bytes& file, size_t header_at) {
    auto u32 = [&](size_t at) {
        return (uint32_t)file[at] | (uint32_t)file[at + 1] << 8 | (uint32_t)file[at + 2] << 16 |
               (uint32_t)file[at + 3] << 24;
    };
    expected_picture e;
    e.header.biSize = 40;
    e.header.biWidth = img.width;
    e.header.biHeight = img.height;
    e.header.biPlanes = 1;
    e.header.biBitCount = img.bit_count;
    e.header.biCompression = 0;
    e.header.biXPelsPerMeter = 1;
    e.header.biYPelsPerMeter = 1;
    // Only a 40-byte info header supplies size image, colours used and colours important, read at
    // offsets 20, 32 and 36 of it, and only then is a picture deeper than 8 bits expected widened
    // to 24.
    if (u32(header_at) == 40) {
        // The reader widens deeper pixels to 24 bits and says what they were.
        if (img.bit_count > 8) {
            e.source_depth = img.bit_count;
            e.header.biBitCount = 24;
        }
        e.header.biSizeImage = u32(header_at + 20);
        e.header.biClrUsed = u32(header_at + 32);
        e.header.biClrImportant = u32(header_at + 36);
    }
    // Palette entries are 0xRRGGBB, so the low byte becomes rgbBlue.
    for (uint32_t c : img.palette)
        e.palette.push_back(RGBQUAD{(BYTE)(c & 0xFF), (BYTE)(c >> 8 & 0xFF), (BYTE)(c >> 16 & 0xFF), 0});
    e.bits = bmp_pixel_rows(img);
    return e;
}

// Pictures up to 8 bits get 1 << bit_count palette entries spread from 0 to 255; at 1 bit they are
// 0x00FF00 and 0xFF00F9.
bmp_image pattern_image(int32_t width, int32_t height, uint16_t bit_count) {
    bmp_image img;
    img.width = width;
    img.height = height;
    img.bit_count = bit_count;
    if (bit_count <= 8) {
        uint32_t colours = 1u << bit_count;
        for (uint32_t i = 0; i < colours; i++) {
            uint32_t v = i * 255 / (colours - 1);
            img.palette.push_back(v << 16 | (255 - v) << 8 | (v * 7 & 0xFF));
        }
    }
    // Rows are left unpadded here: width 10 at 1 bit takes (10 + 7) / 8 = 2 bytes.
    uint32_t row = ((uint32_t)width * bit_count + 7) / 8;
    for (int32_t y = 0; y < height; y++) {
        bytes r(row, 0);
        for (int32_t x = 0; x < width; x++) {
            uint32_t v = (uint32_t)(x * 5 + y * 3);
            switch (bit_count) {
            // At 1 bit a pixel is set when bit 2 of v is, the leftmost pixel in the top bit; at 4
            // bits an even x takes the high nibble.
            case 1: r[x / 8] |= (uint8_t)((v / 4 & 1) << (7 - x % 8)); break;
            case 4: r[x / 2] |= (uint8_t)((v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: r[x] = (uint8_t)v; break;
            // Other depths get three bytes per pixel: blue ramps across, green down, red along the
            // diagonal.
            default:
                r[3 * x] = (uint8_t)(x * 255 / width);
                r[3 * x + 1] = (uint8_t)(y * 255 / height);
                r[3 * x + 2] = (uint8_t)((x + y) * 4);
                break;
            }
        }
        img.rows.push_back(r);
    }
    return img;
}
