// Running plug-ins on temporary files and comparing what they hand out.
#include "bmp_pictures.h"

#include <algorithm>
#include <cstring>

// Reads the little-endian 32-bit field at offset `at` of the file.
expected_picture expected_bitmap(const bmp_image& img, const bytes& file, size_t header_at) {
    auto u32 = [&](size_t at) {
        return (uint32_t)file[at] | (uint32_t)file[at + 1] << 8 | (uint32_t)file[at + 2] << 16 |
               (uint32_t)file[at + 3] << 24;
    };
    expected_picture e;
    e.width = img.width;
    e.height = img.height;
    e.bit_count = img.bit_count;
    // A first header field of 40 marks the 40-byte info header. Any other size keeps img's depth
    // and leaves the size and colour-count fields as expected_picture starts them.
    if (u32(header_at) == 40) {
        // The reader widens deeper pixels to 24 bits and says what they were.
        if (img.bit_count > 8) {
            // For example, a 16-bit image is expected as bit_count 24 with source_depth 16.
            e.source_depth = img.bit_count;
            e.bit_count = 24;
        }
        // Offsets 20, 32 and 36 in the info header hold biSizeImage, biClrUsed and biClrImportant,
        // taken as the file stores them.
        e.size_image = u32(header_at + 20);
        e.colours_used = u32(header_at + 32);
        e.colours_important = u32(header_at + 36);
    }
    // Each 0xRRGGBB entry splits into blue, green and red bytes with reserved 0: 0x123456 becomes
    // {0x56, 0x34, 0x12, 0}.
    for (uint32_t c : img.palette)
        e.palette.push_back(RGBQUAD{(BYTE)(c & 0xFF), (BYTE)(c >> 8 & 0xFF), (BYTE)(c >> 16 & 0xFF), 0});
    e.block = bmp_pixel_rows(img);
    return e;
}

bmp_image pattern_image(int32_t width, int32_t height, uint16_t bit_count) {
    bmp_image img;
    img.width = width;
    img.height = height;
    img.bit_count = bit_count;
    if (bit_count <= 8) {
        uint32_t colours = 1u << bit_count;
        for (uint32_t i = 0; i < colours; i++) {
            // The entries ramp evenly from 0 to 255: with 4 colours, v is 0, 85, 170 and 255. Red
            // is v, green is 255 - v and blue is the low byte of 7v.
            uint32_t v = i * 255 / (colours - 1);
            img.palette.push_back(v << 16 | (255 - v) << 8 | (v * 7 & 0xFF));
        }
    }
    // Rows are unpadded whole bytes: width 10 at 1 bit gives 2 bytes.
    uint32_t row = ((uint32_t)width * bit_count + 7) / 8;
    for (int32_t y = 0; y < height; y++) {
        bytes r(row, 0);
        for (int32_t x = 0; x < width; x++) {
            // v = 5x + 3y sets the indexes. At 1 bit, bit 2 of v is packed most significant bit
            // first; at 4 bits, even x takes the high nibble.
            uint32_t v = (uint32_t)(x * 5 + y * 3);
            switch (bit_count) {
            case 1: r[x / 8] |= (uint8_t)((v / 4 & 1) << (7 - x % 8)); break;
            case 4: r[x / 2] |= (uint8_t)((v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: r[x] = (uint8_t)v; break;
            // Three bytes per pixel: x and y gradients, and a third byte (x + y) * 4 that wraps
            // past 255.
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

bmp_image small_image() {
    bmp_image img = pattern_image(16, 8, 8);
    // Keeps the first 16 of the 256 entries that pattern_image gives an 8-bit image.
    img.palette.resize(16);
    return img;
}

bytes invert_head(bytes b, size_t end) {
    // An `end` past the buffer stops at its last byte.
    for (size_t i = 0; i < end && i < b.size(); i++) b[i] ^= 0xFF;
    return b;
}

void expect_accepted(plugin_runner& p, const accepted_row& r) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(p.is_supported(r.input), ERR_OK);
    vmx::picture pic;
    // ASSERT leaves the function, so an unfilled picture is never compared.
    ASSERT_EQ(p.get_picture(r.input, &pic), ERR_OK);
    // The expected header fields are read from r.plain at header_at, not from the disguised input.
    expect_picture(pic, expected_bitmap(r.img, r.plain, r.header_at));
}

void expect_rejected(plugin_runner& p, const rejected_row& r) {
    SCOPED_TRACE(r.what);
    expect_refused(p, r.input);
}
