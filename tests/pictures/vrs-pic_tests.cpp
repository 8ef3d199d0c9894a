// vrs-pic through the host: the header rules, the three codes with their count bytes, the ring, and rows wider
// than any fixed row buffer.
#include "gf_family.h"
#include "vrs_writer.h"

namespace {

vrs_fields fields(uint16_t width, uint16_t height) {
    vrs_fields f;
    f.width = width;
    f.height = height;
    f.palette = test_colours(256);
    return f;
}

void expect_vrs(plugin_runner& p, const vrs_fields& f, const bytes& code, const bytes& pixels) {
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(vrs_file(f, code), &pic), ERR_OK);
    expect_picture(pic, picture8(f.width, f.height, pixels, rgbquads(f.palette), f.x, f.y));
}

bytes repeated(const bytes& part, size_t times) {
    bytes out;
    for (size_t i = 0; i < times; i++) out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(vrs, pictures_decode_exactly) {
    plugin_runner p("vrs-pic");
    const uint16_t sizes[][4] = {{37, 23, 5, 9}, {1, 1, 0, 0}, {300, 4, 0xFFFF, 0xFFFF}};
    for (auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
        vrs_fields f = fields(s[0], s[1]);
        f.x = s[2];
        f.y = s[3];
        bytes pixels = test_indices(s[0], s[1], 200, s[0]);
        bytes file = vrs_file(f, vrs_encode(pixels, s[0], s[1]));
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        expect_vrs(p, f, vrs_encode(pixels, s[0], s[1]), pixels);
    }
}

TEST(vrs, header_rules) {
    plugin_runner p("vrs-pic");
    const bytes code = vrs_code().literals(bytes(8, 1)).out;
    struct rule {
        const char* name;
        std::string signature;
        uint16_t width, height;
        ERRCODE want;
    };
    const rule rules[] = {
        {"DO", std::string("DO\0\0", 4), 2, 2, ERR_OK},
        {"CD", std::string("CD\0\0", 4), 2, 2, ERR_OK},
        {"DO 0 1", std::string("DO\0\1", 4), 2, 2, ERR_NOT_SUPPORTED},
        {"CD 1 0", std::string("CD\1\0", 4), 2, 2, ERR_NOT_SUPPORTED},
        {"DC", std::string("DC\0\0", 4), 2, 2, ERR_NOT_SUPPORTED},
        {"do", std::string("do\0\0", 4), 2, 2, ERR_NOT_SUPPORTED},
        {"width 0", std::string("DO\0\0", 4), 0, 2, ERR_NOT_SUPPORTED},
        {"height 0", std::string("DO\0\0", 4), 2, 0, ERR_NOT_SUPPORTED},
    };
    for (const rule& r : rules) {
        vrs_fields f = fields(r.width, r.height);
        f.signature = r.signature;
        EXPECT_EQ(p.is_supported(vrs_file(f, code)), r.want) << r.name;
    }
    bytes file = vrs_file(fields(2, 2), {});
    EXPECT_EQ(p.is_supported(file), ERR_NOT_SUPPORTED) << "780 bytes";
    file.push_back(0);
    EXPECT_EQ(p.is_supported(file), ERR_OK) << "781 bytes";
}

TEST(vrs, codes_and_their_count_bytes) {
    plugin_runner p("vrs-pic");
    const bytes ramp = {10, 20, 30, 40, 50};
    struct code_case {
        const char* name;
        uint16_t width;
        bytes code;
        bytes pixels;
    };
    const code_case cases[] = {
        {"a copy of distance 1 repeats the byte before it", 6, vrs_code().literals({7}).copy(1, 5).out,
         bytes(6, 7)},
        {"a copy of distance 2 repeats a pair", 8, vrs_code().literals({1, 2}).copy(2, 6).out,
         {1, 2, 1, 2, 1, 2, 1, 2}},
        {"a copy whose length is in a count byte", 274, vrs_code().literals(ramp).copy(5, 265).fill(3).out,
         [&] {
             bytes b = repeated(ramp, 54);
             b.resize(270);
             b.insert(b.end(), 4, 50);
             return b;
         }()},
        {"a fill makes n + 1 copies of the last byte", 5, vrs_code().literals({3}).fill(2).literals({4}).out,
         {3, 3, 3, 3, 4}},
        {"a fill whose count is in a count byte", 321, vrs_code().literals({9}).fill(319).out, bytes(321, 9)},
        {"literals whose count is in a count byte", 319, vrs_code().literals(test_indices(319, 1, 256)).out,
         test_indices(319, 1, 256)},
        {"the ring starts zero", 7, vrs_code().fill(2).copy(4096, 4).out, bytes(7, 0)},
    };
    for (const code_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_vrs(p, fields(c.width, 1), c.code, c.pixels);
    }
}

TEST(vrs, bytes_past_the_width_stay_in_the_ring) {
    plugin_runner p("vrs-pic");
    // Row 0 takes six literals and shows four; row 1 copies the two it dropped (and the first of them again, a
    // copy reading what it has just made), then the start of row 0.
    expect_vrs(p, fields(4, 2), vrs_code().literals({1, 2, 3, 4, 5, 6}).copy(2, 3).copy(9, 3).out,
               {1, 2, 3, 4, 5, 6, 5, 1});
    // A copy reaches 4096 bytes back across rows, through the 8192-byte ring; the data then ends.
    bytes first = test_indices(4096, 1, 256, 3);
    vrs_code code;
    for (size_t at = 0; at < first.size(); at += 256) code.literals(bytes(first.begin() + at, first.begin() + at + 256));
    code.copy(4096, 200).copy(4096, 200);
    bytes pixels = first;
    pixels.insert(pixels.end(), first.begin(), first.begin() + 400);
    pixels.resize(8192, 0);
    expect_vrs(p, fields(4096, 2), code.out, pixels);
}

TEST(vrs, rows_wider_than_2048_pixels) {
    plugin_runner p("vrs-pic");
    // Each row ends with a code that runs 318 or 319 bytes past it: a literal run, a fill.
    for (uint16_t width : {2049, 3000, 65535}) {
        SCOPED_TRACE(width);
        vrs_code code;
        bytes pixels;
        for (int row = 0; row < 3; row++) {
            uint32_t have = 0;
            code.literals({(uint8_t)(row + 1)});
            have++;
            while (width - have > 320) {
                code.fill(319);
                have += 320;
            }
            ASSERT_GE(width - have, 3u);
            code.fill(width - have - 2);
            have = width - 1;
            bytes tail = test_indices(319, 1, 256, row);
            if (row == 1) {
                code.fill(319);
                tail.assign(319, (uint8_t)(row + 1));
            } else {
                code.literals(tail);
            }
            bytes r((size_t)width - 1, (uint8_t)(row + 1));
            r.push_back(tail[0]);
            pixels.insert(pixels.end(), r.begin(), r.end());
        }
        expect_vrs(p, fields(width, 3), code.out, pixels);
    }
}

TEST(vrs, code_that_ends_early_reads_as_literal_zeros) {
    plugin_runner p("vrs-pic");
    // Zero bytes are literal runs of 64 zeros: the row in hand ends in zeros, the rows after it are zero.
    bytes pixels(5 * 3, 0);
    pixels[0] = 8;
    pixels[1] = pixels[2] = pixels[3] = 9;
    expect_vrs(p, fields(5, 3), vrs_code().literals({8, 9}).fill(1).out, pixels);
    // A count byte missing at the end reads as 0: a fill of 65.
    bytes code = vrs_code().literals({4}).out;
    code.push_back(0x40);
    pixels.assign(66, 4);
    pixels.resize(70, 0);
    expect_vrs(p, fields(70, 1), code, pixels);
}

}  // namespace
