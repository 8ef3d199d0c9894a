// tacticsdats-pic through the host: scrambled and disguised JPEG files and F0 run-length bitmaps.
#include "bmp_writer.h"
#include "jpeg_expect.h"
#include "plugin_fixture.h"
#include "tactics_writer.h"

namespace {

bmp_image test_bitmap(int32_t width, int32_t height) {
    bmp_image img;
    img.width = width;
    img.height = height;
    img.bit_count = 8;
    for (uint32_t i = 0; i < 256; i++) img.palette.push_back(i << 16 | (255 - i) << 8 | (i * 7 & 0xFF));
    for (int32_t y = 0; y < height; y++) {
        bytes row;
        for (int32_t x = 0; x < width; x++) row.push_back((uint8_t)((x / 4 + y / 4) % 3 == 0 ? 0xF0 : x * 5 + y));
        img.rows.push_back(row);
    }
    return img;
}

struct tactics_picture : plugin_test {
    tactics_picture() : plugin_test("tacticsdats-pic") {}
};

TEST_F(tactics_picture, scrambled_jpeg_decodes) {
    for (int components : {1, 3, 4}) {
        jpeg_options opt;
        opt.quality = 97;
        jpeg_image img = jpeg_test_image(128, 96, components);
        uint32_t state = 7;
        for (uint8_t& v : img.samples) v ^= (uint8_t)((state = state * 1103515245u + 12345) >> 24) & 0x3F;
        bytes jpeg = make_jpeg(img, opt);
        // Past 4096 bytes the key starts again at its first byte: a reader using key[i mod 28] fails here.
        ASSERT_GT(jpeg.size(), 8192u);
        decoded d = decode_bytes(*p, dir, "a.TacticsDATs", tactics_scramble(jpeg));
        ASSERT_EQ(d.supported, ERR_OK) << components;
        ASSERT_EQ(d.result, ERR_OK) << components;
        EXPECT_EQ(d.pic.info()->header.biBitCount, components == 1 ? 8 : 24);
        EXPECT_EQ(top_down_rows(d.pic), expected_jpeg_rows(jpeg)) << components;
        if (components == 1) {
            EXPECT_EQ(palette_of(d.pic, 256)[200], 0xC8C8C8u);
        }
    }
}

TEST_F(tactics_picture, disguised_jpeg_decodes) {
    bytes jpeg = make_jpeg(jpeg_test_image(33, 17, 3));
    decoded d = decode_bytes(*p, dir, "b.C18", tactics_disguise(jpeg));
    ASSERT_EQ(d.supported, ERR_OK);
    ASSERT_EQ(d.result, ERR_OK);
    EXPECT_EQ(top_down_rows(d.pic), expected_jpeg_rows(jpeg));
}

// A one-scan JPEG whose data ends early is libjpeg's own picture of the file, the rows past the data (which
// libjpeg makes from zero coefficients) included; but the decoding stops soon after the data does, as the
// progress reports show.
TEST_F(tactics_picture, jpeg_that_ends_early_decodes_what_it_holds) {
    for (int components : {1, 3}) {
        bytes jpeg = make_jpeg(jpeg_test_image(48, 512, components));
        bytes cut(jpeg.begin(), jpeg.begin() + (long)jpeg.size() / 4);
        progress_recorder rec;
        decoded d = decode_bytes(*p, dir, "c.TacticsDATs", tactics_scramble(cut), test_host().cb());
        EXPECT_EQ(d.supported, ERR_OK);
        ASSERT_EQ(d.result, ERR_OK);
        EXPECT_EQ(d.pic.info()->header.biHeight, 512);
        EXPECT_TRUE(same_rows(top_down_rows(d.pic), expected_jpeg_rows(cut))) << components;
        // Rows are reported every 16 at most: at least 64 rows were decoded, and fewer than 256.
        EXPECT_GE(last_row_reported(rec.reports), 48) << components;
        EXPECT_LT(last_row_reported(rec.reports), 256) << components;
    }
}

TEST_F(tactics_picture, run_length_bitmap_decodes) {
    bmp_image img = test_bitmap(30, 20);
    bytes bmp = make_bmp(img);
    bytes packed = f0_rle_pack(bmp);
    ASSERT_LT(packed.size(), bmp.size());
    decoded d = decode_bytes(*p, dir, "d.TacticsDATs", packed);
    ASSERT_EQ(d.supported, ERR_OK);
    ASSERT_EQ(d.result, ERR_OK);
    EXPECT_EQ(d.pic.info()->header.biBitCount, 8);
    EXPECT_EQ(top_down_rows(d.pic), img.rows);
    EXPECT_EQ(palette_of(d.pic, 256), img.palette);

    // A plain bitmap without any F0 byte is its own run-length form: tried as a disguised JPEG first, it then
    // reads as a bitmap.
    bmp_image plain;
    plain.width = 8;
    plain.height = 4;
    plain.bit_count = 24;
    for (int y = 0; y < 4; y++) {
        bytes row;
        for (int x = 0; x < 24; x++) row.push_back((uint8_t)(x * 10 + y));
        plain.rows.push_back(row);
    }
    decoded e = decode_bytes(*p, dir, "e.TacticsDATs", make_bmp(plain));
    ASSERT_EQ(e.result, ERR_OK);
    EXPECT_EQ(top_down_rows(e.pic), plain.rows);
}

// The codes F0 00 (nothing), F0 02 (two F0 bytes) and F0 05 41 (five 0x41) inside a bitmap's pixel data.
TEST_F(tactics_picture, escape_codes) {
    bmp_image img;
    img.width = 8;
    img.height = 1;
    img.bit_count = 8;
    for (uint32_t i = 0; i < 256; i++) img.palette.push_back(i);
    img.rows = {{0xF0, 0xF0, 0x41, 0x41, 0x41, 0x41, 0x41, 0x07}};
    bytes bmp = make_bmp(img);
    bytes head(bmp.begin(), bmp.end() - 8);
    bytes packed = f0_rle_pack(head);
    for (uint8_t b : {0xF0, 0x00, 0xF0, 0x02, 0xF0, 0x00, 0xF0, 0x05, 0x41, 0x07}) packed.push_back(b);
    decoded d = decode_bytes(*p, dir, "f.TacticsDATs", packed);
    ASSERT_EQ(d.result, ERR_OK);
    EXPECT_EQ(top_down_rows(d.pic), img.rows);
}

TEST_F(tactics_picture, rejections) {
    bytes jpeg = make_jpeg(jpeg_test_image(16, 16, 3));
    bytes bmp = f0_rle_pack(make_bmp(test_bitmap(8, 8)));
    bytes escape_last = bmp;
    escape_last.push_back(0xF0);
    bytes count_last = bmp;
    count_last.insert(count_last.end(), {0xF0, 0x09});
    bytes scrambled_broken = tactics_scramble(bytes(jpeg.begin(), jpeg.begin() + 40));
    bytes scrambled = tactics_scramble(jpeg);
    const struct {
        const char* what;
        bytes file;
    } rows[] = {
        {"fifteen bytes of a scrambled JPEG", bytes(scrambled.begin(), scrambled.begin() + 15)},
        {"plain JPEG", jpeg},
        {"escape as the last byte", escape_last},
        {"count above 2 as the last byte", count_last},
        {"scrambled start, broken JPEG", scrambled_broken},
        {"BM, neither JPEG nor bitmap", [] { bytes b(64, 0x33); b[0] = 'B'; b[1] = 'M'; return b; }()},
    };
    for (const auto& r : rows) {
        decoded d = decode_bytes(*p, dir, "r.TacticsDATs", r.file);
        EXPECT_EQ(d.supported, ERR_NOT_SUPPORTED) << r.what;
        EXPECT_EQ(d.result, ERR_NOT_SUPPORTED) << r.what;
    }
    decoded huge = decode_bytes(*p, dir, "h.TacticsDATs", tactics_scramble(with_frame_size(jpeg, 60000, 60000)));
    EXPECT_EQ(huge.supported, ERR_OK);
    EXPECT_EQ(huge.result, ERR_NO_MEMORY);
}

// An output about 85 times its packed size, grown many times over while unpacking.
TEST_F(tactics_picture, large_output_unpacks) {
    bmp_image img;
    img.width = 2000;
    img.height = 2000;
    img.bit_count = 8;
    img.palette.assign(256, 0x808080);
    img.rows.assign(2000, bytes(2000, 0x11));
    bytes packed = f0_rle_pack(make_bmp(img));
    decoded d = decode_bytes(*p, dir, "big.TacticsDATs", packed);
    ASSERT_EQ(d.result, ERR_OK);
    EXPECT_EQ(top_down_rows(d.pic)[1999], bytes(2000, 0x11));
}

TEST_F(tactics_picture, cancel_stops) {
    std::string path = dir.write("c.TacticsDATs", tactics_scramble(make_jpeg(jpeg_test_image(16, 64, 3))));
    progress_recorder rec;
    rec.cancel_at = 16;
    vmx::picture pic;
    EXPECT_EQ(p->get_picture(path, 0, test_host().cb(), &pic), ERR_CANCELLED);
    EXPECT_EQ(pic.info(), nullptr);
}

TEST_F(tactics_picture, damaged_files_end_in_their_codes) {
    bytes jpeg = make_jpeg(jpeg_test_image(16, 16, 3));
    sweep_damaged_inputs(*p, dir.file("s.TacticsDATs"), tactics_scramble(jpeg),
                         mag_sweep({ERR_NOT_SUPPORTED, ERR_NO_MEMORY}));
    sweep_damaged_inputs(*p, dir.file("d.TacticsDATs"), tactics_disguise(jpeg),
                         mag_sweep({ERR_NOT_SUPPORTED, ERR_NO_MEMORY}, 3));
    sweep_damaged_inputs(*p, dir.file("b.TacticsDATs"), f0_rle_pack(make_bmp(test_bitmap(12, 6))),
                         mag_sweep({ERR_NOT_SUPPORTED}));
}

}  // namespace
