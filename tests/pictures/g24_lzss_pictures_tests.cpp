// G24, BIZ, GP0, GP8 and G16 through the host: rows packed with the shared LZSS code, the padding of their
// rows, the positions a reference may read, and how the code must end.
#include <cstring>

#include "g24_family.h"
#include "lzss_writer.h"

namespace {

// The block a plug-in hands out, padding included.
bytes block_of(plugin_runner& p, const bytes& file) {
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(file, &pic), ERR_OK);
    if (!pic.info()) return {};
    const BITMAPINFOHEADER& h = pic.info()->header;
    const size_t size = ((size_t)h.biWidth * h.biBitCount + 31) / 32 * 4 * (size_t)h.biHeight;
    return bytes(pic.bits(), pic.bits() + size);
}

const uint16_t widths[] = {1, 2, 3, 4, 5, 6, 7, 13, 45};

// Widths that are not a multiple of 4 have padded rows, as the block does; the picture stands straight.
TEST(g24, pictures_decode_exactly) {
    plugin_runner p("g24-pic");
    for (uint16_t width : widths) {
        SCOPED_TRACE("width " + std::to_string(width));
        const uint16_t height = (uint16_t)(width % 5 + 3), x = (uint16_t)(width * 100), y = 0x7FFE;
        const bytes bgr = pattern_bgr(width, height, width);
        expect_decodes(p, g24_picture(x, y, width, height, bgr), picture24(width, height, bgr, 0, x, y));
    }
}

TEST(biz, pictures_decode_exactly) {
    plugin_runner p("biz-pic");
    for (uint16_t width : widths) {
        SCOPED_TRACE("width " + std::to_string(width));
        const uint16_t height = (uint16_t)(width % 4 + 1);
        const bytes bgr = pattern_bgr(width, height, width + 1);
        expect_decodes(p, biz_picture(width, height, bgr), picture24(width, height, bgr, 0));
    }
}

// The row padding is data like any other: a picture 3 pixels wide packs rows of 12 bytes, and whatever the
// last 3 hold ends up in the block's padding.
TEST(biz, padding_is_part_of_the_rows) {
    plugin_runner p("biz-pic");
    bytes rows;
    for (int i = 0; i < 24; i++) rows.push_back((uint8_t)(i * 7 + 1));
    EXPECT_EQ(block_of(p, biz_file(3, 2, g24_lzss(rows))), rows);
    rows.pop_back();
    expect_refused(p, biz_file(3, 2, g24_lzss(rows)));
}

// Hand-made code for a picture 2 pixels wide and 1 high (one row of 8 bytes, padding included): a reference of
// 8 bytes may read never-written ring bytes only from 4060 up (zeros there); below, only bytes it wrote.
TEST(g24_code, references_read_written_bytes_or_the_ones_before_the_start) {
    struct ref_case {
        const char* name;
        bytes code;
        bool accepted;
        bytes row;
    };
    const bytes zeros(8, 0), letters(8, 'A');
    const ref_case cases[] = {
        {"4060, the first of the 18 before the start", {0x00, 0xDC, 0xF5}, true, zeros},
        {"4077, just before the start", {0x00, 0xED, 0xF5}, true, zeros},
        {"4088, not written yet", {0x00, 0xF8, 0xF5}, true, zeros},
        {"4095, running on to 0", {0x00, 0xFF, 0xF5}, false, {}},
        {"4059", {0x00, 0xDB, 0xF5}, false, {}},
        {"0", {0x00, 0x00, 0x05}, false, {}},
        {"a run of the literal just written", {0x01, 'A', 0xEE, 0xF4}, true, letters},
        {"a literal, then position 0", {0x01, 'A', 0x00, 0x04}, false, {}},
    };
    for (const char* plugin : {"g24-pic", "biz-pic"}) {
        plugin_runner p(plugin);
        for (const ref_case& c : cases) {
            SCOPED_TRACE(std::string(plugin) + ": " + c.name);
            const bytes file = std::string(plugin) == "g24-pic" ? g24_file(0, 0, 2, 1, c.code) : biz_file(2, 1, c.code);
            if (c.accepted) {
                EXPECT_EQ(p.is_supported(file), ERR_OK);
                EXPECT_EQ(block_of(p, file), c.row);
            } else {
                expect_refused(p, file);
            }
        }
    }
}

// The code must end with the last byte of the last row: not one byte sooner or later, not with a flag byte
// that announces nothing, not with a token that reaches past.
TEST(g24, code_must_end_with_the_picture) {
    plugin_runner p("g24-pic");
    const bytes bgr = pattern_bgr(5, 3);
    const bytes rows = file_rows(bgr, 15, 16, 3, true);
    const bytes code = g24_lzss(rows);
    bytes longer = code, flag = code, shorter = code;
    longer.push_back(0x41);
    flag.push_back(0xFF);
    shorter.pop_back();
    expect_refused(p, g24_file(0, 0, 5, 3, longer));
    expect_refused(p, g24_file(0, 0, 5, 3, flag));
    expect_refused(p, g24_file(0, 0, 5, 3, shorter));
    // One literal and a reference of 18: 19 bytes for a row of 16.
    expect_refused(p, g24_file(0, 0, 5, 1, {0x01, 'A', 0xEE, 0xFF}));
    expect_refused(p, g24_file(0, 0, 5, 1, {}));
}

TEST(g24, header_rules) {
    plugin_runner p("g24-pic");
    const bytes bgr = pattern_bgr(2, 2);
    const bytes code = g24_lzss(file_rows(bgr, 6, 8, 2, true));
    expect_decodes(p, g24_file(0x7FFE, 0x7FFE, 2, 2, code), picture24(2, 2, bgr, 0, 0x7FFE, 0x7FFE));
    expect_refused(p, g24_file(0x7FFF, 0, 2, 2, code));
    expect_refused(p, g24_file(0, 0x7FFF, 2, 2, code));
    expect_refused(p, g24_file(0, 0, 0, 2, code));
    expect_refused(p, g24_file(0, 0, 2, 0, code));
    expect_refused(p, g24_file(0, 0, 0x8000, 2, code));
}

TEST(biz, header_rules) {
    plugin_runner p("biz-pic");
    const bytes bgr = pattern_bgr(2, 2);
    const bytes file = biz_picture(2, 2, bgr);
    bytes magic = file, width = file, height = file;
    magic[3] = '1';
    width[4] = 0, width[5] = 0;
    height[6] = 0, height[7] = 0x80;
    expect_refused(p, magic);
    expect_refused(p, width);
    expect_refused(p, height);
    expect_refused(p, bytes(file.begin(), file.begin() + 8));
}

// The palette comes from the trailer, red, green, blue in that order; rows run from the top.
TEST(gp0, pictures_decode_exactly_with_the_trailers_palette) {
    plugin_runner p("gp0-pic");
    bytes palette;
    std::vector<RGBQUAD> quads;
    for (uint32_t i = 0; i < 256; i++) {
        const uint8_t r = (uint8_t)(i * 3), g = (uint8_t)(255 - i), b = (uint8_t)(i * 7 + 5);
        palette.insert(palette.end(), {r, g, b, (uint8_t)(i | 1)});
        quads.push_back(RGBQUAD{b, g, r, 0});
    }
    for (uint16_t width : widths) {
        for (uint16_t height : {1, 2, 9}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            const bytes indices = pattern_indices(width, height, 256, width * height);
            expect_decodes(p, gp0_picture(width, height, indices, palette), picture8(width, height, indices, quads));
        }
    }
}

TEST(gp0, trailer_rules) {
    plugin_runner p("gp0-pic");
    const bytes palette = gp8_palette(0);
    const bytes indices = pattern_indices(6, 3, 256);
    struct trailer_case {
        const char* name;
        bytes file;
    };
    // 1056 bytes as literals end with a whole group; then a flag byte and half a reference.
    lzss_writer_params literals;
    literals.literals_only = true;
    bytes cut_reference = lzss_pack(gp0_unpacked(indices, 6, 3, palette, 6, 3), literals);
    cut_reference.insert(cut_reference.end(), {0x00, 0xEE});
    const trailer_case cases[] = {
        {"width 0", g24_lzss(gp0_unpacked(indices, 6, 3, palette, 0, 3))},
        {"height 0", g24_lzss(gp0_unpacked(indices, 6, 3, palette, 6, 0))},
        {"height one more", g24_lzss(gp0_unpacked(indices, 6, 3, palette, 6, 4))},
        {"width of another stride", g24_lzss(gp0_unpacked(indices, 6, 3, palette, 9, 3))},
        // 4 rows of 0x40000004 bytes wrap to 16 in 32 bits: the 16 bytes of this picture.
        {"width whose product wraps", g24_lzss(gp0_unpacked(bytes(16, 1), 4, 4, palette, 0x40000001, 4))},
        {"trailer only", g24_lzss(gp0_unpacked({}, 0, 0, palette, 0, 0))},
        {"a reference cut short", cut_reference},
        {"a flag byte alone", {0xFF}},
    };
    for (const trailer_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(p, c.file);
    }
    cut_reference.resize(cut_reference.size() - 2);
    EXPECT_EQ(p.is_supported(cut_reference), ERR_OK);
}

// Rows of zeros coded by a mix of literal groups (9 code bytes, 8 bytes made) and groups of references of 3
// (17 code bytes, 24 made), then the trailer as literals: a GP0 of exactly `size` bytes, 4 pixels wide.
bytes gp0_of_size(uint32_t size) {
    bytes trailer = gp8_palette(0);
    const uint32_t trailer_code = 1032 / 8 * 9;
    const uint32_t code = size - trailer_code;
    uint32_t refs = 0;
    while ((code - 17 * refs) % 9 != 0) refs++;
    const uint32_t literal_groups = (code - 17 * refs) / 9;
    const uint32_t height = (8 * literal_groups + 24 * refs) / 4;
    put_u32le(trailer, 4);
    put_u32le(trailer, height);
    bytes out;
    out.reserve(size);
    for (uint32_t i = 0; i < refs; i++) {
        out.push_back(0x00);
        for (int k = 0; k < 8; k++) out.insert(out.end(), {0xEE, 0xF0});
    }
    for (uint32_t i = 0; i < literal_groups; i++) {
        out.push_back(0xFF);
        out.insert(out.end(), 8, 0);
    }
    for (size_t i = 0; i < trailer.size(); i += 8) {
        out.push_back(0xFF);
        out.insert(out.end(), trailer.begin() + i, trailer.begin() + i + 8);
    }
    return out;
}

TEST(gp0, files_of_3_mib_and_more_are_refused) {
    plugin_runner p("gp0-pic");
    const bytes under = gp0_of_size(0x2FFFFF), limit = gp0_of_size(0x300000);
    ASSERT_EQ(under.size(), 0x2FFFFFu);
    ASSERT_EQ(limit.size(), 0x300000u);
    EXPECT_EQ(p.is_supported(under), ERR_OK);
    EXPECT_EQ(p.is_supported(limit), ERR_NOT_SUPPORTED);
}

TEST(gp8, pictures_decode_exactly) {
    plugin_runner p("gp8-pic");
    for (uint16_t width : widths) {
        SCOPED_TRACE("width " + std::to_string(width));
        const uint16_t height = (uint16_t)(width % 3 + 2), x = 0x7FFF - width, y = 0x7FFF - height;
        const bytes indices = pattern_indices(width, height, 256, width);
        expect_decodes(p, gp8_picture(x, y, width, height, indices, gp8_palette(0x5A)),
                       picture8(width, height, indices, gp8_quads(), x, y));
    }
}

// After the rows: no code byte, or, when every palette entry's fourth byte is 0, fewer than 512. The last token
// may reach past the rows; what it makes past them goes nowhere.
TEST(gp8, how_the_code_may_end) {
    plugin_runner p("gp8-pic");
    const bytes indices = pattern_indices(6, 4, 256);
    const bytes code = g24_lzss(file_rows(indices, 6, 8, 4, true));
    struct end_case {
        const char* name;
        size_t extra;
        uint8_t fourth;
        bool accepted;
    };
    const end_case cases[] = {
        {"exact", 0, 0, true},         {"exact, fourth bytes set", 0, 9, true},
        {"10 more", 10, 0, true},      {"10 more, fourth bytes set", 10, 9, false},
        {"511 more", 511, 0, true},    {"512 more", 512, 0, false},
        {"1 more, fourth bytes set", 1, 1, false},
    };
    for (const end_case& c : cases) {
        SCOPED_TRACE(c.name);
        bytes longer = code;
        longer.insert(longer.end(), c.extra, 0x33);
        const bytes file = gp8_file(3, 4, 6, 4, gp8_palette(c.fourth), longer);
        if (c.accepted)
            expect_decodes(p, file, picture8(6, 4, indices, gp8_quads(), 3, 4));
        else
            expect_refused(p, file);
    }
    // One pixel: a literal and a reference of 18 make 19 bytes for a row of 4.
    const bytes overshoot = {0x01, 7, 0xEE, 0xFF};
    for (uint8_t fourth : {0, 1}) {
        SCOPED_TRACE("overshoot, fourth byte " + std::to_string(fourth));
        EXPECT_EQ(block_of(p, gp8_file(0, 0, 1, 1, gp8_palette(fourth), overshoot)), bytes(4, 7));
        bytes then = overshoot;
        then.push_back(0);
        EXPECT_EQ(p.is_supported(gp8_file(0, 0, 1, 1, gp8_palette(fourth), then)),
                  fourth == 0 ? ERR_OK : ERR_NOT_SUPPORTED);
    }
    // Rows not all made.
    bytes shorter = code;
    shorter.pop_back();
    expect_refused(p, gp8_file(3, 4, 6, 4, gp8_palette(0), shorter));
}

TEST(gp8, header_rules) {
    plugin_runner p("gp8-pic");
    const bytes indices = pattern_indices(2, 2, 256);
    const bytes code = g24_lzss(file_rows(indices, 2, 4, 2, true));
    const bytes palette = gp8_palette(0);
    expect_decodes(p, gp8_file(0x7FFD, 0x7FFD, 2, 2, palette, code), picture8(2, 2, indices, gp8_quads(), 0x7FFD, 0x7FFD));
    expect_refused(p, gp8_file(0, 0x7FFF, 2, 2, palette, code));
    expect_refused(p, gp8_file(0x7FFF, 0, 2, 2, palette, code));
    expect_refused(p, gp8_file(0x7FFE, 0, 2, 2, palette, code));
    expect_refused(p, gp8_file(0, 0x7FFE, 2, 2, palette, code));
    expect_refused(p, gp8_file(0, 0, 0, 2, palette, code));
    expect_refused(p, gp8_file(0, 0, 2, 0x8000, palette, code));
    expect_refused(p, gp8_file(0, 0, 2, 2, palette, {}));
}

// The plain form stores rows bottom first, the "EMVs" form top first: the same rows give the same picture.
TEST(g16, both_header_forms_give_one_picture) {
    plugin_runner p("g16-pic");
    for (uint16_t width : widths) {
        SCOPED_TRACE("width " + std::to_string(width));
        const uint16_t height = (uint16_t)(width % 4 + 2), x = width, y = 0x7FFE;
        const words pixels = scene_words555(width, height, width);
        const expected_picture want = picture24(width, height, bgr_of_555(pixels), 15, x, y);
        expect_decodes(p, g16_picture(x, y, width, height, pixels, false), want);
        expect_decodes(p, g16_picture(x, y, width, height, pixels, true), want);
    }
}

TEST(g16, header_and_code_rules) {
    plugin_runner p("g16-pic");
    const words pixels = scene_words555(3, 2);
    const bytes code = g24_lzss(file_rows(word_bytes(pixels), 6, 6, 2, true));
    bytes longer = code, shorter = code;
    longer.push_back(0);
    shorter.pop_back();
    expect_refused(p, g16_plain(0, 0, 3, 2, longer));
    expect_refused(p, g16_plain(0, 0, 3, 2, shorter));
    expect_refused(p, g16_emvs(0, 0, 3, 2, {}));  // 12 bytes: the header alone
    expect_refused(p, g16_plain(0x7FFF, 0, 3, 2, code));
    expect_refused(p, g16_emvs(0, 0x7FFF, 3, 2, code));
    expect_refused(p, g16_plain(0, 0, 0x8000, 2, code));
    expect_refused(p, g16_emvs(0, 0, 3, 0, code));
    // Rows of 2 x width bytes: padded rows are one byte pair too many per row.
    expect_refused(p, g16_plain(0, 0, 3, 2, g24_lzss(file_rows(word_bytes(pixels), 6, 8, 2, true))));
}

TEST(lzss_pictures, decodes_can_be_cancelled) {
    const words pixels = scene_words555(4, 64);
    const bytes bgr = pattern_bgr(4, 64), indices = pattern_indices(4, 64, 256);
    struct cancel_case {
        const char* plugin;
        bytes file;
    };
    const cancel_case cases[] = {
        {"g24-pic", g24_picture(0, 0, 4, 64, bgr)},
        {"biz-pic", biz_picture(4, 64, bgr)},
        {"gp0-pic", gp0_picture(4, 64, indices, gp8_palette(0))},
        {"gp8-pic", gp8_picture(0, 0, 4, 64, indices, gp8_palette(0))},
        {"g16-pic", g16_picture(0, 0, 4, 64, pixels, true)},
        {"piasdats-pic", piasdats_picture(4, 64, pixels)},
    };
    for (const cancel_case& c : cases) {
        SCOPED_TRACE(c.plugin);
        plugin_runner p(c.plugin);
        progress_recorder host(1);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(c.file, &pic, test_host().cb()), ERR_CANCELLED);
        EXPECT_EQ(pic.info(), nullptr);
    }
}

}  // namespace
