// bbm-pic through the host: plain, inverted and packed bitmaps, the restored bytes, what is no bitmap
// underneath, packed members behind shortcut texts, and a truncation and byte-flip sweep.
#include <cstdlib>
#include <cstring>

#include "bbm_writer.h"
#include "bmp_pictures.h"
#include "szdd_writer.h"

namespace {

TEST(bbm_pic, reads_plain_inverted_and_packed_bitmaps) {
    plugin_runner p("bbm-pic");
    bmp_image i8 = pattern_image(32, 24, 8);
    bmp_image i24 = pattern_image(30, 20, 24);
    bmp_image i4 = pattern_image(33, 9, 4);
    bmp_image i1 = pattern_image(40, 7, 1);
    bytes b8 = make_bmp(i8), b24 = make_bmp(i24), b4 = make_bmp(i4), b1 = make_bmp(i1);
    bmp_options no_magic;
    no_magic.magic = 0x1234;
    bytes b8_no_magic = make_bmp(i8, no_magic);
    // Inverted, SZDD-packed and nested inputs all expect the plain bitmap they were made from, and
    // a magic of 0x1234 instead of BM is still read.
    const accepted_row rows[] = {
        {"plain 8-bit", b8, i8, b8, 14},
        {"plain 4-bit", b4, i4, b4, 14},
        {"plain 1-bit", b1, i1, b1, 14},
        {"without BM", b8_no_magic, i8, b8_no_magic, 14},
        {"inverted 8-bit", bbm_invert(b8), i8, b8, 14},
        {"inverted 24-bit", bbm_invert(b24), i24, b24, 14},
        {"inverted 4-bit", bbm_invert(b4), i4, b4, 14},
        {"SZDD", szdd_pack(b8), i8, b8, 14},
        {"SZDD of inverted 8-bit", szdd_pack(bbm_invert(b8)), i8, b8, 14},
        {"SZDD in SZDD of inverted 24-bit", szdd_pack(szdd_pack(bbm_invert(b24))), i24, b24, 14},
    };
    for (const accepted_row& r : rows) expect_accepted(p, r);
}

TEST(bbm_pic, restores_bytes_100_to_999_in_8_bit_bitmaps_only) {
    plugin_runner p("bbm-pic");
    bmp_image i8 = pattern_image(32, 24, 8);
    bmp_image i24 = pattern_image(30, 20, 24);
    bytes b8 = make_bmp(i8), b24 = make_bmp(i24);
    ASSERT_GT(b8.size(), 1000u);
    ASSERT_GT(b24.size(), 1000u);

    // Stored with only bytes 0-99 inverted, an 8-bit bitmap comes out with a spoilt palette.
    vmx::picture pic;
    // Bytes 100–999 of an 8-bit bitmap are inverted on reading as well, and the palette starts at
    // file byte 54, inside that range, so leaving those bytes plain in the input spoils it.
    ASSERT_EQ(p.get_picture(invert_head(b8, 100), &pic), ERR_OK);
    expected_picture want8 = expected_bitmap(i8, b8, 14);
    EXPECT_NE(0, memcmp(pic.info()->palette, want8.palette.data(), 4 * want8.palette.size()));

    // A 24-bit bitmap with bytes 100-999 inverted as well keeps them inverted.
    vmx::picture pic24;
    ASSERT_EQ(p.get_picture(invert_head(b24, 1000), &pic24), ERR_OK);
    expected_picture want24 = expected_bitmap(i24, b24, 14);
    // Pixel bits start at file byte 54, so block bytes 46–945 are file bytes 100–999, left
    // inverted, while block bytes 0–45 (file 54–99) are restored.
    bytes got(pic24.bits(), pic24.bits() + want24.block.size());
    EXPECT_EQ(bytes(got.begin() + 46, got.begin() + 946), invert_head(bytes(want24.block.begin() + 46,
                                                                              want24.block.begin() + 946), 900));
    EXPECT_EQ(bytes(got.begin(), got.begin() + 46), bytes(want24.block.begin(), want24.block.begin() + 46));
}

TEST(bbm_pic, restores_inverted_files_only_when_longer_than_100_bytes) {
    plugin_runner p("bbm-pic");
    // 4 × 3 pixels at 3 bytes give 12-byte rows, already a multiple of 4, so 54 + 36 = 90 bytes,
    // and 10 trailing bytes make exactly 100.
    bmp_image img = pattern_image(4, 3, 24);  // 54 + 36 bytes
    bmp_options pad;
    pad.trailing = bytes(10, 0xEE);
    bytes exactly_100 = make_bmp(img, pad);
    ASSERT_EQ(exactly_100.size(), 100u);
    expect_rejected(p, {"100 bytes", bbm_invert(exactly_100)});

    pad.trailing = bytes(11, 0xEE);
    bytes b101 = make_bmp(img, pad);
    expect_accepted(p, {"101 bytes", bbm_invert(b101), img, b101, 14});
}

TEST(bbm_pic, rejects_what_is_no_bitmap_underneath) {
    plugin_runner p("bbm-pic");
    bmp_image img = pattern_image(32, 24, 8);
    bytes b8 = make_bmp(img);
    szdd_options mode_b;
    mode_b.mode = 'B';
    szdd_options one_more;
    one_more.announced = (int64_t)b8.size() + 1;
    szdd_options huge;
    huge.announced = 0x80000000;
    bmp_options big_header;
    big_header.header_size = 108;
    // Besides mode B, SZDD headers announcing one byte more than packed or 0x80000000 bytes are
    // refused, as are an inverted bitmap with a 108-byte header, plain text and an 18-byte cut.
    const rejected_row rows[] = {
        {"SZDD mode B", szdd_pack(b8, mode_b)},
        {"SZDD announcing one byte more", szdd_pack(b8, one_more)},
        {"SZDD announcing more than a block can hold", szdd_pack(b8, huge)},
        {"inverted, 108-byte header", bbm_invert(make_bmp(img, big_header))},
        {"text", bytes(300, 'a')},
        {"18 bytes", bytes(b8.begin(), b8.begin() + 18)},
    };
    for (const rejected_row& r : rows) expect_rejected(p, r);
}

// The host's shortcut_reader, for one test: hands out a copy of `reader_block`.
bytes reader_block;
int reader_calls = 0;
// Counts each call and gives the plugin a malloc'd copy of reader_block with its size, returning
// 1.
int serve_block(const char*, int, int, const char*, const void*, int, const _callbackinfo*, void** data,
                int* data_size) {
    reader_calls++;
    void* copy = malloc(reader_block.size());
    memcpy(copy, reader_block.data(), reader_block.size());
    *data = copy;
    *data_size = (int)reader_block.size();
    return 1;
}

TEST(bbm_pic, reads_packed_members_behind_shortcut_texts) {
    plugin_runner p("bbm-pic");
    bmp_image img = pattern_image(32, 24, 8);
    bytes b8 = make_bmp(img);
    bytes member = szdd_pack(bbm_invert(b8));

    // A shortcut without a tail: a window into the archive, unpacked and restored once opened.
    bytes archive(37, 0xA5);
    archive.insert(archive.end(), member.begin(), member.end());
    archive.insert(archive.end(), 20, 0x5A);
    std::string archive_path = p.write(archive, "ARCHIVE.DAT");
    bytes text;
    put_str(text, "Vexilmora Archive Shortcut 2\n" + archive_path + "\n37\n" + std::to_string(member.size()) +
                      "\nbbm\n");
    expect_accepted(p, {"shortcut to an SZDD member", text, img, b8, 14});

    // A shortcut with a tail: the host's block is itself offered to the unpacking open.
    _callbackinfo cb = *test_host().cb();
    cb.shortcut_reader = serve_block;
    reader_block = member;
    reader_calls = 0;
    put_str(text, "T\n1\n");
    EXPECT_EQ(p.is_supported(text, &cb), ERR_OK);
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(text, &pic, &cb), ERR_OK);
    expect_picture(pic, expected_bitmap(img, b8, 14));
    EXPECT_EQ(reader_calls, 2);
}

TEST(bbm_pic, restores_a_file_too_large_to_map) {
    plugin_runner p("bbm-pic");
    bmp_image img = pattern_image(1200, 1000, 24);
    bmp_options pad;
    // 1200 pixels × 3 bytes give 3600-byte rows, already multiples of 4, so 3,600,000 pixel bytes
    // plus the 54-byte header are padded with 0x11 up to 0xA00000 = 10,485,760 bytes.
    pad.trailing = bytes(0xA00000 - 54 - 3600000, 0x11);
    bytes big = make_bmp(img, pad);
    ASSERT_EQ(big.size(), 0xA00000u);  // read through the buffer, not mapped
    expect_accepted(p, {"10 MiB inverted", bbm_invert(big), img, big, 14});
}

TEST(bbm_pic, survives_cut_and_flipped_files) {
    plugin_runner p("bbm-pic");
    bytes b = make_bmp(small_image());
    // For every cut or byte-flipped form of the inverted and the packed inverted bitmap, the only
    // error the sweep allows is ERR_NOT_SUPPORTED.
    sweep_damaged_inputs(p, bbm_invert(b), {{ERR_NOT_SUPPORTED}});
    sweep_damaged_inputs(p, szdd_pack(bbm_invert(b)), {{ERR_NOT_SUPPORTED}});
}

}  // namespace
