// The BMP reader: every depth and header kind decoded to exact pixel blocks and palettes, top-down rows, RLE8
// and RLE4 codes, the refusals of the header check, and what short or absurd headers do.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "bmp_writer.h"
#include "checked.h"
#include "codec_test_util.h"
#include "dib.h"

namespace {

// The outcome of one read_bmp call. accepted is the format check's verdict, info and bmd are what
// the check filled in, code is DIB_MakePixel's result and stays ERR_INTERNAL when the check
// refused, and block is a copy of the reader's pixel block, taken before it is freed.
struct decoded {
    bool accepted = false;
    _pixelinfo info{};
    BITMAPDATA bmd{};
    ERRCODE code = ERR_INTERNAL;
    bytes block;  // the whole pixel block on ERR_OK
};

// Switches passed straight through: no_file_header and allow_no_magic go to every DIB_FormatCheck
// call, and cb goes to DIB_MakePixel as its progress callback.
struct read_options {
    bool no_file_header = false;
    bool allow_no_magic = false;
    const _callbackinfo* cb = nullptr;
};

// Bytes per output row, rounded up to a multiple of four. The product is taken in 64 bits so a
// huge width cannot wrap. Example: 10 pixels at 1 bit give (10 + 31) / 32 * 4 = 4; 5 pixels at 24
// bits give (120 + 31) / 32 * 4 = 16.
uint32_t block_stride(const BITMAPINFOHEADER& h) {
    return static_cast<uint32_t>((static_cast<uint64_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4);
}

// Runs the check (alone, then with a _pixelinfo) and, when it accepts, the pixel conversion.
decoded read_bmp(bytes file, const read_options& o = {}) {
    // file is taken by value because open_bytes wants a non-const vector, and the stream only
    // points into it, so it must outlive both streams below.
    decoded d;
    {
        bytestream s(nullptr);
        open_bytes(s, file);
        BITMAPDATA probe;
        _pixelinfo untouched;
        // The 0xAB fill gives the check a known pattern to disturb, so a refusal that wrote
        // anything into the _pixelinfo shows up in the memcmp below.
        memset(&untouched, 0xAB, sizeof untouched);
        _pixelinfo info = untouched;
        bool with_info = DIB_FormatCheck(s, probe, o.allow_no_magic, &info, o.no_file_header);
        // The first check moved the stream, so it is rewound before the second check. Otherwise
        // the two verdicts could differ only because of where the stream stood.
        s.seek(0, SEEK_FROM_START);
        bool alone = DIB_FormatCheck(s, probe, o.allow_no_magic, nullptr, o.no_file_header);
        EXPECT_EQ(alone, with_info) << "the check must not depend on being given a _pixelinfo";
        if (!with_info) {
            EXPECT_EQ(memcmp(&info, &untouched, sizeof info), 0) << "a refusal changed the _pixelinfo";
        }
    }
    // The real decode runs on a fresh stream, so nothing the two probing checks did to position or
    // buffering can leak into it.
    bytestream s(nullptr);
    open_bytes(s, file);
    d.accepted = DIB_FormatCheck(s, d.bmd, o.allow_no_magic, &d.info, o.no_file_header);
    if (!d.accepted) return d;
    // bits starts as the address of d, which the reader would never hand back as a block. On
    // failure it must therefore have been cleared to nullptr, and on success replaced by a real
    // block.
    BYTE* bits = reinterpret_cast<BYTE*>(&d);  // must be overwritten
    d.code = DIB_MakePixel(s, d.bmd, &d.info, o.cb, &bits);
    if (d.code == ERR_OK) {
        // The size comes from the header the reader reported, so it relies on biHeight being
        // positive; expect_plain_header checks that. The copy is taken before heap_free gives the
        // block back.
        size_t size = static_cast<size_t>(block_stride(d.info.header)) * d.info.header.biHeight;
        d.block.assign(bits, bits + size);
        heap_free(bits);
    } else {
        EXPECT_EQ(bits, nullptr);
    }
    return d;
}

// Pixels packed from the most significant bits of each byte.
bytes pack_row(const std::vector<int>& pixels, int bits) {
    // Packs pixel values most significant bits first, with each value needing to fit in `bits`.
    // Example with 2 bits and {0, 1, 2, 3, 1}: the row has (10 + 7) / 8 = 2 bytes. Pixel 1 lands
    // at shift 4 (0x10), pixel 2 at shift 2 (0x08) and pixel 3 at shift 0 (0x03), giving 0x1B;
    // pixel 4 starts byte 1 at shift 6, giving 0x40.
    bytes row((pixels.size() * bits + 7) / 8, 0);
    for (size_t x = 0; x < pixels.size(); x++) {
        size_t bit = x * bits;
        row[bit / 8] |= static_cast<uint8_t>(pixels[x] << (8 - bits - bit % 8));
    }
    return row;
}

// A picture of indexed pixels whose values differ along both axes.
std::vector<std::vector<int>> pattern(int width, int height, int bits) {
    std::vector<std::vector<int>> rows(height, std::vector<int>(width));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) rows[y][x] = (x * 3 + y * 5 + x * y) & ((1 << bits) - 1);
    return rows;
}

std::vector<uint32_t> grey_palette(int entries) {
    std::vector<uint32_t> p;
    // Multiplication binds before the XOR, so entry 0 is 0x010203 ^ 0x800000 = 0x810203. Each
    // entry differs from its neighbours, so a palette read from the wrong offset would not compare
    // equal.
    for (int i = 0; i < entries; i++) p.push_back(0x010203u * (i + 1) ^ 0x800000u);
    return p;
}

bmp_image indexed_image(int width, int height, int bits) {
    // Every entry a depth can index is filled, so any decoded index has a palette entry to
    // compare.
    bmp_image img;
    img.width = width;
    img.height = height;
    img.bit_count = static_cast<uint16_t>(bits);
    img.palette = grey_palette(1 << bits);
    for (auto& r : pattern(width, height, bits)) img.rows.push_back(pack_row(r, bits));
    return img;
}

bmp_image rgb_image(int width, int height) {
    bmp_image img;
    img.width = width;
    img.height = height;
    img.bit_count = 24;
    // Three bytes per pixel in blue, green, red order, derived from x and y, so swapped channels
    // or rows change the expected block.
    for (int y = 0; y < height; y++) {
        bytes row;
        for (int x = 0; x < width; x++) {
            row.push_back(static_cast<uint8_t>(x * 17 + y));
            row.push_back(static_cast<uint8_t>(y * 29 + 3));
            row.push_back(static_cast<uint8_t>(x * y + 100));
        }
        img.rows.push_back(row);
    }
    return img;
}

void expect_palette(const _pixelinfo& info, const std::vector<uint32_t>& palette) {
    // All 256 entries are checked: those past the given palette must have come out zero. The
    // packed value is laid out as 0xRRGGBB, so its low byte is compared with blue.
    for (size_t i = 0; i < 256; i++) {
        uint32_t c = i < palette.size() ? palette[i] : 0;
        const RGBQUAD& q = info.palette[i];
        EXPECT_EQ(q.rgbBlue, c & 0xFF) << "entry " << i;
        EXPECT_EQ(q.rgbGreen, (c >> 8) & 0xFF) << "entry " << i;
        EXPECT_EQ(q.rgbRed, (c >> 16) & 0xFF) << "entry " << i;
        EXPECT_EQ(q.rgbReserved, 0) << "entry " << i;
    }
}

// The fields the reader writes whatever the file held. biSize is always 40 (even for a core
// header), compression is 0 because the block is already decoded, and both pels are 1. The offsets
// are zero, reserved is zero and the fourth transparent byte is 0xFF.
void expect_plain_header(const _pixelinfo& info, int width, int height, int bit_count, int source_depth) {
    const BITMAPINFOHEADER& h = info.header;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, width);
    EXPECT_EQ(h.biHeight, height);
    EXPECT_EQ(h.biBitCount, bit_count);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 1);
    EXPECT_EQ(h.biYPelsPerMeter, 1);
    EXPECT_EQ(info.source_depth, source_depth);
    EXPECT_EQ(info.left, 0);
    EXPECT_EQ(info.top, 0);
    EXPECT_EQ(info.reserved, 0);
    EXPECT_EQ(info.transparent[3], 0xFF);
}

// ---- plain depths ----

TEST(dib, indexed_and_true_colour_depths) {
    struct row {
        int bits;
        int width;
        int height;
    };
    // Widths such as 13 and 33 leave part of a byte or a 32-bit word unused, so the row padding of
    // each depth gets exercised.
    const row rows[] = {{1, 1, 1}, {1, 13, 5}, {1, 33, 2}, {4, 3, 4}, {4, 9, 3}, {8, 1, 2}, {8, 7, 6}, {24, 1, 1}, {24, 5, 3}};
    for (const row& c : rows) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.width << "x" << c.height);
        bmp_image img = c.bits == 24 ? rgb_image(c.width, c.height) : indexed_image(c.width, c.height, c.bits);
        for (bool file_header : {true, false}) {
            bmp_options o;
            o.file_header = file_header;
            read_options r;
            r.no_file_header = !file_header;
            bytes file = make_bmp(img, o);
            decoded d = read_bmp(file, r);
            // Pictures this small are refused by size alone. For example, a 1 x 1 one-bit bitmap
            // without a file header holds 40 header bytes, 8 palette bytes and a 4-byte row, which
            // is only 52 bytes.
            if (file.size() <= 54) {
                // The info header path wants a window of more than 54 bytes, file header or not.
                EXPECT_FALSE(d.accepted);
                continue;
            }
            ASSERT_TRUE(d.accepted);
            ASSERT_EQ(d.code, ERR_OK);
            // An indexed source reports source_depth 0, while 24 bits report 24.
            expect_plain_header(d.info, c.width, c.height, c.bits, c.bits > 8 ? c.bits : 0);
            EXPECT_EQ(d.bmd.depth, static_cast<uint32_t>(c.bits));
            EXPECT_EQ(d.bmd.compression, 0u);
            EXPECT_FALSE(d.bmd.top_down);
            EXPECT_EQ(d.block, bmp_pixel_rows(img));
            expect_palette(d.info, img.palette);
        }
    }
}

TEST(dib, one_bit_block_bytes) {
    // 10 x 2, top row 1000000001, bottom row 0101010101: rows of 2 bytes padded to 4, bottom row first.
    bmp_image img;
    img.width = 10;
    img.height = 2;
    img.bit_count = 1;
    img.palette = {0x000000, 0xFFFFFF};
    img.rows = {{0x80, 0x40}, {0x55, 0x40}};
    decoded d = read_bmp(make_bmp(img));
    ASSERT_EQ(d.code, ERR_OK);
    // Each row is two bytes padded to the stride of 4, and the block is bottom-up, so the file's
    // lower row 0x55 0x40 comes first.
    EXPECT_EQ(d.block, (bytes{0x55, 0x40, 0, 0, 0x80, 0x40, 0, 0}));
    EXPECT_EQ(d.info.palette[1].rgbRed, 0xFF);
}

TEST(dib, two_bit_widens_to_four_bits) {
    bmp_image img;
    img.width = 5;
    img.height = 2;
    img.bit_count = 2;
    img.palette = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
    img.rows = {pack_row({0, 1, 2, 3, 1}, 2), pack_row({3, 3, 0, 2, 2}, 2)};
    // Widened to one nibble per pixel, stride 4. The bottom row {3, 3, 0, 2, 2} becomes 33 02 20
    // 00 and the top row {0, 1, 2, 3, 1} becomes 01 23 10 00. The same bytes are expected from the
    // top-down file.
    const bytes bottom_up = {0x33, 0x02, 0x20, 0x00, 0x01, 0x23, 0x10, 0x00};
    for (bool top_down : {false, true}) {
        bmp_options o;
        o.top_down = top_down;
        decoded d = read_bmp(make_bmp(img, o));
        ASSERT_EQ(d.code, ERR_OK) << top_down;
        // The output claims 4 bits while source_depth keeps 2, and bmd.depth below also keeps the
        // stored 2.
        expect_plain_header(d.info, 5, 2, 4, 2);
        EXPECT_EQ(d.bmd.depth, 2u);
        EXPECT_EQ(d.block, bottom_up) << top_down;
        expect_palette(d.info, img.palette);
    }
}

TEST(dib, top_down_rows_come_out_bottom_up) {
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        bmp_image img = bits == 24 ? rgb_image(7, 5) : indexed_image(7, 5, bits);
        bmp_options o;
        o.top_down = true;
        decoded d = read_bmp(make_bmp(img, o));
        ASSERT_TRUE(d.accepted);
        ASSERT_EQ(d.code, ERR_OK);
        // bmd remembers the stored order, while the handed-out header has a positive height and
        // the block is bottom-up like the plain case.
        EXPECT_TRUE(d.bmd.top_down);
        EXPECT_EQ(d.info.header.biHeight, 5);
        EXPECT_EQ(d.block, bmp_pixel_rows(img));
    }
}

// 16- and 32-bit pixels: one row of given values, expected blue, green, red per pixel.
struct field_case {
    const char* name;
    uint16_t bits;
    uint32_t compression;
    uint32_t masks[3];
    std::vector<uint32_t> pixels;
    bytes expected_bgr;
};

// Each pixel is written little-endian in 2 or 4 bytes, depending on bits; any padding to four
// bytes is left to make_bmp.
bytes field_row(const field_case& c) {
    bytes row;
    for (uint32_t v : c.pixels) {
        if (c.bits == 16)
            put_u16le(row, v);
        else
            put_u32le(row, v);
    }
    return row;
}

TEST(dib, bit_field_conversions) {
    const field_case cases[] = {
        {"5-5-5", 16, BMP_RGB, {}, {0x7FFF, 0x7C00, 0x03E0, 0x001F, 0x4210, 0x8000},
         {255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 131, 131, 131, 0, 0, 0}},
        {"R565", 16, BMP_R565, {}, {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0400, 0x8410},
         {255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 129, 0, 131, 129, 131}},
        {"32 bits", 32, BMP_RGB, {}, {0x00112233, 0xFF8040C0, 0x00000000},
         {0x33, 0x22, 0x11, 0xC0, 0x40, 0x80, 0, 0, 0}},
        // red 4 bits at 0, green 8 bits at 4, blue 4 bits at 12
        {"16-bit masks", 16, BMP_BITFIELDS, {0x000F, 0x0FF0, 0xF000}, {0xF00F, 0x0AB1, 0x8000},
         {255, 0, 255, 0, 0xAB, 17, 136, 0, 0}},
        // red 8 bits at 0, green 10 bits at 8, blue 6 bits at 18
        {"32-bit masks", 32, BMP_BITFIELDS, {0x0000FF, 0x03FF00, 0xFC0000}, {0x00FFFFFF, 0x00080180, 0x00000000},
         {255, 255, 255, 8, 0, 0x80, 0, 0, 0}},
        // a one-bit channel
        {"one-bit blue", 16, BMP_BITFIELDS, {0x7C00, 0x03E0, 0x0001}, {0x0001, 0x0000}, {255, 0, 0, 0, 0, 0}},
    };
    for (const field_case& c : cases) {
        SCOPED_TRACE(c.name);
        bmp_image img;
        img.width = static_cast<int32_t>(c.pixels.size());
        img.height = 2;
        img.bit_count = c.bits;
        bytes zero_row(field_row(c).size(), 0);
        // The bottom row is kept zero so that the stride-long bottom block row can be checked as
        // all zeros, and the row above it, at offset stride, holds the values.
        img.rows = {field_row(c), zero_row};  // top row: the values; bottom row: zeros
        bmp_options o;
        o.compression = c.compression;
        memcpy(o.masks, c.masks, sizeof o.masks);
        for (bool top_down : {false, true}) {
            o.top_down = top_down;
            decoded d = read_bmp(make_bmp(img, o));
            // R565 is refused whenever the height is negative, so for it only the bottom-up file
            // is decoded.
            if (top_down && c.compression == BMP_R565) {
                EXPECT_FALSE(d.accepted) << "a negative height goes only with compression 0 or 3";
                continue;
            }
            ASSERT_TRUE(d.accepted) << top_down;
            ASSERT_EQ(d.code, ERR_OK);
            expect_plain_header(d.info, img.width, 2, 24, c.bits);
            // Only BMP_BITFIELDS keeps compression 3 in bmd; plain 16- and 32-bit input and R565
            // both leave 0.
            EXPECT_EQ(d.bmd.compression, c.compression == BMP_BITFIELDS ? 3u : 0u);
            const uint32_t stride = block_stride(d.info.header);
            bytes top(d.block.begin() + stride, d.block.begin() + stride + c.expected_bgr.size());
            EXPECT_EQ(top, c.expected_bgr) << top_down;
            EXPECT_EQ(bytes(d.block.begin(), d.block.begin() + stride), bytes(stride, 0)) << top_down;
        }
    }
}

TEST(dib, bit_field_shifts_and_widths) {
    bmp_image img;
    img.width = 1;
    img.height = 1;
    img.bit_count = 32;
    img.rows = {{0, 0, 0, 0}};
    bmp_options o;
    o.compression = BMP_BITFIELDS;
    // The red mask has a gap, but its shift is the lowest set bit (4) and its width runs up to the
    // highest (23), so red_bits is 23 - 4 + 1 = 20.
    o.masks[0] = 0x00F000F0;  // holes count into the width: lowest bit 4, highest 23
    o.masks[1] = 0x00000F00;
    o.masks[2] = 0x0000000F;
    decoded d = read_bmp(make_bmp(img, o));
    ASSERT_TRUE(d.accepted);
    EXPECT_EQ(d.bmd.red_shift, 4u);
    EXPECT_EQ(d.bmd.red_bits, 20u);
    EXPECT_EQ(d.bmd.green_shift, 8u);
    EXPECT_EQ(d.bmd.green_bits, 4u);
    EXPECT_EQ(d.bmd.blue_shift, 0u);
    EXPECT_EQ(d.bmd.blue_bits, 4u);
}

// ---- the 12-byte core header ----

TEST(dib, core_header) {
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        bmp_image img = bits == 24 ? rgb_image(6, 4) : indexed_image(6, 4, bits);
        bmp_options o;
        o.core_header = true;
        bytes file = make_bmp(img, o);
        while (file.size() <= 26) file.push_back(0);  // the core check wants more than 26 bytes
        decoded d = read_bmp(file);
        ASSERT_TRUE(d.accepted);
        ASSERT_EQ(d.code, ERR_OK);
        expect_plain_header(d.info, 6, 4, bits, 0);  // the core header reports no source depth
        EXPECT_EQ(d.info.header.biPlanes, 1);
        EXPECT_EQ(d.info.header.biSizeImage, 0u);
        EXPECT_EQ(d.info.header.biClrUsed, 0u);
        EXPECT_EQ(d.bmd.depth, 0u);
        EXPECT_EQ(d.block, bmp_pixel_rows(img));
        expect_palette(d.info, img.palette);
    }
}

TEST(dib, core_header_refusals) {
    bmp_image img = indexed_image(6, 4, 8);
    bmp_options o;
    o.core_header = true;
    bytes good = make_bmp(img, o);
    ASSERT_TRUE(read_bmp(good).accepted);

    bytes two_bits = good;
    // Only the low byte is written. The width of 6 and the height of 4 fit in it, so setting it to
    // zero makes the whole field zero.
    two_bits[24] = 2;
    EXPECT_FALSE(read_bmp(two_bits).accepted);
    bytes zero_width = good;
    zero_width[18] = 0;
    EXPECT_FALSE(read_bmp(zero_width).accepted);
    bytes zero_height = good;
    zero_height[20] = 0;
    EXPECT_FALSE(read_bmp(zero_height).accepted);
    // The rows are checked from the end of the header, the palette not counted: 3 strides of 8 and a row of 6.
    bytes rows_only(good.begin(), good.begin() + 26 + 30);
    EXPECT_TRUE(read_bmp(rows_only).accepted);
    bytes short_rows(good.begin(), good.begin() + 26 + 29);
    EXPECT_FALSE(read_bmp(short_rows).accepted);
}

// ---- header data offsets and palettes ----

TEST(dib, pixel_data_offset_is_followed) {
    bmp_image img = indexed_image(4, 2, 8);
    bmp_options o;
    bytes plain = make_bmp(img, o);
    // 14 file header bytes, 40 info header bytes and 256 four-byte palette entries put the pixels
    // at 1078.
    const uint32_t pixel_start = 14 + 40 + 1024;
    // Eight filler bytes between palette and pixels, which bfOffBits skips.
    bytes gapped(plain.begin(), plain.begin() + pixel_start);
    for (int i = 0; i < 8; i++) gapped.push_back(0xEE);
    gapped.insert(gapped.end(), plain.begin() + pixel_start, plain.end());
    // Only the low two bytes of bfOffBits are rewritten; 1086 fits in them and the upper two stay
    // zero.
    gapped[10] = static_cast<uint8_t>((pixel_start + 8) & 0xFF);
    gapped[11] = static_cast<uint8_t>((pixel_start + 8) >> 8);
    decoded d = read_bmp(gapped);
    ASSERT_EQ(d.code, ERR_OK);
    EXPECT_EQ(d.block, bmp_pixel_rows(img));
}

TEST(dib, short_palette) {
    bmp_image img = indexed_image(5, 3, 4);
    img.palette.resize(3);  // biClrUsed 3: 12 palette bytes, pixels right after
    for (auto& r : img.rows)
        for (auto& b : r) b &= 0x11;  // indices 0 and 1 only
    decoded d = read_bmp(make_bmp(img));
    ASSERT_EQ(d.code, ERR_OK);
    EXPECT_EQ(d.info.header.biClrUsed, 3u);
    expect_palette(d.info, img.palette);
    EXPECT_EQ(d.block, bmp_pixel_rows(img));
}

TEST(dib, three_hundred_colours_keep_the_first256) {
    bmp_image img = indexed_image(9, 4, 8);
    img.palette = grey_palette(300);
    bytes file = make_bmp(img);
    decoded d = read_bmp(file);
    ASSERT_TRUE(d.accepted);
    ASSERT_EQ(d.code, ERR_OK);
    // The entries beyond 256 are not kept, yet the pixels must still be found after them, both
    // through bfOffBits and, below, by skipping the surplus entries.
    expect_palette(d.info, std::vector<uint32_t>(img.palette.begin(), img.palette.begin() + 256));
    EXPECT_EQ(d.block, bmp_pixel_rows(img));  // the other 44 entries were skipped
    // The block handed out holds 256 entries; the header does not claim more.
    EXPECT_EQ(d.info.header.biClrUsed, 256u);

    // Without bfOffBits the skip alone finds the pixels.
    bytes no_offset = file;
    // bfOffBits set to zero, so the reader has only the header size and palette count to go on.
    for (int i = 10; i < 14; i++) no_offset[i] = 0;
    decoded e = read_bmp(no_offset);
    ASSERT_EQ(e.code, ERR_OK);
    EXPECT_EQ(e.block, bmp_pixel_rows(img));
}

// ---- refusals ----

struct refusal {
    const char* name;
    std::function<bytes()> make;
    read_options options;
};

// patch32 and patch16 take the vector by value and return the changed copy, so one table entry can
// build on another without touching it.
bytes patch32(bytes b, size_t at, uint32_t v) {
    set_u32(b, at, v);
    return b;
}
bytes patch16(bytes b, size_t at, uint32_t v) {
    set_u16(b, at, v);
    return b;
}

bytes head(const bytes& b, size_t n) { return bytes(b.begin(), b.begin() + n); }
bytes eight_bit() { return make_bmp(indexed_image(16, 12, 8)); }
// with_options starts from default bmp_options and lets the lambda change only what a case needs.
bytes with_options(const bmp_image& img, std::function<void(bmp_options&)> set) {
    bmp_options o;
    set(o);
    return make_bmp(img, o);
}
bmp_image rgb16(int w, int h) {
    bmp_image img;
    img.width = w;
    img.height = h;
    img.bit_count = 16;
    for (int y = 0; y < h; y++) img.rows.push_back(bytes(2 * w, 0x42));
    return img;
}
bmp_image rgb32(int w, int h) {
    bmp_image img;
    img.width = w;
    img.height = h;
    img.bit_count = 32;
    for (int y = 0; y < h; y++) img.rows.push_back(bytes(4 * w, 0x42));
    return img;
}

// Offsets inside a bitmap with file header.
constexpr size_t OFF_BITS = 10, HEADER_SIZE = 14, WIDTH = 18, HEIGHT = 22, BIT_COUNT = 28, COMPRESSION = 30,
                 SIZE_IMAGE = 34, CLR_USED = 46;

TEST(dib, refusals) {
    // Each entry builds its own file lazily and names what makes it invalid; every one must be
    // refused by the check alone.
    const refusal rows[] = {
        {"wrong magic", [] { return with_options(indexed_image(16, 12, 8), [](bmp_options& o) { o.magic = 0x4D43; }); }, {}},
        {"window of 18 bytes", [] { return head(eight_bit(), 18); }, {}},
        {"window of 4 bytes without file header",
         [] { return bytes{40, 0, 0, 0}; }, {true, false, nullptr}},
        {"40-byte header in 54 bytes", [] { return head(eight_bit(), 54); }, {}},
        {"108-byte header", [] { return with_options(indexed_image(16, 12, 8), [](bmp_options& o) { o.header_size = 108; }); }, {}},
        {"124-byte header", [] { return with_options(indexed_image(16, 12, 8), [](bmp_options& o) { o.header_size = 124; }); }, {}},
        {"64-byte header", [] { return with_options(indexed_image(16, 12, 8), [](bmp_options& o) { o.header_size = 64; }); }, {}},
        {"zero width", [] { return patch32(eight_bit(), WIDTH, 0); }, {}},
        {"negative width", [] { return patch32(eight_bit(), WIDTH, static_cast<uint32_t>(-16)); }, {}},
        {"zero height", [] { return patch32(eight_bit(), HEIGHT, 0); }, {}},
        {"height -2^31", [] { return patch32(make_bmp(rgb_image(2, 2)), HEIGHT, 0x80000000u); }, {}},
        {"negative height with RLE8",
         [] { return with_options(indexed_image(16, 12, 8), [](bmp_options& o) { o.compression = BMP_RLE8; o.top_down = true; }); }, {}},
        {"negative height with RLE4",
         [] { return with_options(indexed_image(16, 12, 4), [](bmp_options& o) { o.compression = BMP_RLE4; o.top_down = true; }); }, {}},
        {"negative height with R565",
         [] { return with_options(rgb16(4, 4), [](bmp_options& o) { o.compression = BMP_R565; o.top_down = true; }); }, {}},
        {"bit count 0", [] { return patch16(eight_bit(), BIT_COUNT, 0); }, {}},
        {"bit count 3", [] { return patch16(eight_bit(), BIT_COUNT, 3); }, {}},
        {"bit count 12", [] { return patch16(eight_bit(), BIT_COUNT, 12); }, {}},
        {"bit count 48", [] { return patch16(make_bmp(rgb_image(2, 2)), BIT_COUNT, 48); }, {}},
        {"2 bits with RLE", [] { return patch32(make_bmp(indexed_image(8, 8, 2)), COMPRESSION, BMP_RLE4); }, {}},
        {"2 bits with bit fields", [] { return patch32(make_bmp(indexed_image(8, 8, 2)), COMPRESSION, BMP_BITFIELDS); }, {}},
        {"RLE4 with 8 bits", [] { return patch32(eight_bit(), COMPRESSION, BMP_RLE4); }, {}},
        {"RLE8 with 4 bits", [] { return patch32(make_bmp(indexed_image(8, 8, 4)), COMPRESSION, BMP_RLE8); }, {}},
        {"RLE8 with 24 bits", [] { return patch32(make_bmp(rgb_image(8, 8)), COMPRESSION, BMP_RLE8); }, {}},
        {"bit fields with 8 bits", [] { return patch32(eight_bit(), COMPRESSION, BMP_BITFIELDS); }, {}},
        {"overlapping masks",
         [] { return with_options(rgb16(4, 4), [](bmp_options& o) { o.compression = BMP_BITFIELDS; o.masks[0] = 0xF800; o.masks[1] = 0x0FE0; o.masks[2] = 0x001F; }); }, {}},
        {"red and blue overlap",
         [] { return with_options(rgb32(4, 4), [](bmp_options& o) { o.compression = BMP_BITFIELDS; o.masks[0] = 0xFF0001; o.masks[1] = 0x00FF00; o.masks[2] = 0x0000FF; }); }, {}},
        {"zero mask",
         [] { return with_options(rgb16(4, 4), [](bmp_options& o) { o.compression = BMP_BITFIELDS; o.masks[0] = 0xF800; o.masks[1] = 0; o.masks[2] = 0x001F; }); }, {}},
        {"16-bit mask in bit 16",
         [] { return with_options(rgb16(4, 4), [](bmp_options& o) { o.compression = BMP_BITFIELDS; o.masks[0] = 0x1F800; o.masks[1] = 0x07E0; o.masks[2] = 0x001F; }); }, {}},
        {"32-bit mask in bit 24",
         [] { return with_options(rgb32(4, 4), [](bmp_options& o) { o.compression = BMP_BITFIELDS; o.masks[0] = 0x1FF0000; o.masks[1] = 0xFF00; o.masks[2] = 0xFF; }); }, {}},
        {"truncated 8-bit", [] { bytes b = eight_bit(); b.pop_back(); return b; }, {}},
        {"truncated 1-bit", [] { bytes b = make_bmp(indexed_image(40, 3, 1)); b.resize(b.size() - 4); return b; }, {}},
        {"palette past the end with RLE",
         [] {
             // The pixel data {0, 1} is a lone end-of-bitmap code, so only the palette is too
             // short here.
             bmp_image img = indexed_image(8, 2, 8);
             img.palette.resize(4);  // biClrUsed 0 asks for 256 entries, the file holds 4
             return with_options(img, [](bmp_options& o) { o.compression = BMP_RLE8; o.size_image = 0; o.pixel_data = bytes{0, 1}; o.clr_used = 0; });
         }, {}},
        {"RLE data size past the end",
         [] { return with_options(indexed_image(8, 2, 8), [](bmp_options& o) { o.compression = BMP_RLE8; o.size_image = 100; o.pixel_data = bytes{0, 1}; }); }, {}},
        {"bfOffBits inside the palette", [] { return patch32(eight_bit(), OFF_BITS, 14 + 40 + 1020); }, {}},
        {"huge 8-bit", [] { return patch32(patch32(eight_bit(), WIDTH, 0x7FFFFFFF), HEIGHT, 0x7FFFFFFF); }, {}},
        {"palette count past the end", [] { return patch32(eight_bit(), CLR_USED, 0xFFFFFFFF); }, {}},
    };
    // Only the check's verdict is asserted, but read_bmp still runs its own checks on each file,
    // namely that the verdict agrees with and without a _pixelinfo and that a refusal leaves it
    // untouched.
    for (const refusal& c : rows) {
        bytes file = c.make();
        EXPECT_FALSE(read_bmp(file, c.options).accepted) << c.name;
    }
}

TEST(dib, magic_is_optional_when_allowed) {
    // The magic field is replaced by a value that is not BM; it is accepted only because
    // allow_no_magic is set.
    bytes file = with_options(indexed_image(16, 12, 8), [](bmp_options& o) { o.magic = 0x1234; });
    read_options r;
    r.allow_no_magic = true;
    decoded d = read_bmp(file, r);
    ASSERT_EQ(d.code, ERR_OK);
    EXPECT_EQ(d.block, bmp_pixel_rows(indexed_image(16, 12, 8)));
}

TEST(dib, plausibility_of_trailing_data) {
    // 100 x 100 at 8 bits: pixel data 10000 bytes ending at 14 + 40 + 1024 + 10000 = 11078; a window of more
    // than 11078 + 2 * 10000 bytes is something else.
    bmp_image img = indexed_image(100, 100, 8);
    bmp_options o;
    o.trailing = bytes(20000, 0x5A);
    bytes at_limit = make_bmp(img, o);
    // 11078 bytes up to the end of the pixels, plus 20000 trailing bytes, reaches exactly twice
    // the pixel data past its end, the largest window accepted. One more byte is refused.
    ASSERT_EQ(at_limit.size(), 31078u);
    decoded d = read_bmp(at_limit);
    ASSERT_TRUE(d.accepted);
    EXPECT_EQ(d.block, bmp_pixel_rows(img));
    o.trailing.push_back(0);
    EXPECT_FALSE(read_bmp(make_bmp(img, o)).accepted);

    // Small pictures and pictures narrower than 8 are exempt.
    bmp_image small = indexed_image(7, 100, 8);
    bmp_options lots;
    lots.trailing = bytes(50000, 0);
    EXPECT_TRUE(read_bmp(make_bmp(small, lots)).accepted);
    bmp_image tiny = indexed_image(8, 8, 1);
    EXPECT_TRUE(read_bmp(make_bmp(tiny, lots)).accepted);  // ends before byte 1024
    // RLE is exempt.
    bmp_options rle = lots;
    rle.compression = BMP_RLE8;
    EXPECT_TRUE(read_bmp(make_bmp(img, rle)).accepted);
}

TEST(dib, short_pixel_data) {
    // Above 8 bits a short file is accepted and the missing rows stay black.
    bmp_image img = rgb_image(4, 3);
    bytes file = make_bmp(img);
    // The stride is 4 * 3 = 12 with no padding. Cutting 17 bytes removes the stored top row and
    // the last 5 bytes of the middle row, which are the last 17 bytes of the bottom-up block.
    file.resize(file.size() - 12 - 5);  // the top row and 5 bytes of the middle one
    decoded d = read_bmp(file);
    ASSERT_TRUE(d.accepted);
    ASSERT_EQ(d.code, ERR_OK);
    bytes expected = bmp_pixel_rows(img);
    for (size_t i = expected.size() - 12 - 5; i < expected.size(); i++) expected[i] = 0;
    EXPECT_EQ(d.block, expected);

    for (bool top_down : {false, true}) {
        bmp_image w = rgb16(5, 4);
        bmp_options o;
        o.top_down = top_down;
        bytes f = make_bmp(w, o);
        // Seven bytes are cut from a 16-bit file of stride 12, so part of a row is missing. The
        // decode still succeeds in both stored orders with a positive height.
        f.resize(f.size() - 7);
        decoded e = read_bmp(f);
        ASSERT_EQ(e.code, ERR_OK);
        EXPECT_EQ(e.info.header.biHeight, 4);
    }
}

TEST(dib, rows_past_short_data_stay_zero) {
    // Cut after two whole stored rows: those decode as in the full file, the block rows the data never reaches
    // are zero (and the conversion stops there rather than converting zeros row by row).
    struct row {
        const char* what;
        bmp_image img;
        bool top_down;
        // Five 16-bit pixels take 10 bytes padded to 12, three 32-bit pixels take 12, and three
        // 24-bit pixels take 9 padded to 12.
        uint32_t stored_row;  // bytes of one stored row, padded
    } rows[] = {
        {"16-bit", rgb16(5, 4), false, 12},
        {"16-bit top-down", rgb16(5, 4), true, 12},
        {"32-bit", rgb32(3, 4), false, 12},
        {"24-bit top-down", rgb_image(3, 4), true, 12},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        bmp_options o;
        o.top_down = r.top_down;
        bytes full = make_bmp(r.img, o);
        decoded whole = read_bmp(full);
        ASSERT_EQ(whole.code, ERR_OK);
        bytes cut(full.begin(), full.end() - 2 * r.stored_row);
        decoded part = read_bmp(cut);
        ASSERT_TRUE(part.accepted);
        ASSERT_EQ(part.code, ERR_OK);
        uint32_t stride = block_stride(whole.info.header);
        bytes expected = whole.block;
        // The stored rows that are missing: the last two in file order.
        for (int y = 2; y < 4; y++) {
            // A bottom-up file stores block row y at stored row y, while a top-down file stores it
            // at stored row 3 - y. So stored rows 2 and 3 are block rows 2 and 3 or block rows 1
            // and 0.
            int block_row = r.top_down ? 3 - y : y;
            std::fill(expected.begin() + block_row * stride, expected.begin() + (block_row + 1) * stride, 0);
        }
        EXPECT_EQ(part.block, expected);
    }
}

TEST(dib, data_cut_anywhere_reads_as_zeros) {
    // Cut at any byte of the pixel data, even inside the first row or a pixel: the picture is that of the whole
    // file with the missing bytes zero.
    for (const bmp_image& img : {rgb16(7, 3), rgb32(7, 3)}) {
        bytes full = make_bmp(img);
        // The data offset is read from bytes 10 and 11 only; these small files put the pixels well
        // below 65536.
        const size_t data = full[10] | full[11] << 8;
        for (size_t n = data + 1; n < full.size(); n++) {
            bytes zeroed = full;
            std::fill(zeroed.begin() + (long)n, zeroed.end(), 0);
            // The expected picture comes from the whole file with every byte from n on set to
            // zero, so the cut file must read as if its missing bytes were zero.
            decoded want = read_bmp(zeroed);
            decoded got = read_bmp(bytes(full.begin(), full.begin() + (long)n));
            ASSERT_EQ(got.code, ERR_OK) << n;
            EXPECT_EQ(got.block, want.block) << img.bit_count << " bits, cut at " << n;
        }
    }
}

TEST(dib, absurd_sizes_above_eight_bits) {
    // Accepted by the check (a short window is allowed above 8 bits), refused by the block allocation.
    for (uint16_t bits : {16, 24, 32}) {
        bytes file = make_bmp(bits == 24 ? rgb_image(2, 2) : bits == 16 ? rgb16(2, 2) : rgb32(2, 2));
        // A width and a height of 0x7FFFFFFF are set, so the block size is far beyond any
        // allocation.
        file = patch32(patch32(file, WIDTH, 0x7FFFFFFF), HEIGHT, 0x7FFFFFFF);
        decoded d = read_bmp(file);
        ASSERT_TRUE(d.accepted) << bits;
        EXPECT_EQ(d.code, ERR_NO_MEMORY) << bits;
        // 0x80000001 is -(2^31 - 1), which is the same absurd size stored top-down.
        bytes top_down = patch32(file, HEIGHT, 0x80000001u);
        decoded t = read_bmp(top_down);
        ASSERT_TRUE(t.accepted) << bits;
        EXPECT_EQ(t.code, ERR_NO_MEMORY) << bits;
    }
}

TEST(dib, unknown_compression_is_not_supported) {
    // Compression 4 passes the check, which only records it, and the conversion then answers
    // ERR_NOT_SUPPORTED.
    bytes file = patch32(eight_bit(), COMPRESSION, 4);
    decoded d = read_bmp(file);
    ASSERT_TRUE(d.accepted);
    EXPECT_EQ(d.bmd.compression, 4u);
    EXPECT_EQ(d.code, ERR_NOT_SUPPORTED);
}

// ---- RLE ----

TEST(dib, rle_round_trip) {
    for (int bits : {4, 8}) {
        SCOPED_TRACE(bits);
        bmp_image img = indexed_image(37, 9, bits);
        // A long run as well as mixed stretches.
        std::vector<int> px(37);
        // The first 20 pixels hold one value, so the encoder has a long run to emit, and the rest
        // vary so it also has mixed stretches.
        for (int i = 0; i < 37; i++) px[i] = i < 20 ? 3 : (i * 7) & ((1 << bits) - 1);
        img.rows[2] = pack_row(px, bits);
        bmp_options o;
        o.compression = bits == 8 ? BMP_RLE8 : BMP_RLE4;
        decoded d = read_bmp(make_bmp(img, o));
        ASSERT_TRUE(d.accepted);
        ASSERT_EQ(d.code, ERR_OK);
        EXPECT_EQ(d.bmd.compression, static_cast<uint32_t>(o.compression));
        expect_plain_header(d.info, 37, 9, bits, 0);
        EXPECT_EQ(d.block, bmp_pixel_rows(img));
    }
}

// A 6 x 3 picture with hand-made codes; the expected block is 3 rows of 8 (RLE8) or 4 (RLE4) bytes.
decoded rle(int bits, bytes codes, const _callbackinfo* cb = nullptr) {
    bmp_image img;
    img.width = 6;
    img.height = 3;
    img.bit_count = static_cast<uint16_t>(bits);
    img.palette = grey_palette(1 << bits);
    bmp_options o;
    o.compression = bits == 8 ? BMP_RLE8 : BMP_RLE4;
    o.pixel_data = codes;
    read_options r;
    r.cb = cb;
    return read_bmp(make_bmp(img, o), r);
}

TEST(dib, rle8_codes) {
    struct row {
        const char* name;
        bytes codes;
        bytes block;
    };
    const row rows[] = {
        {"runs and end of line", {3, 7, 2, 8, 0, 0, 1, 9, 0, 1},
         {7, 7, 7, 8, 8, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"absolute with pad", {0, 3, 1, 2, 3, 0, 0, 0, 0, 4, 4, 5, 6, 7, 0, 1},
         {1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"delta keeps x", {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"x spills into the next row", {10, 5, 0, 1},
         {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"past the block is dropped", {0, 0, 0, 0, 0, 2, 8, 0, 255, 9, 0, 1},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"data running out", {2, 6},
         {6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"delta past the top", {1, 4, 0, 2, 0, 9, 1, 5},
         {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"absolute running out", {0, 5, 1, 2},
         {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"end of bitmap stops", {1, 1, 0, 1, 1, 2},
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const row& c : rows) {
        decoded d = rle(8, c.codes);
        ASSERT_TRUE(d.accepted) << c.name;
        ASSERT_EQ(d.code, ERR_OK) << c.name;
        EXPECT_EQ(d.block, c.block) << c.name;
    }
}

TEST(dib, rle8_many_deltas_stay_in_the_block) {
    // x grows far beyond the row through deltas and runs; every write past the block is dropped.
    bytes codes;
    for (int i = 0; i < 2000; i++) {
        // Each round moves 255 right and then writes a run of 255 ones, so x is already past the
        // block after the first delta and no write may land.
        codes.insert(codes.end(), {0, 2, 255, 0, 255, 1});
    }
    codes.insert(codes.end(), {0, 1});
    decoded d = rle(8, codes);
    ASSERT_EQ(d.code, ERR_OK);
    EXPECT_EQ(d.block, bytes(24, 0));
}

TEST(dib, rle4_codes) {
    struct row {
        const char* name;
        bytes codes;
        bytes block;
    };
    const row rows[] = {
        {"runs alternate nibbles", {5, 0x12, 0, 0, 1, 0xF0, 0, 1},
         {0x12, 0x12, 0x10, 0, 0xF0, 0, 0, 0, 0, 0, 0, 0}},
        {"absolute with pad", {0, 3, 0x34, 0x50, 0, 0, 0, 5, 0x67, 0x89, 0xA0, 0, 0, 1},
         {0x34, 0x50, 0, 0, 0x67, 0x89, 0xA0, 0, 0, 0, 0, 0}},
        {"even x replaces a spilled byte", {10, 0x12, 0, 0, 1, 0x30, 0, 1},
         {0x12, 0x12, 0x12, 0x12, 0x30, 0, 0, 0, 0, 0, 0, 0}},
        {"odd x ORs into a spilled byte", {10, 0x12, 0, 0, 0, 2, 1, 0, 1, 0x50, 0, 1},
         {0x12, 0x12, 0x12, 0x12, 0x17, 0, 0, 0, 0, 0, 0, 0}},
        {"delta to an odd x", {0, 2, 3, 1, 2, 0x9A, 0, 1},
         {0, 0, 0, 0, 0, 0x09, 0xA0, 0, 0, 0, 0, 0}},
        {"spill into the next row", {12, 0x21, 0, 1},
         {0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0, 0, 0, 0, 0, 0}},
        {"data running out", {3, 0x45},
         {0x45, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"past the block is dropped", {0, 0, 0, 0, 0, 2, 8, 0, 255, 0x33, 0, 1},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const row& c : rows) {
        decoded d = rle(4, c.codes);
        ASSERT_TRUE(d.accepted) << c.name;
        ASSERT_EQ(d.code, ERR_OK) << c.name;
        EXPECT_EQ(d.block, c.block) << c.name;
    }
}

// ---- progress and cancellation ----

TEST(dib, straight_copy_reports_ten_steps) {
    progress_log log;
    bmp_image img = indexed_image(16, 12, 8);
    read_options r;
    r.cb = &log.cb;
    decoded d = read_bmp(make_bmp(img), r);
    ASSERT_EQ(d.code, ERR_OK);
    EXPECT_EQ(d.block, bmp_pixel_rows(img));
    std::vector<std::pair<int, int>> expected;
    // Ten reports, 0 to 9 out of 10, during the copy, followed by a closing (10, 10).
    for (int i = 0; i < 10; i++) expected.emplace_back(i, 10);
    expected.emplace_back(10, 10);
    EXPECT_EQ(log.calls, expected);
}

TEST(dib, cancel_frees_the_block) {
    struct row {
        const char* name;
        bytes file;
        int cancel_at;
    };
    bmp_options top;
    top.top_down = true;
    bmp_options rle8;
    rle8.compression = BMP_RLE8;
    // The cancel points cover each conversion path the reader has: the plain copy, top-down rows,
    // bit fields, two-bit widening and RLE8. Forty rows give each path enough reports to reach the
    // threshold.
    const row rows[] = {
        {"straight copy", make_bmp(indexed_image(16, 40, 8)), 3},
        {"top-down copy", make_bmp(indexed_image(16, 40, 8), top), 16},
        {"bit fields", make_bmp(rgb16(8, 40)), 16},
        {"two bits", make_bmp(indexed_image(8, 40, 2)), 16},
        {"RLE8", make_bmp(indexed_image(16, 40, 8), rle8), 16},
    };
    for (const row& c : rows) {
        progress_log log;
        log.cancel_at = c.cancel_at;
        read_options r;
        r.cb = &log.cb;
        decoded d = read_bmp(c.file, r);
        ASSERT_TRUE(d.accepted) << c.name;
        EXPECT_EQ(d.code, ERR_CANCELLED) << c.name;
        ASSERT_FALSE(log.calls.empty()) << c.name;
        // Even a cancelled run ends with a report whose done equals its total. read_bmp has
        // already checked that the block pointer came back as nullptr.
        EXPECT_EQ(log.calls.back().first, log.calls.back().second) << c.name << ": the run is closed";
    }
}

TEST(dib, rle_first_report_cannot_cancel) {
    progress_log log;
    // Threshold 0 would cancel on the very first report, yet this short RLE decode must still
    // finish with ERR_OK.
    log.cancel_at = 0;
    decoded d = rle(8, {3, 7, 0, 1}, &log.cb);
    EXPECT_EQ(d.code, ERR_OK);
}

// ---- buffered streams ----

TEST(dib, buffered_file_stream) {
    temp_dir dir;
    for (bool top_down : {false, true}) {
        // 333 pixels at 3 bytes give 999 bytes padded to 1000, and 70 rows make 70000 bytes, so
        // the reads cross the stream's buffer refills.
        bmp_image img = rgb_image(333, 70);  // more than one 32 KB buffer
        bmp_options o;
        o.top_down = top_down;
        std::string path = dir.write(top_down ? "top.bmp" : "bottom.bmp", make_bmp(img, o));
        bytestream s(nullptr);
        ASSERT_TRUE(s.open_file(path.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE));
        BITMAPDATA bmd;
        _pixelinfo info{};
        ASSERT_TRUE(DIB_FormatCheck(s, bmd, false, &info, false));
        BYTE* bits = nullptr;
        ASSERT_EQ(DIB_MakePixel(s, bmd, &info, nullptr, &bits), ERR_OK);
        bytes expected = bmp_pixel_rows(img);
        EXPECT_EQ(bytes(bits, bits + expected.size()), expected) << top_down;
        heap_free(bits);
        s.close();
    }
}

// ---- byte flips and truncation: every variant must be refused or decoded without leaving its buffers ----

TEST(dib, flip_and_truncation_sweep) {
    std::vector<bytes> samples;
    samples.push_back(make_bmp(indexed_image(5, 3, 4)));
    bmp_options rle8;
    rle8.compression = BMP_RLE8;
    samples.push_back(make_bmp(indexed_image(9, 4, 8), rle8));
    bmp_options rle4;
    rle4.compression = BMP_RLE4;
    samples.push_back(make_bmp(indexed_image(9, 4, 4), rle4));
    bmp_options core;
    core.core_header = true;
    samples.push_back(make_bmp(indexed_image(6, 4, 1), core));
    bmp_options top;
    top.top_down = true;
    samples.push_back(make_bmp(indexed_image(5, 3, 2), top));
    // Above 8 bits the check lets the sizes outrun the file, so flipped width and height bytes would only make
    // large blocks of zeros (AbsurdSizesAboveEightBits covers those); the rest of the header is swept.
    bmp_options fields;
    fields.compression = BMP_BITFIELDS;
    fields.masks[0] = 0xF800;
    fields.masks[1] = 0x07E0;
    fields.masks[2] = 0x001F;
    const bytes wide = make_bmp(rgb16(3, 3), fields);
    for (size_t at = 0; at < wide.size(); at++) {
        // Bytes 18 to 25 (width and height) are left alone, for the reason given above.
        if (at >= WIDTH && at < HEIGHT + 4) continue;
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80), uint8_t(wide[at] ^ 0x01)}) {
            bytes f = wide;
            f[at] = v;
            // The result is not asserted; only the checks inside read_bmp apply, that is,
            // agreement of the two check calls, an untouched _pixelinfo on refusal, and a cleared
            // pointer on failure.
            read_bmp(f);
        }
    }
    for (const bytes& sample : samples) {
        // Header bytes get every flip worth trying; the rest of the file one flip per byte.
        for (size_t at = 0; at < sample.size(); at++) {
            for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80), uint8_t(sample[at] ^ 0x01)}) {
                bytes f = sample;
                f[at] = v;
                read_bmp(f);
            }
        }
        // Every prefix of the sample, from empty up to one byte short, is read as well.
        for (size_t n = 0; n < sample.size(); n++) read_bmp(bytes(sample.begin(), sample.begin() + n));
    }
}

}  // namespace
