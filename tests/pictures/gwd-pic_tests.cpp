// gwd-pic through the host: both file forms and their trailing records, the run and predictor coding, the alpha
// picture shown through a key colour, and data that ends or runs past a row.
#include "gwd_writer.h"
#include "picture_harness.h"

namespace {

const damage_sweep picture_results = {{ERR_NOT_SUPPORTED, ERR_NO_MEMORY}};

expected_picture gwd_expected(uint16_t width, uint16_t height, const bytes& bgr) {
    expected_picture e;
    e.width = width;
    e.height = height;
    e.bit_count = 24;
    e.pixels = bgr;
    return e;
}

TEST(gwd, bare_and_container_forms_decode_exactly) {
    plugin_runner p("gwd-pic");
    const uint16_t w = 23, h = 9;
    const bytes bgr = pattern_bgr(w, h);
    const bytes colour = gwd_colour(w, h, bgr);
    struct form_case {
        const char* name;
        bytes file;
    } cases[] = {
        {"bare", colour},
        {"form 2, no records", gwd_container(colour, {}, gwd_trailer(2))},
        {"form 2, records with and without their 16-byte parts",
         gwd_container(colour, {}, gwd_trailer(2, {{true, false}, {false, true}, {true, true}, {}}, 7))},
        {"form 1, one record", gwd_container(colour, {}, gwd_trailer(1, {{false, true}}))},
        {"form 1, records", gwd_container(colour, {}, gwd_trailer(1, {{true, true}, {false, false}}, 0xFF))},
    };
    for (const form_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.is_supported(c.file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(c.file, &pic), ERR_OK);
        expect_picture(pic, gwd_expected(w, h, bgr));
    }
}

// The predictor's folds around dark and light neighbours, and every run width from 2 to 8 bits.
TEST(gwd, predictor_and_run_widths) {
    plugin_runner p("gwd-pic");
    const uint8_t row[] = {0, 0, 3, 1, 200, 255, 250, 10, 127, 128, 0, 90, 91, 89, 255, 40};
    bytes bgr;
    for (int i = 0; i < 16; i++) bgr.insert(bgr.end(), {row[i], row[15 - i], (uint8_t)(row[i] ^ 0x5A)});
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(gwd_colour(16, 1, bgr), &pic), ERR_OK);
    expect_picture(pic, gwd_expected(16, 1, bgr));

    // By hand, blue only: 200; P = 200 folds to p = 55 and 111 > 110 stays 111, mirrored 144; around p = 111,
    // 3 is p + 2 (142 mirrored), 0 is p (142), 4 is p - 2 (144); 250 > 222 stays, mirrored 5; around the dark 5,
    // 21 > 10 stays 21, 7 is 21 + 4 = 25, 6 is 25 - 3 = 22.
    bit_writer bw = writer_for_bitstream();
    put_gwd_run(bw, 7, {200, 111});
    put_gwd_run(bw, 2, {3});
    put_gwd_zero_run(bw, 1);  // a count code of 0 with b = 0: one zero value
    put_gwd_run(bw, 2, {4});
    put_gwd_run(bw, 7, {250});
    put_gwd_run(bw, 4, {21, 7, 6});
    for (int c = 0; c < 2; c++) put_gwd_zero_run(bw, 9);
    ASSERT_EQ(p.get_picture(gwd_picture(9, 1, 24, bw.finish()), &pic), ERR_OK);
    bytes want;
    for (uint8_t v : {200, 144, 142, 142, 144, 5, 21, 25, 22}) want.insert(want.end(), {v, 0, 0});
    expect_picture(pic, gwd_expected(9, 1, want));
}

struct refusal {
    const char* name;
    bytes file;
};

std::vector<refusal> refusals() {
    const bytes bgr = pattern_bgr(4, 3);
    const bytes colour = gwd_colour(4, 3, bgr);
    const bytes alpha = gwd_grey(4, 3, bytes(12, 0));
    std::vector<refusal> r = {
        {"bare picture of 8 bits", gwd_grey(4, 3, bytes(12, 7))},
        {"width 0", gwd_picture(0, 3, 24, bytes(8, 0))},
        {"height 0x8000", gwd_picture(4, 0x8000, 24, bytes(8, 0))},
        {"depth 16", gwd_picture(4, 3, 16, bytes(8, 0))},
        {"picture of 8 bytes, header only", gwd_picture(4, 3, 24, {})},
        {"alpha picture of another width", gwd_container(colour, gwd_grey(5, 3, bytes(15, 0)), gwd_trailer(2))},
        {"alpha picture of another height", gwd_container(colour, gwd_grey(4, 2, bytes(8, 0)), gwd_trailer(2))},
        {"alpha picture of 24 bits", gwd_container(colour, colour, gwd_trailer(2))},
        {"colour picture of 8 bits in a container", gwd_container(alpha, {}, gwd_trailer(2))},
        {"form 2 with 32 bytes after the pictures", gwd_container(colour, {}, bytes(32, 0))},
        // Form 1 is tried only after form 2's walk ends early, so it needs form 2's 33 bytes as well.
        {"form 1 shorter than form 2's lead", gwd_container(colour, {}, gwd_trailer(1))},
    };
    // Form 2's final byte one before the end: form 1 is tried and fails as well (its walk lands on a 0x77 byte
    // of form 2's lead, then not on the last byte).
    bytes t = gwd_trailer(2);
    t.push_back(0);
    r.push_back({"records ending one byte before the end in both forms", gwd_container(colour, {}, t)});
    // A record cut inside its 12 bytes.
    t = gwd_trailer(2, {{}});
    t.resize(32 + 1 + 10);
    r.push_back({"form 2 running out of bytes", gwd_container(colour, {}, t)});
    // A form 2 walk that runs out is refused at once, though form 1 would end well: form 2's first record
    // starts at the 1 placed among the 16 bytes of form 1's G1.
    t = gwd_trailer(1, {{true, false}});
    t[32] = 1;
    r.push_back({"form 2 runs out where form 1 would end", gwd_container(colour, {}, t)});
    bytes f = gwd_container(colour, {}, gwd_trailer(2));
    f[0] = 8;  // L1 of 8
    r.push_back({"L1 of 8", f});
    f = gwd_container(colour, {}, gwd_trailer(2));
    const uint32_t to_end = (uint32_t)f.size() - 4;
    for (int i = 0; i < 4; i++) f[i] = (uint8_t)(to_end >> (8 * i));
    r.push_back({"L1 reaching the end", f});
    f = gwd_container(colour, alpha, gwd_trailer(2));
    f[4 + colour.size() + 1] = 0xF0;  // L2 past the end
    r.push_back({"alpha picture past the end", f});
    f = gwd_container(colour, alpha, gwd_trailer(2));
    for (int i = 0; i < 4; i++) f[4 + colour.size() + 1 + i] = 0xFF;  // L2 = 0xFFFFFFFF wraps in 32 bits
    r.push_back({"alpha length that wraps", f});
    return r;
}

TEST(gwd, refusals) {
    plugin_runner p("gwd-pic");
    for (const refusal& c : refusals()) {
        EXPECT_EQ(p.is_supported(c.file), ERR_NOT_SUPPORTED) << c.name;
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(c.file, &pic), ERR_NOT_SUPPORTED) << c.name;
    }
}

// The key colour at each stage of its search, the darkening, the key at 240 and the blue nudge.
TEST(gwd, alpha_becomes_a_key_colour) {
    plugin_runner p("gwd-pic");
    // Greys 0 and 1 used: the key is grey 2. Alpha 0 keeps a pixel, 239 darkens it to 16 x value / 255, 240
    // and 255 make it the key; (40, 40, 40) darkened by 239 lands on (2, 2, 2) and moves to blue 3.
    const bytes bgr = {0, 0, 0, 1, 1, 1, 10, 20, 30, 200, 100, 50, 40, 40, 40, 255, 255, 255};
    const bytes alpha = {0, 0, 240, 239, 239, 255};
    bytes file = gwd_container(gwd_colour(6, 1, bgr), gwd_grey(6, 1, alpha), gwd_trailer(1, {{true, false}}));
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    expected_picture want = gwd_expected(6, 1, {0, 0, 0, 1, 1, 1, 2, 2, 2, 12, 6, 3, 3, 2, 2, 2, 2, 2});
    want.transparent[0] = want.transparent[1] = want.transparent[2] = 2;
    want.transparent[3] = 0;
    expect_picture(pic, want);
}

TEST(gwd, key_from_the_six_bit_grid_when_every_grey_is_used) {
    plugin_runner p("gwd-pic");
    // Every grey level, and (0, 0, 5) in bucket 1: the first free bucket is 2, blue 8.
    bytes bgr, alpha(258, 0);
    for (int k = 0; k < 256; k++) bgr.insert(bgr.end(), {(uint8_t)k, (uint8_t)k, (uint8_t)k});
    bgr.insert(bgr.end(), {5, 0, 0, 9, 9, 9});
    alpha[257] = 250;
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(gwd_container(gwd_colour(258, 1, bgr), gwd_grey(258, 1, alpha), gwd_trailer(2)), &pic),
              ERR_OK);
    bytes want = bgr;
    want[257 * 3] = 8;
    want[257 * 3 + 1] = want[257 * 3 + 2] = 0;
    expected_picture e = gwd_expected(258, 1, want);
    e.transparent[0] = 8;
    e.transparent[1] = e.transparent[2] = 0;
    e.transparent[3] = 0;
    expect_picture(pic, e);
}

TEST(gwd, key_from_the_exact_colours_when_every_bucket_is_used) {
    plugin_runner p("gwd-pic");
    // Rows 0..511: one colour of each 6-bit bucket; row 512: every grey. The smallest free colour number
    // blue x 65536 + green x 256 + red is 1: red 1.
    const uint16_t w = 512, h = 513;
    bytes bgr((size_t)w * h * 3, 0), alpha((size_t)w * h, 0);
    for (uint32_t i = 0; i < 512u * 512u; i++) {
        bgr[i * 3] = (uint8_t)((i & 63) * 4);
        bgr[i * 3 + 1] = (uint8_t)(((i >> 6) & 63) * 4);
        bgr[i * 3 + 2] = (uint8_t)((i >> 12) * 4);
    }
    for (uint32_t k = 0; k < 256; k++)
        for (int c = 0; c < 3; c++) bgr[(512u * 512u + k) * 3 + c] = (uint8_t)k;
    alpha[7] = 240;
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(gwd_container(gwd_colour(w, h, bgr), gwd_grey(w, h, alpha), gwd_trailer(2)), &pic),
              ERR_OK);
    bytes want = bgr;
    want[21] = 0, want[22] = 0, want[23] = 1;
    expected_picture e = gwd_expected(w, h, want);
    e.transparent[2] = 1;
    e.transparent[3] = 0;
    expect_picture(pic, e);
}

// A run longer than what is left of its row is cut at the row's end, its further values unread; the next row
// starts with the next run.
TEST(gwd, run_past_the_row_end_is_cut) {
    plugin_runner p("gwd-pic");
    bit_writer w = writer_for_bitstream();
    w.put_bits(3, 0);
    put_gwd_count(w, 200);         // 201 zeros for a row of 3: blue of row 0
    put_gwd_run(w, 3, {9, 0, 0});  // green: 9, 9, 9
    put_gwd_zero_run(w, 3);        // red
    w.put_bits(3, 7);
    put_gwd_count(w, 4);  // five values of 8 bits claimed, three stored: blue of row 1
    for (int i = 0; i < 3; i++) w.put_bits(8, i == 0 ? 77 : 0);
    for (int c = 0; c < 2; c++) put_gwd_run(w, 7, {77, 0, 0});
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(gwd_picture(3, 2, 24, w.finish()), &pic), ERR_OK);
    expect_picture(pic, gwd_expected(3, 2, {0, 9, 0, 0, 9, 0, 0, 9, 0, 77, 77, 77, 77, 77, 77, 77, 77, 77}));
}

// Past the end of the data every bit reads 0, so a count code there would never end: the picture ends instead,
// black (or opaque) from the row where its data ran out, however large it claims to be.
TEST(gwd, data_that_ends_leaves_the_rest_black) {
    plugin_runner p("gwd-pic");
    bit_writer w = writer_for_bitstream();
    for (int c = 0; c < 3; c++) put_gwd_run(w, 7, {50, 0, 0, 0});
    put_gwd_run(w, 7, {60, 0, 0, 0});  // row 1's blue only
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(gwd_picture(4, 3, 24, w.finish()), &pic), ERR_OK);
    bytes want(4 * 3 * 3, 0);
    for (int i = 0; i < 12; i++) want[i] = 50;
    expect_picture(pic, gwd_expected(4, 3, want));

    ASSERT_EQ(p.get_picture(gwd_picture(2, 0x7FFF, 24, {0}), &pic), ERR_OK);
    expect_picture(pic, gwd_expected(2, 0x7FFF, bytes((size_t)2 * 0x7FFF * 3, 0)));

    // An alpha picture of one row in two, followed by zero bytes only (form 2's lead and final byte): its second
    // row stays opaque. Greys 0, 8 and 9 are used: the key is grey 1.
    const bytes bgr = {0, 0, 0, 5, 6, 7, 8, 8, 8, 9, 9, 9, 0, 0, 0, 1, 2, 3};
    const uint8_t alpha_row[] = {240, 0, 0};
    bit_writer a = writer_for_bitstream();
    put_gwd_values(a, gwd_fold(alpha_row, 3, 1));
    bytes file = gwd_container(gwd_colour(3, 2, bgr), gwd_picture(3, 2, 8, a.finish()), bytes(33, 0));
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    bytes keyed = bgr;
    keyed[0] = keyed[1] = keyed[2] = 1;
    expected_picture e = gwd_expected(3, 2, keyed);
    e.transparent[0] = e.transparent[1] = e.transparent[2] = 1;
    e.transparent[3] = 0;
    expect_picture(pic, e);
}

TEST(gwd, cancel_releases_everything) {
    plugin_runner p("gwd-pic");
    const bytes bgr = pattern_bgr(8, 60);
    progress_recorder host(32);
    vmx::picture pic;
    bytes file = gwd_container(gwd_colour(8, 60, bgr), gwd_grey(8, 60, bytes(480, 3)), gwd_trailer(2));
    EXPECT_EQ(p.get_picture(file, &pic, test_host().cb()), ERR_CANCELLED);
    EXPECT_EQ(pic.info(), nullptr);
}

TEST(gwd, damaged_inputs) {
    plugin_runner p("gwd-pic");
    const bytes bgr = pattern_bgr(7, 4);
    bytes alpha(28, 0);
    for (int i = 0; i < 28; i++) alpha[i] = (uint8_t)(i * 9);
    sweep_damaged_inputs(
        p, gwd_container(gwd_colour(7, 4, bgr), gwd_grey(7, 4, alpha), gwd_trailer(2, {{true, false}}, 3)),
        picture_results);
}

}  // namespace
