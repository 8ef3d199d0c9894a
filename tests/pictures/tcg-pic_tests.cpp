// tcg-pic through the host: the header, the complemented JPEG and MAG bodies, failures and progress.
#include <set>

#include "jpeg_expect.h"
#include "mag_writer.h"
#include "plugin_fixture.h"

namespace {

bytes make_tcg(const bytes& body, uint8_t kind) {
    bytes b;
    put_str(b, "TCGFILE1");
    put_str(b, "C-lab");
    put_u16le(b, 0x0102);
    put_u8(b, kind);
    for (uint8_t c : body) b.push_back((uint8_t)~c);
    return b;
}

palette24 test_palette(uint32_t n) {
    palette24 p;
    for (uint32_t i = 0; i < n; i++) p.push_back((i * 37 % 256) << 16 | (i * 91 % 256) << 8 | (255 - i % 256));
    return p;
}

struct tcg_picture : plugin_test {
    tcg_picture() : plugin_test("tcg-pic") {}
};

TEST_F(tcg_picture, jpeg_bodies_decode_as_libjpeg_decodes_them) {
    struct kind {
        const char* what;
        int components;
        bool progressive;
        uint32_t bit_count;
    };
    const kind kinds[] = {
        {"grey", 1, false, 8}, {"colour", 3, false, 24}, {"cmyk", 4, false, 24}, {"progressive colour", 3, true, 24}};
    for (const kind& k : kinds) {
        jpeg_options opt;
        opt.progressive = k.progressive;
        bytes jpeg = make_jpeg(jpeg_test_image(37, 21, k.components), opt);
        bytes file = make_tcg(jpeg, 0x00);
        ASSERT_EQ(file[16], 0x00) << "complement of FF";
        ASSERT_EQ(file[17], 0x27) << "complement of D8";
        decoded d = decode_bytes(*p, dir, "p.TCG", file);
        ASSERT_EQ(d.supported, ERR_OK) << k.what;
        ASSERT_EQ(d.result, ERR_OK) << k.what;
        const _pixelinfo& info = *d.pic.info();
        EXPECT_EQ(info.header.biWidth, 37) << k.what;
        EXPECT_EQ(info.header.biHeight, 21) << k.what;
        EXPECT_EQ(info.header.biBitCount, k.bit_count) << k.what;
        EXPECT_EQ(info.header.biSize, 40u);
        EXPECT_EQ(info.header.biPlanes, 1);
        EXPECT_EQ(info.transparent[3], 0xFF);
        EXPECT_EQ(info.left, 0);
        EXPECT_EQ(top_down_rows(d.pic), expected_jpeg_rows(jpeg)) << k.what;
        EXPECT_TRUE(row_padding_is_zero(d.pic)) << k.what;
        if (k.components == 1) {
            for (int i = 0; i < 256; i++) EXPECT_EQ(palette_of(d.pic, 256)[i], (uint32_t)i * 0x010101) << i;
        } else {
            EXPECT_EQ(palette_of(d.pic, 1)[0], 0u);
        }
    }
}

TEST_F(tcg_picture, densities_give_resolution_only_when_they_differ) {
    const struct {
        uint16_t x, y;
        int32_t x_out, y_out;
    } cases[] = {{72, 72, 1, 1}, {300, 150, 300, 150}, {1, 2, 1, 2}};
    for (const auto& c : cases) {
        jpeg_options opt;
        opt.x_density = c.x;
        opt.y_density = c.y;
        decoded d = decode_bytes(*p, dir, "d.TCG", make_tcg(make_jpeg(jpeg_test_image(8, 8, 3), opt), 0));
        ASSERT_EQ(d.result, ERR_OK);
        EXPECT_EQ(d.pic.info()->header.biXPelsPerMeter, c.x_out);
        EXPECT_EQ(d.pic.info()->header.biYPelsPerMeter, c.y_out);
    }
}

TEST_F(tcg_picture, jpeg_that_ends_early_still_decodes) {
    bytes jpeg = make_jpeg(jpeg_test_image(64, 48, 3));
    bytes cut(jpeg.begin(), jpeg.begin() + (long)(jpeg.size() * 2 / 3));
    decoded d = decode_bytes(*p, dir, "cut.TCG", make_tcg(cut, 0));
    EXPECT_EQ(d.supported, ERR_OK);
    ASSERT_EQ(d.result, ERR_OK);
    EXPECT_EQ(d.pic.info()->header.biHeight, 48);
    EXPECT_TRUE(same_rows(top_down_rows(d.pic), expected_jpeg_rows(cut)));
}

// The rows past the data of a cut file hold what libjpeg makes of zero coefficients in each colour space (grey
// and colour mid-grey, CMYK and YCCK their own converted levels), while the decoding stops soon after the data.
TEST_F(tcg_picture, rows_past_the_data_of_a_cut_file_are_libjpegs_own_in_every_colour_space) {
    struct kind {
        const char* name;
        int components;
        bool rgb_as_stored, cmyk_as_ycck;
    } kinds[] = {{"grey", 1, false, false},
                 {"YCbCr", 3, false, false},
                 {"RGB", 3, true, false},
                 {"CMYK", 4, false, false},
                 {"YCCK", 4, false, true}};
    for (const kind& k : kinds) {
        jpeg_options opt;
        opt.rgb_as_stored = k.rgb_as_stored;
        opt.cmyk_as_ycck = k.cmyk_as_ycck;
        bytes jpeg = make_jpeg(jpeg_test_image(40, 512, k.components), opt);
        bytes cut(jpeg.begin(), jpeg.begin() + (long)jpeg.size() / 4);
        progress_recorder rec;
        decoded d = decode_bytes(*p, dir, "cut.TCG", make_tcg(cut, 0), test_host().cb());
        ASSERT_EQ(d.result, ERR_OK) << k.name;
        std::vector<bytes> rows = top_down_rows(d.pic);
        EXPECT_TRUE(same_rows(rows, expected_jpeg_rows(cut))) << k.name;
        EXPECT_LE(last_row_reported(rec.reports), 256) << k.name;
        EXPECT_NE(rows.back(), bytes(rows.back().size(), 0)) << k.name;
    }
}

// A complete file is never cut short: where the last rows are flat, the decoder reads the end-of-image marker
// several block rows before it has decoded them from the bits it holds.
TEST_F(tcg_picture, jpeg_with_few_bits_at_its_end_decodes_whole) {
    for (int components : {1, 3}) {
        jpeg_image img = jpeg_test_image(8, 256, components);
        for (size_t i = img.samples.size() / 4; i < img.samples.size(); i++) img.samples[i] = 77;
        for (bool with_end_marker : {true, false}) {
            bytes file = make_jpeg(img);
            if (!with_end_marker) file.resize(file.size() - 2);
            decoded d = decode_bytes(*p, dir, "f.TCG", make_tcg(file, 0));
            ASSERT_EQ(d.result, ERR_OK);
            EXPECT_EQ(top_down_rows(d.pic), expected_jpeg_rows(file)) << components << " " << with_end_marker;
        }
    }
}

// The entropy decoder stopping at a marker ends the data when nothing can pick it up again: an end of image,
// or any marker in a file without restart markers. With restart markers the data goes on at the next one.
TEST_F(tcg_picture, jpeg_data_ends_at_a_marker_only_when_nothing_follows) {
    jpeg_image img = jpeg_test_image(32, 256, 3);
    jpeg_options restarts;
    restarts.restart_interval = 1;
    const struct {
        const char* what;
        bytes jpeg;
        uint8_t marker;
        bool stops_early;
    } rows[] = {
        {"end of image, no restarts", make_jpeg(img), 0xD9, true},
        {"reserved marker, no restarts", make_jpeg(img), 0x01, true},
        {"end of image, restarts", make_jpeg(img, restarts), 0xD9, true},
        {"reserved marker, restarts", make_jpeg(img, restarts), 0x01, false},
    };
    for (const auto& r : rows) {
        // Two bytes a third into the entropy data, away from any 0xFF of its own.
        bytes file = r.jpeg;
        size_t sos = find_marker(file, 0xDA);
        size_t data = sos + 2 + ((size_t)file[sos + 2] << 8 | file[sos + 3]);
        size_t at = data + (file.size() - data) / 3;
        while (file[at - 1] == 0xFF || file[at] == 0xFF || file[at + 1] == 0xFF || file[at + 2] == 0xFF) at++;
        file[at] = 0xFF;
        file[at + 1] = r.marker;
        progress_recorder rec;
        decoded d = decode_bytes(*p, dir, "m.TCG", make_tcg(file, 0), test_host().cb());
        ASSERT_EQ(d.result, ERR_OK) << r.what;
        EXPECT_TRUE(same_rows(top_down_rows(d.pic), expected_jpeg_rows(file))) << r.what;
        // Rows are reported every 16: the last report of a whole decode is row 240.
        if (r.stops_early) {
            EXPECT_GT(last_row_reported(rec.reports), 16) << r.what;
            EXPECT_LT(last_row_reported(rec.reports), 256 - 64) << r.what;
        } else {
            EXPECT_EQ(last_row_reported(rec.reports), 240) << r.what;
        }
    }
}

// Library errors give the codes the format fixes, and nothing crosses the export: a frame too large for
// its pixel block, or for the library's working memory, is ERR_NO_MEMORY, any other library error
// ERR_NOT_SUPPORTED.
TEST_F(tcg_picture, jpeg_failure_codes) {
    bytes colour = make_jpeg(jpeg_test_image(16, 16, 3));
    bytes grey = make_jpeg(jpeg_test_image(16, 16, 1));
    jpeg_options progression;
    progression.progressive = true;
    bytes progressive = make_jpeg(jpeg_test_image(16, 16, 3), progression);
    const struct {
        const char* fault;
        bytes jpeg;
        ERRCODE supported, result;
    } rows[] = {
        {"frame too large for a block", with_frame_size(colour, 65000, 65000), ERR_OK, ERR_NO_MEMORY},
        {"grey frame too large for a block", with_frame_size(grey, 65000, 65000), ERR_OK, ERR_NO_MEMORY},
        {"progressive frame past the library's working memory", with_frame_size(progressive, 12000, 12000), ERR_OK,
         ERR_NO_MEMORY},
        {"Huffman table missing", with_missing_huffman_table(colour), ERR_OK, ERR_NOT_SUPPORTED},
        {"two components", make_jpeg(jpeg_test_image(16, 16, 2)), ERR_OK, ERR_NOT_SUPPORTED},
        {"no start of image", bytes(colour.begin() + 2, colour.end()), ERR_NOT_SUPPORTED, ERR_NOT_SUPPORTED},
        {"empty body", bytes(), ERR_NOT_SUPPORTED, ERR_NOT_SUPPORTED},
        {"header only", bytes(colour.begin(), colour.begin() + 20), ERR_NOT_SUPPORTED, ERR_NOT_SUPPORTED},
    };
    for (const auto& r : rows) {
        decoded d = decode_bytes(*p, dir, "f.TCG", make_tcg(r.jpeg, 0));
        EXPECT_EQ(d.supported, r.supported) << r.fault;
        EXPECT_EQ(d.result, r.result) << r.fault;
        EXPECT_EQ(d.pic.info(), nullptr) << r.fault;
    }
}

TEST_F(tcg_picture, mag_bodies_at_both_depths) {
    for (uint32_t depth : {4u, 8u}) {
        mag_picture pic = mag_test_picture(48, 33, depth, depth);
        palette24 pal = test_palette(1u << depth);
        maki02_options opt;
        opt.x_start = 16;
        opt.y_start = 5;
        bytes mag = make_maki02(pic, mag_encode(pic), pal, opt);
        bytes file = make_tcg(mag, 0xFF);
        EXPECT_EQ(file[16], (uint8_t)~'M');
        decoded d = decode_bytes(*p, dir, "m.TCG", file);
        ASSERT_EQ(d.supported, ERR_OK);
        ASSERT_EQ(d.result, ERR_OK);
        const _pixelinfo& info = *d.pic.info();
        EXPECT_EQ(info.header.biBitCount, depth);
        EXPECT_EQ(info.header.biWidth, 48);
        EXPECT_EQ(info.header.biHeight, 33);
        EXPECT_EQ(info.left, 16);
        EXPECT_EQ(info.top, 5);
        EXPECT_EQ(info.transparent[3], 0xFF);
        EXPECT_EQ(top_down_rows(d.pic), pic.lines);
        palette24 want;
        for (uint32_t c : pal)
            want.push_back(depth == 4 ? ((c >> 4) & 0x0F0F0F) * 0x11 : c);
        EXPECT_EQ(palette_of(d.pic, 1u << depth), want);
        if (depth == 4) {
            EXPECT_EQ(palette_of(d.pic, 17)[16], 0u);
        }
    }
}

TEST_F(tcg_picture, mag_screen_mode_doubles_the_lines) {
    mag_picture pic = mag_test_picture(16, 7, 8);
    maki02_options opt;
    opt.double_lines = true;
    decoded d = decode_bytes(*p, dir, "dbl.TCG", make_tcg(make_maki02(pic, mag_encode(pic), {}, opt), 0xFF));
    ASSERT_EQ(d.result, ERR_OK);
    std::vector<bytes> rows = top_down_rows(d.pic);
    ASSERT_EQ(rows.size(), 14u);
    for (int k = 0; k < 7; k++) {
        EXPECT_EQ(rows[2 * k], pic.lines[k]);
        EXPECT_EQ(rows[2 * k + 1], pic.lines[k]);
    }
}

TEST_F(tcg_picture, header_and_body_rejections) {
    mag_picture pic = mag_test_picture(16, 4, 8);
    mag_coded coded = mag_encode(pic);
    bytes mag = make_maki02(pic, coded, {});
    bytes jpeg = make_jpeg(jpeg_test_image(8, 8, 3));
    maki02_options bad_offset;
    bad_offset.pixel_offset = 0x7FFFFFFF;
    bytes plain_jpeg_body = make_tcg(jpeg, 0);
    for (size_t i = 16; i < plain_jpeg_body.size(); i++) plain_jpeg_body[i] = (uint8_t)~plain_jpeg_body[i];
    bytes no_lab = make_tcg(jpeg, 0);
    no_lab[12] = '!';
    const struct {
        const char* fault;
        bytes file;
    } rows[] = {
        {"body kind 01", make_tcg(jpeg, 0x01)},
        {"body kind 01 with a MAG body", make_tcg(mag, 0x01)},
        {"no C-lab", no_lab},
        {"fifteen bytes", bytes(no_lab.begin(), no_lab.begin() + 15)},
        {"JPEG body not complemented", plain_jpeg_body},
        {"JPEG body under the MAG kind", make_tcg(jpeg, 0xFF)},
        {"MAG body under the JPEG kind", make_tcg(mag, 0x00)},
        {"MAG offset beyond the data", make_tcg(make_maki02(pic, coded, {}, bad_offset), 0xFF)},
    };
    for (const auto& r : rows) {
        decoded d = decode_bytes(*p, dir, "r.TCG", r.file);
        EXPECT_EQ(d.supported, ERR_NOT_SUPPORTED) << r.fault;
        EXPECT_EQ(d.result, ERR_NOT_SUPPORTED) << r.fault;
    }
}

TEST_F(tcg_picture, progress_ends_at_the_total_and_cancel_stops) {
    for (uint8_t kind : {0x00, 0xFF}) {
        bytes body = kind == 0 ? make_jpeg(jpeg_test_image(16, 100, 3))
                               : make_maki02(mag_test_picture(16, 100, 8), mag_encode(mag_test_picture(16, 100, 8)), {});
        std::string path = dir.write("prog.TCG", make_tcg(body, kind));
        {
            progress_recorder rec;
            vmx::picture pic;
            ASSERT_EQ(p->get_picture(path, 0, test_host().cb(), &pic), ERR_OK);
            ASSERT_FALSE(rec.reports.empty());
            EXPECT_EQ(rec.reports.front(), std::make_pair(0, 100));
            EXPECT_EQ(rec.reports.back(), std::make_pair(100, 100));
            EXPECT_EQ(rec.reports.size(), 1u + 96 / 16 + 1) << "every 16 rows, then the end";
        }
        {
            progress_recorder rec;
            rec.cancel_at = 32;
            vmx::picture pic;
            EXPECT_EQ(p->get_picture(path, 0, test_host().cb(), &pic), ERR_CANCELLED);
            EXPECT_EQ(pic.info(), nullptr);
            EXPECT_EQ(rec.reports.back(), std::make_pair(100, 100));
        }
    }
}

TEST_F(tcg_picture, damaged_files_end_in_their_codes) {
    bytes jpeg_file = make_tcg(make_jpeg(jpeg_test_image(24, 16, 3)), 0x00);
    sweep_damaged_inputs(*p, dir.file("j.TCG"), jpeg_file, mag_sweep({ERR_NOT_SUPPORTED, ERR_NO_MEMORY}));
    mag_picture pic = mag_test_picture(32, 12, 4);
    bytes mag_file = make_tcg(make_maki02(pic, mag_encode(pic), test_palette(16)), 0xFF);
    sweep_damaged_inputs(*p, dir.file("m.TCG"), mag_file, mag_sweep({ERR_NOT_SUPPORTED}));
}

}  // namespace
