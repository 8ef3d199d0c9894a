// gainaxdat-pic through the host: packed bitmaps, sizes and data that do not agree, and a truncation and
// byte-flip sweep.
#include "bmp_pictures.h"
#include "gainaxdat_writer.h"

namespace {

TEST(gainaxdat_pic, reads_packed_bitmaps) {
    plugin_runner p("gainaxdat-pic");
    bmp_image i8 = pattern_image(32, 24, 8);
    bmp_image i24 = pattern_image(27, 13, 24);
    bytes b8 = make_bmp(i8), b24 = make_bmp(i24);
    // The bitmap bytes themselves are the expected data, so unpacking must restore the input
    // exactly, for both depths.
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
    // A size of 39 is refused whether only announced or matched by 39 bytes of data. Forty bytes
    // cut from a bitmap are refused too, as are announced sizes one off the data and 0xFFFFFFFF.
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
    // Cut and flipped variants may only fail with ERR_NOT_SUPPORTED; no other error code passes
    // the sweep.
    sweep_damaged_inputs(p, make_gainaxdat(make_bmp(small_image())), {{ERR_NOT_SUPPORTED}});
}

}  // namespace
