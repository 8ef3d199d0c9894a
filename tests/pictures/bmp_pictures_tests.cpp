// The four bitmap-based picture plug-ins through the host: what each accepts and rejects, exact pixels and
// palettes, and a truncation and byte-flip sweep over a valid file of each.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "bbm_writer.h"
#include "gainaxdat_writer.h"
#include "bmp_pictures.h"
#include "iaf_writer.h"
#include "lzss_writer.h"
#include "szdd_writer.h"

namespace {

// Complements the first `end` bytes, whatever the bitmap's depth.
bytes invert_head(bytes b, size_t end) {
    for (size_t i = 0; i < end && i < b.size(); i++) b[i] ^= 0xFF;
    return b;
}

struct accepted_row {
    const char* what;
    bytes input;
    bmp_image img;
    bytes plain;      // the bitmap the input disguises, for the header fields
    size_t header_at;  // where its info header starts
};

void expect_accepted(plugin_runner& p, const accepted_row& r) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(p.is_supported(r.input), ERR_OK);
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(r.input, &pic), ERR_OK);
    expect_picture(pic, expected_bitmap(r.img, r.plain, r.header_at));
}

struct rejected_row {
    const char* what;
    bytes input;
};

void expect_rejected(plugin_runner& p, const rejected_row& r) {
    SCOPED_TRACE(r.what);
    expect_refused(p, r.input);
}

// A small 8-bit bitmap with a 16-entry palette: cheap to sweep.
bmp_image small_image() {
    bmp_image img = pattern_image(16, 8, 8);
    img.palette.resize(16);
    return img;
}

TEST(bmp_plugins, answer_an_input_that_cannot_be_opened) {
    // An empty file cannot be mapped; only nhb-pic says "not mine" rather than "cannot open".
    const struct {
        const char* plugin;
        ERRCODE is_supported;
    } rows[] = {{"bbm-pic", ERR_OPEN}, {"nhb-pic", ERR_NOT_SUPPORTED}, {"gainaxdat-pic", ERR_OPEN}, {"iaf-pic", ERR_OPEN}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.plugin);
        plugin_runner p(r.plugin);
        EXPECT_EQ(p.is_supported({}), r.is_supported);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture({}, &pic), ERR_OPEN);
    }
}

TEST(bmp_plugins, decode_without_a_callback_record) {
    bmp_image img = pattern_image(20, 10, 8);
    bytes bmp = make_bmp(img);
    bmp_options no_file_header;
    no_file_header.file_header = false;
    const struct {
        const char* plugin;
        bytes input;
        bytes plain;
        size_t header_at;
    } rows[] = {
        {"bbm-pic", bbm_invert(bmp), bmp, 14},
        {"nhb-pic", make_bmp(img, no_file_header), make_bmp(img, no_file_header), 0},
        {"gainaxdat-pic", make_gainaxdat(bmp), bmp, 14},
        {"iaf-pic", make_iaf(bmp, iaf_packing::runs), bmp, 14},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.plugin);
        plugin_runner p(r.plugin);
        EXPECT_EQ(p.is_supported(r.input, nullptr), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(r.input, &pic, nullptr), ERR_OK);
        expect_picture(pic, expected_bitmap(img, r.plain, r.header_at));
    }
}

// ---------------------------------------------------------------------------------------------------------
// bbm-pic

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
    ASSERT_EQ(p.get_picture(invert_head(b8, 100), &pic), ERR_OK);
    expected_picture want8 = expected_bitmap(i8, b8, 14);
    EXPECT_NE(0, memcmp(pic.info()->palette, want8.palette.data(), 4 * want8.palette.size()));

    // A 24-bit bitmap with bytes 100-999 inverted as well keeps them inverted.
    vmx::picture pic24;
    ASSERT_EQ(p.get_picture(invert_head(b24, 1000), &pic24), ERR_OK);
    expected_picture want24 = expected_bitmap(i24, b24, 14);
    bytes got(pic24.bits(), pic24.bits() + want24.block.size());
    EXPECT_EQ(bytes(got.begin() + 46, got.begin() + 946), invert_head(bytes(want24.block.begin() + 46,
                                                                              want24.block.begin() + 946), 900));
    EXPECT_EQ(bytes(got.begin(), got.begin() + 46), bytes(want24.block.begin(), want24.block.begin() + 46));
}

TEST(bbm_pic, restores_inverted_files_only_when_longer_than_100_bytes) {
    plugin_runner p("bbm-pic");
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
    pad.trailing = bytes(0xA00000 - 54 - 3600000, 0x11);
    bytes big = make_bmp(img, pad);
    ASSERT_EQ(big.size(), 0xA00000u);  // read through the buffer, not mapped
    expect_accepted(p, {"10 MiB inverted", bbm_invert(big), img, big, 14});
}

TEST(bbm_pic, survives_cut_and_flipped_files) {
    plugin_runner p("bbm-pic");
    bytes b = make_bmp(small_image());
    sweep_damaged_inputs(p, bbm_invert(b), {{ERR_NOT_SUPPORTED}});
    sweep_damaged_inputs(p, szdd_pack(bbm_invert(b)), {{ERR_NOT_SUPPORTED}});
}

// ---------------------------------------------------------------------------------------------------------
// nhb-pic

TEST(nhb_pic, reads_bitmaps_without_file_header) {
    plugin_runner p("nhb-pic");
    bmp_image i8 = pattern_image(25, 14, 8);
    bmp_image i24 = pattern_image(19, 11, 24);
    bmp_image i4 = pattern_image(21, 5, 4);
    bmp_options bare;
    bare.file_header = false;
    bmp_options bare_core = bare;
    bare_core.core_header = true;
    bmp_options bare_top_down = bare;
    bare_top_down.top_down = true;
    bytes b8 = make_bmp(i8, bare), b24 = make_bmp(i24, bare_top_down), b4 = make_bmp(i4, bare_core);
    const accepted_row rows[] = {
        {"40-byte header, 8-bit", b8, i8, b8, 0},
        {"40-byte header, 24-bit top-down", b24, i24, b24, 0},
        {"12-byte header, 4-bit", b4, i4, b4, 0},
    };
    for (const accepted_row& r : rows) expect_accepted(p, r);
}

TEST(nhb_pic, rejects_other_headers) {
    plugin_runner p("nhb-pic");
    bmp_image img = pattern_image(25, 14, 8);
    bmp_options bare;
    bare.file_header = false;
    bmp_options bare_v5 = bare;
    bare_v5.header_size = 124;
    bytes four = make_bmp(img, bare);
    four.resize(4);
    const rejected_row rows[] = {
        {"with file header", make_bmp(img)},
        {"124-byte header", make_bmp(img, bare_v5)},
        {"4 bytes", four},
    };
    for (const rejected_row& r : rows) expect_rejected(p, r);
}

TEST(nhb_pic, survives_cut_and_flipped_files) {
    plugin_runner p("nhb-pic");
    bmp_options bare;
    bare.file_header = false;
    sweep_damaged_inputs(p, make_bmp(small_image(), bare), {{ERR_NOT_SUPPORTED}});
}

// ---------------------------------------------------------------------------------------------------------
// gainaxdat-pic

TEST(gainaxdat_pic, reads_packed_bitmaps) {
    plugin_runner p("gainaxdat-pic");
    bmp_image i8 = pattern_image(32, 24, 8);
    bmp_image i24 = pattern_image(27, 13, 24);
    bytes b8 = make_bmp(i8), b24 = make_bmp(i24);
    expect_accepted(p, {"8-bit", make_gainaxdat(b8), i8, b8, 14});
    expect_accepted(p, {"24-bit", make_gainaxdat(b24), i24, b24, 14});
}

TEST(gainaxdat_pic, rejects_sizes_and_data_that_do_not_agree) {
    plugin_runner p("gainaxdat-pic");
    bmp_image img = pattern_image(32, 24, 8);
    bytes b8 = make_bmp(img);
    bmp_options no_magic;
    no_magic.magic = 0x1234;
    bmp_options big_header;
    big_header.header_size = 108;

    bytes forty = make_gainaxdat(bytes(b8.begin(), b8.begin() + 40));
    bytes thirty_nine = make_gainaxdat(bytes(b8.begin(), b8.begin() + 39));
    const rejected_row rows[] = {
        {"size 39", make_gainaxdat(b8, 39)},
        {"39-byte bitmap", thirty_nine},
        {"40 bytes of a bitmap", forty},
        {"one byte more announced", make_gainaxdat(b8, (int64_t)b8.size() + 1)},
        {"one byte less announced", make_gainaxdat(b8, (int64_t)b8.size() - 1)},
        {"a size no data of this length reaches", make_gainaxdat(b8, 0xFFFFFFFF)},
        {"without BM", make_gainaxdat(make_bmp(img, no_magic))},
        {"108-byte header", make_gainaxdat(make_bmp(img, big_header))},
        {"5 bytes", bytes{60, 0, 0, 0, 0xFF}},
    };
    for (const rejected_row& r : rows) expect_rejected(p, r);
}

TEST(gainaxdat_pic, survives_cut_and_flipped_files) {
    plugin_runner p("gainaxdat-pic");
    sweep_damaged_inputs(p, make_gainaxdat(make_bmp(small_image())), {{ERR_NOT_SUPPORTED}});
}

// ---------------------------------------------------------------------------------------------------------
// iaf-pic

TEST(iaf_pic, reads_lzss_and_run_length_bitmaps) {
    plugin_runner p("iaf-pic");
    bmp_image i8 = pattern_image(32, 24, 8);
    bmp_image i24 = pattern_image(27, 13, 24);
    bytes b8 = make_bmp(i8), b24 = make_bmp(i24);
    const accepted_row rows[] = {
        {"LZSS 8-bit", make_iaf(b8, iaf_packing::lzss), i8, b8, 14},
        {"LZSS 24-bit", make_iaf(b24, iaf_packing::lzss), i24, b24, 14},
        {"runs 8-bit", make_iaf(b8, iaf_packing::runs), i8, b8, 14},
        {"runs 24-bit", make_iaf(b24, iaf_packing::runs), i24, b24, 14},
        // The LZSS data may end one byte before the announced size; that byte is a zero after the bitmap.
        {"LZSS one byte short", make_iaf(b8, iaf_packing::lzss, (int64_t)b8.size() + 1), i8, b8, 14},
    };
    for (const accepted_row& r : rows) expect_accepted(p, r);
}

TEST(iaf_pic, rejects_sizes_and_data_that_do_not_agree) {
    plugin_runner p("iaf-pic");
    bmp_image img = pattern_image(32, 24, 8);
    bytes b8 = make_bmp(img);
    bmp_options no_magic;
    no_magic.magic = 0x1234;
    int64_t n = (int64_t)b8.size();

    bytes odd = make_iaf(b8, iaf_packing::runs);
    odd.push_back(0);
    bytes zero_count = make_iaf(b8, iaf_packing::runs);
    bytes pair = {0x00, 0x00};
    zero_count.insert(zero_count.begin() + 20, pair.begin(), pair.end());
    bytes runs_past_end = make_iaf(b8, iaf_packing::runs);
    runs_past_end.push_back(0x00);
    runs_past_end.push_back(0x01);
    bytes twelve = make_iaf(b8, iaf_packing::lzss);
    twelve.resize(12);
    const rejected_row rows[] = {
        {"runs, odd length", odd},
        {"runs, one byte more announced", make_iaf(b8, iaf_packing::runs, n + 1)},
        {"runs, one byte less announced", make_iaf(b8, iaf_packing::runs, n - 1)},
        {"runs, a pair after the last byte", runs_past_end},
        {"runs, a zero count", zero_count},
        {"runs, a size the pairs cannot reach", make_iaf(b8, iaf_packing::runs, 0x7FFFFFFF)},
        {"LZSS, two bytes short", make_iaf(b8, iaf_packing::lzss, n + 2)},
        {"LZSS, one byte less announced", make_iaf(b8, iaf_packing::lzss, n - 1)},
        {"LZSS, a size the data cannot reach", make_iaf(b8, iaf_packing::lzss, 0x7FFFFFFF)},
        {"size 0", make_iaf(b8, iaf_packing::lzss, 0)},
        {"runs, without BM", make_iaf(make_bmp(img, no_magic), iaf_packing::runs)},
        {"LZSS, without BM", make_iaf(make_bmp(img, no_magic), iaf_packing::lzss)},
        {"12 bytes", twelve},
    };
    for (const rejected_row& r : rows) expect_rejected(p, r);
}

TEST(iaf_pic, survives_cut_and_flipped_files) {
    plugin_runner p("iaf-pic");
    bytes b = make_bmp(small_image());
    sweep_damaged_inputs(p, make_iaf(b, iaf_packing::lzss), {{ERR_NOT_SUPPORTED}});
    sweep_damaged_inputs(p, make_iaf(b, iaf_packing::runs), {{ERR_NOT_SUPPORTED}});
}

}  // namespace
