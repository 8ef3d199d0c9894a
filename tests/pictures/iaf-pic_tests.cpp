// iaf-pic through the host: LZSS and run-length bitmaps, sizes and data that do not agree, and a truncation
// and byte-flip sweep.
#include "bmp_pictures.h"
#include "iaf_writer.h"
#include "lzss_writer.h"

namespace {

// Both bit depths go through both packings, and each row pairs the packed file with the image and
// bitmap bytes the host should give back. The fifth row announces one byte more than the bitmap
// holds, which LZSS data may do.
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
    // Every row is checked on the one runner p, so a row that leaves state behind would show up in
    // the rows after it.
    for (const accepted_row& r : rows) expect_accepted(p, r);
}

TEST(iaf_pic, rejects_sizes_and_data_that_do_not_agree) {
    plugin_runner p("iaf-pic");
    bmp_image img = pattern_image(32, 24, 8);
    bytes b8 = make_bmp(img);
    // A bitmap whose magic is 0x1234, so it lacks the BM the last two "without BM" rows name.
    bmp_options no_magic;
    no_magic.magic = 0x1234;
    // n is the real bitmap size, against which the announced sizes n - 1, n + 1 and n + 2 below
    // are set.
    int64_t n = (int64_t)b8.size();

    // One extra byte leaves the run data with an odd length, so it no longer splits into whole
    // pairs.
    bytes odd = make_iaf(b8, iaf_packing::runs);
    odd.push_back(0);
    bytes zero_count = make_iaf(b8, iaf_packing::runs);
    bytes pair = {0x00, 0x00};
    // Two zero bytes go in at offset 20, giving a pair whose count is zero.
    zero_count.insert(zero_count.begin() + 20, pair.begin(), pair.end());
    // A whole extra pair, 00 01, after pairs that already reach the announced size.
    bytes runs_past_end = make_iaf(b8, iaf_packing::runs);
    runs_past_end.push_back(0x00);
    runs_past_end.push_back(0x01);
    // Cut to 12 bytes, the "12 bytes" row.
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
    // The same small bitmap is swept in each packing, and ERR_NOT_SUPPORTED is the only failure
    // code it may give.
    sweep_damaged_inputs(p, make_iaf(b, iaf_packing::lzss), {{ERR_NOT_SUPPORTED}});
    sweep_damaged_inputs(p, make_iaf(b, iaf_packing::runs), {{ERR_NOT_SUPPORTED}});
}

}  // namespace
