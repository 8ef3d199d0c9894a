// edp-pic through the host: literals and copies from the fixed neighbours (across row ends, from above the first
// row, ahead on the narrowest pictures), the key colour search of masked pictures (widening 8 bits to 24), the
// header rules, damaged files and cancel.
#include "edp_writer.h"
#include "packed_pictures.h"

namespace {

std::vector<uint32_t> greys(size_t n) {
    std::vector<uint32_t> p;
    for (uint32_t i = 0; i < n; i++) p.push_back(i * 0x010101u);
    return p;
}

// Bottom-first rows of w bytes a pixel-unit to top-first.
bytes flip(const bytes& bottom_first, size_t row_bytes) {
    bytes t;
    for (size_t r = bottom_first.size() / row_bytes; r-- > 0;)
        t.insert(t.end(), bottom_first.begin() + r * row_bytes, bottom_first.begin() + (r + 1) * row_bytes);
    return t;
}

expected_picture picture_of(const edp_fields& f, uint16_t bits, const bytes& bottom_first) {
    expected_picture e;
    e.left = f.x, e.top = f.y;
    e.width = (int32_t)f.width, e.height = (int32_t)f.height;
    e.bit_count = bits;
    if (bits == 8) e.palette = rgbquads(f.palette);
    e.pixels = flip(bottom_first, f.width * (bits / 8));
    return e;
}

TEST(edp_pic, literals_and_copies_in_both_depths) {
    plugin_runner p("edp-pic");
    edp_fields f;
    f.width = 4, f.height = 3, f.x = 10, f.y = 0x7FFF - 3;
    f.palette = greys(256);
    edp_codes c;
    c.copy(7, 3);  // above the first row: zeros
    c.literal({9}).literal({1}).literal({2}).literal({3});
    c.copy(7, 4);  // the row above, running past the row end: 9 | 1 2 3
    c.copy(6, 3);  // one left of the pixel above, past the picture's end
    const bytes want = {0, 0, 0, 9, 1, 2, 3, 9, 1, 2, 3, 3, 9, 1};  // 14 units: 12 shown
    vmx::picture got;
    ASSERT_EQ(p.get_picture(make_edp(f, c), &got), ERR_OK);
    expect_picture(got, picture_of(f, 8, bytes(want.begin(), want.begin() + 12)));

    edp_fields t = f;
    t.bits = 24, t.palette.clear();
    edp_codes d;
    d.literal({1, 2, 3}).literal({4, 5, 6});
    d.copy(9, 18);  // four back: the two literals and zeros before them, over four rows
    bytes px = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; i++) px.insert(px.end(), {0, 0, 0, 0, 0, 0});  // 2 + 18 = 20 units, 12 shown
    for (size_t u = 2; u < 12; u++)
        if (u >= 4) memcpy(&px[u * 3], &px[(u - 4) * 3], 3);
    t.height = 3;
    ASSERT_EQ(p.get_picture(make_edp(t, d), &got), ERR_OK);
    expect_picture(got, picture_of(t, 24, bytes(px.begin(), px.begin() + 36)));
}

TEST(edp_pic, key_colours_of_masked_pictures) {
    plugin_runner p("edp-pic");
    struct key_case {
        const char* name;
        edp_fields f;
        edp_codes c;
        uint16_t bits;                       // of the output
        std::vector<uint8_t> key;            // blue, green, red or the index
        bytes bottom_first;                  // before the mask
    };
    std::vector<key_case> cases;
    {
        key_case k{"8 bits: the first index no literal uses", {}, {}, 8, {3}, {}};
        k.f.width = 3, k.f.height = 2, k.f.palette = greys(256);
        k.c.literal({0}).literal({1}).literal({2}).literal({2}).literal({4}).literal({0});
        k.f.mask = {0, 1, 0, 0, 0, 1};
        k.bottom_first = {0, 1, 2, 2, 4, 0};
        cases.push_back(k);
    }
    {
        key_case k{"8 bits: a copy from above the first row uses index 0", {}, {}, 8, {1}, {}};
        k.f.width = 3, k.f.height = 1, k.f.palette = greys(256);
        k.c.copy(7, 3);
        k.f.mask = {1, 0, 0};
        k.bottom_first = {0, 0, 0};
        cases.push_back(k);
    }
    {
        key_case k{"8 bits using every index: widened to 24", {}, {}, 24, {4, 0, 0}, {}};
        k.f.width = 16, k.f.height = 16, k.f.palette = greys(256);
        for (int i = 0; i < 256; i++) k.c.literal({(uint8_t)i}), k.bottom_first.insert(k.bottom_first.end(), 3, (uint8_t)i);
        k.f.mask.assign(256, 0);
        k.f.mask[17] = k.f.mask[255] = 1;
        cases.push_back(k);
    }
    {
        key_case k{"24 bits without grey 0", {}, {}, 24, {0, 0, 0}, {}};
        k.f.bits = 24, k.f.width = 2, k.f.height = 1;
        k.c.literal({1, 1, 1}).literal({0, 0, 9});
        k.f.mask = {0, 1};
        k.bottom_first = {1, 1, 1, 0, 0, 9};
        cases.push_back(k);
    }
    {
        key_case k{"24 bits with grey 0 from above the first row", {}, {}, 24, {1, 1, 1}, {}};
        k.f.bits = 24, k.f.width = 1, k.f.height = 4;
        k.c.copy(12, 3).literal({2, 2, 2});  // one pixel wide: (+2, -1) is one ahead, still zero
        k.f.mask = {0, 0, 0, 1};
        k.bottom_first = bytes(9, 0);
        k.bottom_first.insert(k.bottom_first.end(), {2, 2, 2});
        cases.push_back(k);
    }
    {
        key_case k{"24 bits using every grey: the first free bucket", {}, {}, 24, {4, 0, 0}, {}};
        k.f.bits = 24, k.f.width = 16, k.f.height = 16;
        for (int i = 0; i < 256; i++) k.c.literal(bytes(3, (uint8_t)i)), k.bottom_first.insert(k.bottom_first.end(), 3, (uint8_t)i);
        k.f.mask.assign(256, 0);
        k.f.mask[0] = 1;
        cases.push_back(k);
    }
    for (key_case& k : cases) {
        SCOPED_TRACE(k.name);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(make_edp(k.f, k.c), &got), ERR_OK);
        const size_t unit = k.bits / 8;
        for (size_t i = 0; i < k.f.mask.size(); i++)
            if (k.f.mask[i]) memcpy(&k.bottom_first[i * unit], k.key.data(), unit);
        expected_picture e = picture_of(k.f, k.bits, k.bottom_first);
        if (k.bits == 24) e.palette.clear();
        for (size_t i = 0; i < k.key.size(); i++) e.transparent[i] = k.key[i];
        e.transparent[3] = 0;
        expect_picture(got, e);
    }
}

// Data that ends early: past the flag bytes every token is a literal, which reads the file's next byte (here the
// mask's, each 0x01), and 0 past the file's end. The rest of the picture is zeros: index 0 is then in use, and the
// key passes it. Every row is still reported.
TEST(edp_pic, data_that_ends_early_leaves_zeros_and_reports_every_row) {
    plugin_runner p("edp-pic");
    edp_fields f;
    f.width = 8, f.height = 64, f.palette = greys(256);
    f.mask.assign(8 * 64, 0);
    for (size_t i = 7; i < f.mask.size(); i += 8) f.mask[i] = 1;
    edp_codes c;
    for (int i = 0; i < 4; i++) c.literal({5});
    bytes bottom_first(8 * 64, 0);
    for (size_t i = 0; i < 4; i++) bottom_first[i] = 5;
    for (size_t i = 4; i < 4 + 64; i++) bottom_first[i] = 1;  // the mask's bytes
    for (size_t i = 7; i < bottom_first.size(); i += 8) bottom_first[i] = 2;
    progress_recorder reports;
    vmx::picture got;
    ASSERT_EQ(p.get_picture(make_edp(f, c), &got), ERR_OK);
    expected_picture e = picture_of(f, 8, bottom_first);
    e.transparent[0] = 2;
    e.transparent[3] = 0;
    expect_picture(got, e);
    // Rows 0 to 63 of the pixels, then 64 to 127 of the mask, in steps of 16.
    EXPECT_EQ(reports.done(), (std::vector<int>{0, 16, 32, 48, 64, 80, 96, 112, 128}));
}

TEST(edp_pic, header_rules) {
    plugin_runner p("edp-pic");
    edp_fields f;
    f.width = 2, f.height = 2, f.palette = greys(4), f.mask = {1, 0, 0, 1};
    edp_codes c;
    c.literal({1}).copy(9, 3);
    const bytes valid = make_edp(f, c);
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    const uint32_t size = (uint32_t)valid.size();
    expect_refused(p, valid, {
        {"32 bytes", [](bytes& b) { b.resize(32); }},
        {"magic", [](bytes& b) { b[3] = ' '; }},
        {"header length 65", [](bytes& b) { set_u32(b, 8, 65); }},
        {"width 0x8000", [](bytes& b) { set_u32(b, 12, 0x8000); }},
        {"x + width past 0x7FFF", [](bytes& b) { set_u16(b, 20, 0x7FFE); }},
        {"16 bits", [](bytes& b) { set_u16(b, 24, 16); }},
        {"kind 3", [](bytes& b) { set_u32(b, 28, 3); }},
        {"data offset 64 for 8 bits", [](bytes& b) { set_u32(b, 40, 64); }},
        {"mask before the data", [](bytes& b) { set_u32(b, 44, 1087); }},
        {"mask at the end", [size](bytes& b) { set_u32(b, 44, size); }},
        {"no flag bytes", [](bytes& b) { set_u32(b, 48, 0); }},
        {"codes to the end", [size](bytes& b) { set_u32(b, 52, size - 1088 - 1); }},
        {"a palette entry's fourth byte", [](bytes& b) { b[64 + 4 * 7 + 3] = 1; }},
    });
    edp_fields t;
    t.bits = 24, t.width = 2, t.height = 1;
    EXPECT_EQ(p.is_supported(make_edp(t, edp_codes().literal({1, 2, 3}).literal({4, 5, 6}))), ERR_OK);
}

TEST(edp_pic, damaged_files_and_cancel) {
    plugin_runner p("edp-pic");
    edp_fields f;
    f.width = 6, f.height = 5, f.palette = greys(8);
    f.mask.assign(30, 0);
    f.mask[3] = f.mask[29] = 1;
    edp_codes c;
    for (int i = 0; i < 6; i++) c.literal({(uint8_t)i});
    c.copy(7, 18).copy(0, 3).copy(13, 3);
    damage_sweep how = refusals_only();
    how.step = 5;
    sweep_damaged_inputs(p, make_edp(f, c), how);
    edp_fields t = f;
    t.bits = 24, t.palette.clear();
    edp_codes d;
    for (int i = 0; i < 6; i++) d.literal({(uint8_t)i, 0, 0});
    d.copy(7, 18).copy(1, 3).copy(14, 3);
    sweep_damaged_inputs(p, make_edp(t, d), refusals_only());
    progress_recorder stop(1);
    vmx::picture got;
    edp_fields tall;
    tall.width = 8, tall.height = 64, tall.palette = greys(2);
    edp_codes e;
    e.literal({1});
    for (int i = 0; i < 40; i++) e.copy(9, 18);
    EXPECT_EQ(p.get_picture(make_edp(tall, e), &got), ERR_CANCELLED);
}

}  // namespace
