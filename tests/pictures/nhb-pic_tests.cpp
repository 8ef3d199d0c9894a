// nhb-pic through the host: bitmaps without a file header, other headers refused, and a truncation and
// byte-flip sweep.
#include "bmp_pictures.h"

namespace {

TEST(nhb_pic, reads_bitmaps_without_file_header) {
    plugin_runner p("nhb-pic");
    bmp_image i8 = pattern_image(25, 14, 8);
    bmp_image i24 = pattern_image(19, 11, 24);
    bmp_image i4 = pattern_image(21, 5, 4);
    bmp_options bare;
    bare.file_header = false;
    // Each variant copies bare, so the file header stays off, and changes one option.
    bmp_options bare_core = bare;
    bare_core.core_header = true;
    bmp_options bare_top_down = bare;
    bare_top_down.top_down = true;
    // Each depth gets its own header form, and the top-down 24-bit file checks that row order is
    // read from the header.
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
    // Cut to 4 bytes, leaving no more than the header's first four bytes.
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
    // The sweep allows only ERR_NOT_SUPPORTED as a refusal, for a small image with no file header.
    sweep_damaged_inputs(p, make_bmp(small_image(), bare), {{ERR_NOT_SUPPORTED}});
}

}  // namespace
