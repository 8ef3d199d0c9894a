// nzt-pic through the host: the ends swapped, the screen limit and size, damaged files.
#include "mag_writer.h"
#include "plugin_fixture.h"

namespace {

struct nzt_picture : plugin_test {
    nzt_picture() : plugin_test("nzt-pic") {}
};

TEST_F(nzt_picture, decodes_with_the_ends_swapped) {
    // Both depths are checked, with a palette of 16 or 256 entries to match.
    for (uint32_t depth : {4u, 8u}) {
        mag_picture pic = mag_test_picture(56, 30, depth, 5);
        palette24 pal = mag_test_palette(1u << depth);
        maki02_options opt;
        // With the ends swapped in the header, the start offsets 8 and 2 must still come back as
        // the picture's left and top.
        opt.end_y_first = true;
        opt.x_start = 8;
        opt.y_start = 2;
        decoded d = decode_bytes(*p, dir, "a.NZT", make_maki02(pic, mag_encode(pic), pal, opt));
        ASSERT_EQ(d.supported, ERR_OK);
        ASSERT_EQ(d.result, ERR_OK);
        EXPECT_EQ(d.pic.info()->left, 8);
        EXPECT_EQ(d.pic.info()->top, 2);
        EXPECT_EQ(top_down_rows(d.pic), pic.lines);
        // The file's palette is compared after widening to the decoded channel size for its depth.
        EXPECT_EQ(palette_of(d.pic, 1u << depth), mag_palette_widened(pal, depth));
    }
}

TEST_F(nzt_picture, screen_limit_and_size) {
    mag_picture full;
    full.width = 640;
    full.height = 400;
    full.depth = 4;
    // 640 pixels at 4 bits take 320 bytes per line.
    full.lines.assign(400, bytes(320, 0x12));
    mag_coded coded = mag_encode(full);
    maki02_options swapped;
    swapped.end_y_first = true;
    maki02_options standard;
    maki02_options one_line_too_many = swapped;
    one_line_too_many.y_start = 1;
    one_line_too_many.y_end = 400;
    // A small picture whose comment makes the stream exactly 112 or 111 bytes long.
    mag_picture small = mag_test_picture(8, 1, 4);
    mag_coded small_coded = mag_encode(small);
    auto sized = [&](size_t total) {
        maki02_options opt = swapped;
        opt.comment = "";
        // Built once with an empty comment to measure the bare size, then padded with 'c' up to
        // the wanted total, which must not be smaller than that bare size.
        size_t bare = make_maki02(small, small_coded, {}, opt).size();
        opt.comment = std::string(total - bare, 'c');
        return make_maki02(small, small_coded, {}, opt);
    };
    const struct {
        const char* what;
        bytes file;
        ERRCODE result;
    } rows[] = {
        {"640 x 400 with y end first", make_maki02(full, coded, {}, swapped), ERR_OK},
        {"640 x 400 in the standard order (640 lines)", make_maki02(full, coded, {}, standard), ERR_NOT_SUPPORTED},
        {"bottom edge at 401", make_maki02(full, coded, {}, one_line_too_many), ERR_NOT_SUPPORTED},
        {"112 bytes", sized(112), ERR_OK},
        {"111 bytes", sized(111), ERR_NOT_SUPPORTED},
    };
    for (const auto& r : rows) {
        // Each row must give the same code from the check and from the decode.
        decoded d = decode_bytes(*p, dir, "l.NZT", r.file);
        EXPECT_EQ(d.supported, r.result) << r.what;
        EXPECT_EQ(d.result, r.result) << r.what;
    }
}

TEST_F(nzt_picture, damaged_files_end_in_their_codes) {
    mag_picture pic = mag_test_picture(32, 10, 4);
    maki02_options opt;
    opt.end_y_first = true;
    // The sweep expects a picture or ERR_NOT_SUPPORTED from every damaged file.
    sweep_damaged_inputs(*p, dir.file("s.NZT"), make_maki02(pic, mag_encode(pic), mag_test_palette(16), opt),
                         mag_sweep({ERR_NOT_SUPPORTED}));
}

}  // namespace
