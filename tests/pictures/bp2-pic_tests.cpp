// bp2-pic through the host: the three kinds with and without rest rows, the strip codes' edge cases, the header
// and layout refusals, and cut or damaged files.
#include "packed_pictures.h"
#include "strip_writer.h"

namespace {

bp2_picture pattern_bp2(uint32_t kind, int32_t width, int32_t height) {
    bp2_picture p;
    p.kind = kind;
    p.width = width;
    p.height = height;
    if (kind == 2) {
        p.pixels = pattern_bgr((uint32_t)width, (uint32_t)height);
    } else {
        p.pixels = pattern_indices((uint32_t)width, (uint32_t)height, kind == 1 ? 256 : 200);
        if (kind == 1) p.palette = pattern_palette(256);
    }
    return p;
}

expected_picture bp2_expected(const bp2_picture& p) {
    expected_picture e;
    e.width = p.width;
    e.height = p.height;
    e.bit_count = p.kind == 1 ? 8 : 24;
    if (p.kind == 1) e.palette = rgbquads(p.palette);
    bytes pixels = p.pixels;
    if (p.kind == 3) {
        pixels.clear();
        for (uint8_t g : p.pixels) pixels.insert(pixels.end(), {g, g, g});
    }
    e.pixels = flip_rows(pixels, (size_t)p.width * (p.kind == 1 ? 1 : 3));
    return e;
}

// A BP2 file from hand-made strip codes: each strip is given with its size word, the rest block when not empty.
bytes bp2_file(uint32_t kind, int32_t width, int32_t height, const std::vector<bytes>& strips, const bytes& rest = {},
               uint32_t rest_hint = 0) {
    bytes f;
    put_u32le(f, 999);
    put_u32le(f, kind);
    put_u32le(f, 0);
    put_u32le(f, 0);
    put_u32le(f, (uint32_t)height >> 3);
    put_u32le(f, rest_hint);
    put_str(f, "BM");
    f.resize(f.size() + 12, 0);
    bytes ih = info_header(width, height, kind == 1 ? 8 : 24);
    f.insert(f.end(), ih.begin(), ih.end());
    if (kind == 1) f.resize(f.size() + 1024, 0);
    for (const bytes& s : strips) {
        put_u32le(f, (uint32_t)s.size());
        f.insert(f.end(), s.begin(), s.end());
    }
    if (!rest.empty()) {
        put_u32le(f, (uint32_t)rest.size());
        f.insert(f.end(), rest.begin(), rest.end());
    }
    return f;
}

TEST(bp2_pic, every_kind_with_and_without_rest_rows) {
    plugin_runner p("bp2-pic");
    for (uint32_t kind : {1u, 2u, 3u}) {
        for (int32_t height : {16, 13, 5}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " height " << height);
            bp2_picture pic = pattern_bp2(kind, 27, height);
            bytes file = make_bp2(pic);
            EXPECT_EQ(p.is_supported(file), ERR_OK);
            vmx::picture got;
            ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
            expect_picture(got, bp2_expected(pic));
        }
    }
}

TEST(bp2_pic, palette_bytes_are_handed_on_as_stored) {
    plugin_runner p("bp2-pic");
    bytes file = bp2_file(1, 4, 8, {{0x20, 0x80, 7}});
    for (int i = 0; i < 1024; i++) file[78 + i] = (uint8_t)(i * 7);
    vmx::picture got;
    ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
    const BYTE* palette = (const BYTE*)got.info()->palette;
    for (int i = 0; i < 1024; i++) ASSERT_EQ(palette[i], (uint8_t)(i * 7)) << i;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(got.bits()[y * 4 + x], 7);
}

// The pixels a 24-bit strip of `width` columns decodes to, lowest row first, from hand-made codes.
bytes decode_strip24(plugin_runner& p, uint32_t width, const bytes& codes) {
    vmx::picture got;
    EXPECT_EQ(p.get_picture(bp2_file(2, (int32_t)width, 8, {codes}), &got), ERR_OK);
    if (!got.bits()) return {};
    uint32_t stride = (3 * width + 3) & ~3u;
    bytes out;
    for (uint32_t y = 0; y < 8; y++)
        out.insert(out.end(), got.bits() + y * stride, got.bits() + y * stride + 3 * width);
    return out;
}

// The pixel at column x, row y (from the strip's lowest row) of decoded 24-bit strip pixels.
bytes px(const bytes& strip, uint32_t width, uint32_t x, uint32_t y) {
    return bytes(strip.begin() + 3 * (y * width + x), strip.begin() + 3 * (y * width + x) + 3);
}

TEST(bp2_pic, strip_codes) {
    plugin_runner p("bp2-pic");
    const bytes black = {0, 0, 0}, c1 = {1, 2, 3}, c2 = {4, 5, 6}, c3 = {7, 8, 9};

    // One run of 128 fills 16 columns of 8.
    bytes all = decode_strip24(p, 16, {0x80, 0x80, 1, 2, 3});
    for (uint32_t y = 0; y < 8; y++)
        for (uint32_t x = 0; x < 16; x++) ASSERT_EQ(px(all, 16, x, y), c1) << x << "," << y;

    // A literal of 5 in column 0, then a run of 6 that goes on into column 1 at its lowest row, then a literal.
    bytes codes = {5, 0};
    for (int i = 0; i < 5; i++) codes.insert(codes.end(), c2.begin(), c2.end());
    codes.insert(codes.end(), {0x06, 0x80, 1, 2, 3});
    codes.insert(codes.end(), {0x05, 0x00});
    for (int i = 0; i < 5; i++) codes.insert(codes.end(), c3.begin(), c3.end());
    bytes crossing = decode_strip24(p, 2, codes);
    for (uint32_t y = 0; y < 5; y++) EXPECT_EQ(px(crossing, 2, 0, y), c2) << y;
    for (uint32_t y = 5; y < 8; y++) EXPECT_EQ(px(crossing, 2, 0, y), c1) << y;
    for (uint32_t y = 0; y < 3; y++) EXPECT_EQ(px(crossing, 2, 1, y), c1) << y;
    for (uint32_t y = 3; y < 8; y++) EXPECT_EQ(px(crossing, 2, 1, y), c3) << y;

    // Counts of 0 place nothing, a run of 0 after its value as well; then a run of 8 fills column 0.
    bytes zeros = decode_strip24(p, 1, {0x00, 0x00, 0x00, 0x80, 9, 9, 9, 0x08, 0x80, 4, 5, 6});
    for (uint32_t y = 0; y < 8; y++) EXPECT_EQ(px(zeros, 1, 0, y), c2) << y;

    // A code not used up at the end of a strip is dropped: the next strip starts with a control word.
    vmx::picture two;
    ASSERT_EQ(p.get_picture(bp2_file(2, 1, 16, {{0x20, 0x80, 1, 2, 3}, {0x08, 0x80, 4, 5, 6}}), &two), ERR_OK);
    for (uint32_t y = 0; y < 16; y++) EXPECT_EQ(bytes(two.bits() + 4 * y, two.bits() + 4 * y + 3), y < 8 ? c1 : c2);

    // Codes that end before the strip: the rest of it stays black.
    bytes cut = decode_strip24(p, 2, {0x03, 0x80, 1, 2, 3, 0x02, 0x00, 4, 5, 6});
    for (uint32_t y = 0; y < 8; y++) EXPECT_EQ(px(cut, 2, 0, y), y < 3 ? c1 : y == 3 ? c2 : black) << y;
    for (uint32_t y = 0; y < 8; y++) EXPECT_EQ(px(cut, 2, 1, y), black) << y;
}

TEST(bp2_pic, grey_and_palette_strips_place_one_byte_a_pixel) {
    plugin_runner p("bp2-pic");
    vmx::picture grey;
    ASSERT_EQ(p.get_picture(bp2_file(3, 1, 8, {{0x02, 0x00, 0x10, 0x20, 0x06, 0x80, 0x30}}), &grey), ERR_OK);
    EXPECT_EQ(grey.info()->header.biBitCount, 24);
    const uint8_t want[8] = {0x10, 0x20, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30};
    for (int y = 0; y < 8; y++) EXPECT_EQ(bytes(grey.bits() + 4 * y, grey.bits() + 4 * y + 3), bytes(3, want[y])) << y;
}

TEST(bp2_pic, rest_rows_and_progress) {
    plugin_runner p("bp2-pic");
    // One strip of grey 0x11, then four raw rows of two 24-bit pixels.
    bytes rest;
    for (int i = 0; i < 24; i++) rest.push_back((uint8_t)(0x40 + i));
    bytes file = bp2_file(3, 2, 12, {{0x10, 0x80, 0x11}}, rest, 24);
    progress_recorder progress;
    vmx::picture got;
    ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
    ASSERT_FALSE(progress.reports.empty());
    for (auto& r : progress.reports) EXPECT_EQ(r.second, 2);
    EXPECT_EQ(progress.reports.back(), std::make_pair(2, 2));
    for (int y = 0; y < 8; y++) EXPECT_EQ(bytes(got.bits() + 8 * y, got.bits() + 8 * y + 6), bytes(6, 0x11));
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(bytes(got.bits() + 8 * (8 + k), got.bits() + 8 * (8 + k) + 6),
                  bytes(rest.begin() + 6 * k, rest.begin() + 6 * k + 6));
    // A larger rest block is allowed, and so are bytes after it; a smaller hint too.
    bytes longer = bp2_file(3, 2, 12, {{0x10, 0x80, 0x11}}, rest, 10);
    longer.insert(longer.end(), {1, 2, 3});
    EXPECT_EQ(p.is_supported(longer), ERR_OK);
}

TEST(bp2_pic, refusals) {
    plugin_runner p("bp2-pic");
    const bytes valid = bp2_file(2, 2, 8, {{0x10, 0x80, 1, 2, 3}});
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    const size_t ih = 38;  // the information header
    expect_refused(p, valid, {
        {"magic 998", [](bytes& f) { set_u32(f, 0, 998); }},
        {"kind 0", [](bytes& f) { set_u32(f, 4, 0); }},
        {"kind 4", [](bytes& f) { set_u32(f, 4, 4); }},
        {"no BM", [](bytes& f) { f[25] = 'N'; }},
        {"biSize 12", [&](bytes& f) { set_u32(f, ih, 12); }},
        {"width 0", [&](bytes& f) { set_u32(f, ih + 4, 0); }},
        {"width with bit 31", [&](bytes& f) { set_u32(f, ih + 4, 0x80000002u); }},
        {"width whose row does not fit", [&](bytes& f) { set_u32(f, ih + 4, 0x30000000u); }},
        {"width whose block passes 32 bits", [&](bytes& f) {
             set_u32(f, ih + 4, 0x01000000u);
             set_u32(f, ih + 8, 0x100);
             set_u32(f, 16, 0x20);
         }},
        {"height 0", [&](bytes& f) { set_u32(f, ih + 8, 0); }},
        {"height -8", [&](bytes& f) { set_u32(f, ih + 8, (uint32_t)-8); }},
        {"two planes", [&](bytes& f) { set_u16(f, ih + 12, 2); }},
        {"8 bits for kind 2", [&](bytes& f) { set_u16(f, ih + 14, 8); }},
        {"compressed", [&](bytes& f) { set_u32(f, ih + 16, 1); }},
        {"pels per metre differ", [&](bytes& f) { set_u32(f, ih + 28, 1); }},
        {"colours used for kind 2", [&](bytes& f) { set_u32(f, ih + 32, 1); }},
        {"strip count 2", [](bytes& f) { set_u32(f, 16, 2); }},
        {"strip size 0", [](bytes& f) {
             set_u32(f, 78, 0);
         }},
        {"strip size past the end", [](bytes& f) { set_u32(f, 78, 6); }},
        {"a byte after the strips without a rest hint", [](bytes& f) { f.push_back(0); }},
        {"a rest hint without a rest block", [](bytes& f) { set_u32(f, 20, 1); }},
        {"cut to 82 bytes", [](bytes& f) { f.resize(82); }},
    });

    // Kind 3 must be 24 bits; 8 is refused.
    bytes grey8 = bp2_file(3, 2, 8, {{0x10, 0x80, 1}});
    set_u16(grey8, ih + 14, 8);
    EXPECT_EQ(p.is_supported(grey8), ERR_NOT_SUPPORTED);

    // Height 12 without a rest block: 8 rows of strips are not 12.
    EXPECT_EQ(p.is_supported(bp2_file(2, 2, 12, {{0x10, 0x80, 1, 2, 3}})), ERR_NOT_SUPPORTED);
    // A rest block shorter than a row gives no rows; one row fewer than the height needs is refused too.
    EXPECT_EQ(p.is_supported(bp2_file(2, 2, 9, {{0x10, 0x80, 1, 2, 3}}, bytes(5, 0), 1)), ERR_NOT_SUPPORTED);
    EXPECT_EQ(p.is_supported(bp2_file(2, 2, 10, {{0x10, 0x80, 1, 2, 3}}, bytes(6, 0), 1)), ERR_NOT_SUPPORTED);
    EXPECT_EQ(p.is_supported(bp2_file(2, 2, 10, {{0x10, 0x80, 1, 2, 3}}, bytes(12, 0), 1)), ERR_OK);
    // The rest hint asks for hint + 4 bytes after the strips.
    EXPECT_EQ(p.is_supported(bp2_file(2, 2, 9, {{0x10, 0x80, 1, 2, 3}}, bytes(6, 0), 7)), ERR_NOT_SUPPORTED);
    EXPECT_EQ(p.is_supported(bp2_file(2, 2, 9, {{0x10, 0x80, 1, 2, 3}}, bytes(6, 0), 6)), ERR_OK);
    // A rest hint near 2^32 does not wrap.
    EXPECT_EQ(p.is_supported(bp2_file(2, 2, 9, {{0x10, 0x80, 1, 2, 3}}, bytes(6, 0), 0xFFFFFFFEu)),
              ERR_NOT_SUPPORTED);

    // Kind 1 needs more than the palette after the headers.
    bytes palette_only = bp2_file(1, 2, 8, {{0x10, 0x80, 1}});
    palette_only.resize(78 + 1024);
    set_u32(palette_only, 16, 0);
    set_u32(palette_only, ih + 8, 0);
    EXPECT_EQ(p.is_supported(palette_only), ERR_NOT_SUPPORTED);
}

TEST(bp2_pic, cut_strips_show_what_they_hold) {
    plugin_runner p("bp2-pic");
    // Two strips of pattern, then a top strip whose columns are each one colour: a run of 8, five bytes a column.
    bp2_picture pic = pattern_bp2(2, 30, 24);
    for (uint32_t y = 16; y < 24; y++)
        for (uint32_t x = 0; x < 30; x++)
            for (uint32_t k = 0; k < 3; k++) pic.pixels[3 * (y * 30 + x) + k] = (uint8_t)(x * 8 + k + 1);
    bytes file = make_bp2(pic);
    // The last strip's codes cut by ten columns, and its size word with them: the check holds, the codes end early.
    const size_t last_size_at = file.size() - 4 - 30 * 5;
    ASSERT_EQ(file[last_size_at], 150);
    file.resize(file.size() - 50);
    set_u32(file, last_size_at, 100);
    EXPECT_EQ(p.is_supported(file), ERR_OK);
    vmx::picture got;
    ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
    for (uint32_t y = 16; y < 24; y++)
        for (uint32_t x = 20; x < 30; x++)
            for (uint32_t k = 0; k < 3; k++) pic.pixels[3 * (y * 30 + x) + k] = 0;
    expect_picture(got, bp2_expected(pic));

    sweep_damaged_inputs(p, make_bp2(pattern_bp2(1, 9, 11)), any_size());
    sweep_damaged_inputs(p, make_bp2(pattern_bp2(2, 9, 17)), any_size());
    sweep_damaged_inputs(p, make_bp2(pattern_bp2(3, 9, 8)), any_size());
}

TEST(bp2_pic, cancel_frees_everything) {
    plugin_runner p("bp2-pic");
    progress_recorder stop(1);
    vmx::picture got;
    EXPECT_EQ(p.get_picture(make_bp2(pattern_bp2(2, 8, 64)), &got), ERR_CANCELLED);
    EXPECT_EQ(got.info(), nullptr);
}

}  // namespace
