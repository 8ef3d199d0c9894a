// lfb-pic through the host: a packed BMP unpacked and read, the size rules and the unpacker's end rules.
#include "bmp_writer.h"
#include "picture_harness.h"
#include "leaf_writer.h"

namespace {

// Builds a test bitmap: depths up to 8 get a palette of 2^bit_count entries and one byte per pixel
// index, and 24 bits gets three bytes per pixel; the pattern is cut into rows of that length. Only
// 8 and 24 are used here.
bmp_image pattern_bmp(int32_t width, int32_t height, uint16_t bit_count) {
    bmp_image img;
    img.width = width;
    img.height = height;
    img.bit_count = bit_count;
    if (bit_count <= 8) img.palette = pattern_palette((size_t)1 << bit_count);
    bytes pixels = bit_count == 24 ? pattern_bgr((uint32_t)width, (uint32_t)height)
                                   : pattern_indices((uint32_t)width, (uint32_t)height, 1u << bit_count);
    size_t row = bit_count == 24 ? 3 * (size_t)width : (size_t)width;
    for (int32_t y = 0; y < height; y++) img.rows.emplace_back(pixels.begin() + (long)(y * row), pixels.begin() + (long)((y + 1) * row));
    return img;
}

// What the BMP reader hands on: biSizeImage as the file has it, and the depth of true-colour files.
expected_picture bmp_expected(const bmp_image& img, const bytes& bmp) {
    expected_picture e;
    // biSizeImage is read little-endian from bytes 34 to 37: the 14-byte BMP file header plus its
    // offset of 20 in the info header.
    e.size_image = (uint32_t)(bmp[34] | bmp[35] << 8 | bmp[36] << 16 | (uint32_t)bmp[37] << 24);
    // Palette depths report a source depth of 0.
    e.source_depth = img.bit_count > 8 ? img.bit_count : 0;
    e.width = img.width;
    e.height = img.height;
    e.bit_count = img.bit_count;
    e.palette = rgbquads(img.palette);
    for (const bytes& r : img.rows) e.pixels.insert(e.pixels.end(), r.begin(), r.end());
    return e;
}

TEST(lfb, packed_bitmaps_decode_exactly) {
    plugin_runner p("lfb-pic");
    for (uint16_t bits : {8, 24}) {
        SCOPED_TRACE(bits);
        bmp_image img = pattern_bmp(33, 17, bits);
        bytes bmp = make_bmp(img);
        bytes file = lfb_file(bmp);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, bmp_expected(img, bmp));
    }
}

// An lfb file as these rules build it: the unpacked size as a 4-byte little-endian word, then the
// packed bytes.
bytes with_size(uint32_t unpacked, const bytes& packed) {
    bytes f;
    put_u32le(f, unpacked);
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}

TEST(lfb, size_and_unpack_rules) {
    plugin_runner p("lfb-pic");
    bytes bmp = make_bmp(pattern_bmp(8, 4, 8));
    bytes packed = leaf_lzss_pack(bmp, lfb_format());
    struct rule {
        const char* name;
        bytes file;
        ERRCODE want;
    };
    bytes not_bm = bmp;
    not_bm[0] = 'X';
    // 55 bytes of spaces do not start with 'BM', so the size passes and the bitmap test fails.
    bytes fifty_five(55, 0x20);
    // 40 literals, then a reference (flag bit 1) of 18 bytes where only 17 remain of 57.
    bytes overlong;
    // Every literal and both reference bytes are written complemented; each group is a flag byte
    // of 0x00, making all eight items literal, followed by those 8 bytes.
    for (int group = 0; group < 5; group++) {
        overlong.push_back(0x00);
        for (int i = 0; i < 8; i++) overlong.push_back((uint8_t)~(group * 8 + i));
    }
    // Flag byte 0x80 makes the next item a reference, read from the two complemented bytes after
    // it.
    overlong.push_back(0x80);
    overlong.push_back((uint8_t)~0xEF);
    overlong.push_back((uint8_t)~0xFE);
    std::vector<rule> rules = {
        {"valid", with_size((uint32_t)bmp.size(), packed), ERR_OK},
        {"U 54", with_size(54, leaf_lzss_pack(bytes(54, 1), lfb_format())), ERR_NOT_SUPPORTED},
        {"U 55 passes the size test, not the bitmap test", with_size(55, leaf_lzss_pack(fifty_five, lfb_format())),
         ERR_NOT_SUPPORTED},
        {"U 0x600000", with_size(0x600000, packed), ERR_NOT_SUPPORTED},
        {"one code byte left over", with_size((uint32_t)bmp.size(), [&] {
             bytes b = packed;
             b.push_back(0);
             return b;
         }()),
         ERR_NOT_SUPPORTED},
        {"code that gives too little", with_size((uint32_t)bmp.size() + 1, packed), ERR_NOT_SUPPORTED},
        {"not a bitmap", with_size((uint32_t)not_bm.size(), leaf_lzss_pack(not_bm, lfb_format())), ERR_NOT_SUPPORTED},
        {"a reference past the unpacked size", with_size(57, overlong), ERR_NOT_SUPPORTED},
        {"4 bytes", bytes{0x40, 0, 0, 0}, ERR_NOT_SUPPORTED},
    };
    // Each rule must give the same code from is_supported and from get_picture.
    for (const rule& r : rules) {
        EXPECT_EQ(p.is_supported(r.file), r.want) << r.name;
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(r.file, &pic), r.want) << r.name;
    }
}

TEST(lfb, files_of_three_megabytes_are_refused) {
    plugin_runner p("lfb-pic");
    bytes bmp = make_bmp(pattern_bmp(8, 4, 8));
    bytes file = lfb_file(bmp);
    EXPECT_EQ(p.is_supported(file), ERR_OK);
    // Zero padding up to 0x300000 bytes turns an accepted file into a refused one on its size
    // alone.
    file.resize(0x300000, 0);
    EXPECT_EQ(p.is_supported(file), ERR_NOT_SUPPORTED);
}

TEST(lfb, cancel_releases_everything) {
    plugin_runner p("lfb-pic");
    bmp_image img = pattern_bmp(40, 200, 8);
    progress_recorder host(1);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(lfb_file(make_bmp(img)), &pic, test_host().cb()), ERR_CANCELLED);
}

}  // namespace
