// petitdats-pic through the host: which CT, CF, CB and CL2 files its checks take, every code of the two run
// codes, the CT key colour and alpha, the CL2 plane codes, data that end early, and a damage sweep.
#include <cstring>

#include "bitcoded_scenes.h"
#include "expect_picture.h"
#include "petit_writer.h"
#include "plugin_runner.h"

namespace {

const ERRCODE NO = ERR_NOT_SUPPORTED;

// A function-local static, so the plugin is loaded on first use and the same runner serves every
// test in this file.
plugin_runner& petit() {
    static plugin_runner p("petitdats-pic");
    return p;
}

// Counts up from `from`, one byte per step, wrapping past 255 through the uint8_t cast; seq(1, 6)
// gives 1 2 3 4 5 6.
bytes seq(uint8_t from, size_t n) {
    bytes b;
    for (size_t i = 0; i < n; i++) b.push_back((uint8_t)(from + i));
    return b;
}

bytes concat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Appends `b` the given number of times; repeat({1, 2}, 4) gives 1 2 1 2 1 2 1 2, and zero times
// gives an empty vector.
bytes repeat(const bytes& b, size_t times) {
    bytes out;
    for (size_t i = 0; i < times; i++) out.insert(out.end(), b.begin(), b.end());
    return out;
}

// A 24-bit picture from rows as a record stores them (bottom row first, 3 x width bytes each).
expected_picture colour_picture(uint32_t width, uint32_t height, const bytes& stored_rows, int32_t x = 0,
                                int32_t y = 0) {
    expected_picture e;
    e.left = x;
    e.top = y;
    e.width = (int32_t)width;
    e.height = (int32_t)height;
    e.bit_count = 24;
    // The rows are 3 x width bytes long, so a 2-pixel row is 6 bytes. bottom_up turns the stored
    // order (bottom row first) into the order expected_picture compares against.
    e.pixels = bottom_up(stored_rows, 3 * width);
    return e;
}

// Decodes with get_picture, expects ERR_OK and returns `want` unchanged.
expected_picture expect_decoded(const bytes& file, const expected_picture& want) {
    vmx::picture pic;
    EXPECT_EQ(petit().get_picture(file, &pic), ERR_OK);
    // Compares only when a picture came back. A failed decode then shows as one failed EXPECT, not
    // as a comparison against an empty picture.
    if (pic.info()) expect_picture(pic, want);
    return want;
}

// A small CL2 picture, 8 x 1, whose four planes hold one literal byte each.
cl2_file small_cl2() {
    // x2 = 1 and y2 = 1 give one byte column by one row, so 8 x 1 pixels: cl2_expected multiplies
    // x by 8.
    cl2_file f;
    f.x2 = 1;
    f.y2 = 1;
    for (uint8_t b : {0x81, 0x42, 0x24, 0x18}) {
        cl2_planes p;
        // Code 12 with middle argument 0 writes one literal byte, and end() closes the plane; the
        // four planes are then joined in order 0 to 3.
        p.op(12, 0, {b}).end();
        f.planes.insert(f.planes.end(), p.code.begin(), p.code.end());
    }
    return f;
}

// Four zero planes of width x height in fill codes.
bytes zero_planes(uint32_t width, uint32_t height) {
    bytes out;
    for (int p = 0; p < 4; p++) {
        // Each plane is width / 8 bytes per row times height; for 640 x 400 that is 80 x 400 =
        // 32000 zero bytes, handed to the fill coder.
        bytes plane = encode_cl2_plane(bytes((size_t)width / 8 * height, 0));
        out.insert(out.end(), plane.begin(), plane.end());
    }
    return out;
}

// Starts from small_cl2, lets a lambda without captures change some fields, and writes the file;
// each refusal case then differs from a good file only in what the lambda changes.
bytes cl2_with(void (*change)(cl2_file&)) {
    cl2_file f = small_cl2();
    change(f);
    return make_cl2(f);
}

// The length covers the four little-endian magic bytes and the 0x5A filler after them, so
// trailer(m, 6500) is 6500 bytes in all.
bytes trailer(uint32_t magic, size_t length) {
    bytes t;
    put_u32le(t, magic);
    t.resize(length, 0x5A);
    return t;
}

struct check_case {
    const char* name;
    bytes file;
    ERRCODE expected;
};

// Each case must get the same answer from is_supported and from get_picture, so the two entry
// points are held to one set of rules.
TEST(petitdats_checks, records_and_cl2_pictures_are_taken_or_refused_by_their_rules) {
    const bytes six = seq(1, 6);
    // The CT record is 2 x 1: six colour bytes as one literal, then an alpha mask of two zero
    // bytes as one fill.
    const bytes ct = ct_record(0, 0, 2, 1, petit_runs().literal(six).code, petit_runs().fill(0, 2).code);
    const bytes cf = cf_record(0, 0, 2, 1, petit_runs().literal(six).code);
    // The CB code is two literal palette indices, 0 and 1, for the 2 x 1 picture.
    const bytes cb_code = petit_runs().literal({0, 1}).code;
    const std::vector<uint32_t> two = {0x102030, 0x405060};
    // Only position and size vary; one literal byte is enough, since data that end early leave 0.
    auto cf_at = [&](uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
        return cf_record(x, y, w, h, petit_runs().literal({1}).code);
    };
    auto with_byte = [](bytes b) {
        b.push_back(0);
        return b;
    };
    auto without_last = [](bytes b) {
        b.pop_back();
        return b;
    };
    bytes ct_wrapping = ct;  // C = 0xFFFFFFFE: C + 4 wraps in 32 bits
    // Bytes 12 to 15 hold C little-endian; FE FF FF FF makes C = 0xFFFFFFFE, so C + 4 wraps to 2.
    ct_wrapping[12] = 0xFE, ct_wrapping[13] = ct_wrapping[14] = ct_wrapping[15] = 0xFF;
    bytes ct_long_mask = ct, ct_short_mask = ct;
    ct_long_mask[16 + 7] = 3;  // M one more than follows
    // The same M byte set to 1 gives one less than the mask code that follows, the opposite of the
    // case above.
    ct_short_mask[16 + 7] = 1;
    bytes cf_wrong = cf;
    // Only the second signature byte changes, so the record is otherwise well formed.
    cf_wrong[1] = 'X';
    // Kept whole so that a prefix can be cut from it: 9 + 35 bytes is a file that stops 35 bytes
    // after the comment.
    const bytes small = make_cl2(small_cl2());

    // The limits these cases pin down: x + width may reach 0x7FFF, so 0x7FFE + 1 passes and 0x7FFE
    // + 2 = 0x8000 is refused; y 0x4000 + height 0x4000 also reaches 0x8000 and is refused. A CB L
    // that is too small or too large still passes, as do spare bytes after a CB. CB palettes of 1
    // to 254 entries pass. CL2 keys pass only at 0 to 15 or 0xFF, or when the key byte is absent.
    // A CL2 trailer must be longer than 6500 bytes, start with one of two magic values, and keep
    // the file within 128000 bytes.
    const std::vector<check_case> cases = {
        {"CT that ends with the file", ct, ERR_OK},
        {"CT with a spare byte", with_byte(ct), NO},
        {"CT whose C wraps when 4 is added", ct_wrapping, NO},
        {"CT whose M runs past the end", ct_long_mask, NO},
        {"CT whose M stops short of the end", ct_short_mask, NO},
        {"CF that ends with the file", cf, ERR_OK},
        {"CF with a spare byte", with_byte(cf), NO},
        {"CF one byte short", without_last(cf), NO},
        {"CF of 17 bytes", cf_record(0, 0, 1, 1, {0x40}), ERR_OK},
        {"record of 16 bytes", cf_record(0, 0, 1, 1, {}), NO},
        {"unknown signature", cf_wrong, NO},
        {"x at the limit", cf_at(0x7FFF, 0, 1, 1), NO},
        {"x + width at the limit", cf_at(0x7FFE, 0, 1, 1), ERR_OK},
        {"x + width past the limit", cf_at(0x7FFE, 0, 2, 1), NO},
        {"y + height past the limit", cf_at(0, 0x4000, 1, 0x4000), NO},
        {"width 0", cf_at(0, 0, 0, 1), NO},
        {"height 0x8000", cf_at(0, 0, 1, 0x8000), NO},
        {"height 0x7FFF", cf_at(0, 0, 1, 0x7FFF), ERR_OK},
        {"CB", cb_record(0, 0, 2, 1, two, cb_code), ERR_OK},
        {"CB whose L is too small", cb_record(0, 0, 2, 1, two, cb_code, 1), ERR_OK},
        {"CB whose L is too large", cb_record(0, 0, 2, 1, two, cb_code, 1000), ERR_OK},
        {"CB with spare bytes", with_byte(cb_record(0, 0, 2, 1, two, cb_code)), ERR_OK},
        {"CB of 0 entries", cb_record(0, 0, 2, 1, {}, cb_code), NO},
        {"CB of 254 entries", cb_record(0, 0, 2, 1, std::vector<uint32_t>(254, 7), cb_code), ERR_OK},
        {"CB of 255 entries", cb_record(0, 0, 2, 1, std::vector<uint32_t>(255, 7), cb_code), NO},
        {"CB that ends with its palette", cb_record(0, 0, 2, 1, two, {}), NO},
        {"CL2", make_cl2(small_cl2()), ERR_OK},
        {"CL2 without key byte", cl2_with([](cl2_file& f) { f.key = -1; }), ERR_OK},
        {"CL2 key 0xFF", cl2_with([](cl2_file& f) { f.key = 0xFF; }), ERR_OK},
        {"CL2 key 15", cl2_with([](cl2_file& f) { f.key = 15; }), ERR_OK},
        {"CL2 key 0x10", cl2_with([](cl2_file& f) { f.key = 0x10; }), NO},
        {"CL2 key 0xFE", cl2_with([](cl2_file& f) { f.key = 0xFE; }), NO},
        {"CL2 comment without 0 byte", bytes(200, 'A'), NO},
        {"CL2 with 35 bytes after the comment", bytes(small.begin(), small.begin() + 9 + 35), NO},
        {"CL2 of 640 x 400",
         cl2_with([](cl2_file& f) {
             // x2 = 80 byte columns is 640 pixels wide, with 400 rows.
             f.x2 = 80, f.y2 = 400;
             f.planes = zero_planes(640, 400);
         }),
         ERR_OK},
        {"CL2 of 640 from x1 = 1",
         cl2_with([](cl2_file& f) {
             // Still 80 columns, 640 pixels, but the picture starts at pixel 8, so its right edge
             // is 648 and the file is refused.
             f.x1 = 1, f.x2 = 81, f.y2 = 400;
             f.planes = zero_planes(640, 400);
         }),
         NO},
        {"CL2 with x2 below x1", cl2_with([](cl2_file& f) { f.x1 = 2, f.x2 = 1; }), NO},
        {"CL2 with y2 equal to y1", cl2_with([](cl2_file& f) { f.y1 = 1, f.y2 = 1; }), NO},
        {"CL2 with one plane byte too many",
         cl2_with([](cl2_file& f) { f.planes.insert(f.planes.begin(), {0x0C, 0x99}); }), NO},
        {"CL2 with one plane byte too few", cl2_with([](cl2_file& f) { f.planes.erase(f.planes.begin(), f.planes.begin() + 2); }),
         NO},
        {"CL2 without its last plane end", cl2_with([](cl2_file& f) { f.planes.pop_back(); }), NO},
        {"CL2 whose last code lacks an operand",
         cl2_with([](cl2_file& f) {
             // Cuts the final two bytes of the plane code, so the last code loses its operand as
             // well as the plane end.
             f.planes.resize(f.planes.size() - 2);
         }),
         NO},
        {"CL2 with one stray byte after its planes", cl2_with([](cl2_file& f) { f.trailer = {0x10}; }), NO},
        {"CL2 with a trailer of 6500 bytes", cl2_with([](cl2_file& f) { f.trailer = trailer(0x49420010, 6500); }), NO},
        {"CL2 with a trailer of 6501 bytes", cl2_with([](cl2_file& f) { f.trailer = trailer(0x49420010, 6501); }),
         ERR_OK},
        {"CL2 with the other trailer", cl2_with([](cl2_file& f) { f.trailer = trailer(0x9A5C1EEA, 6501); }), ERR_OK},
        {"CL2 with an unknown trailer", cl2_with([](cl2_file& f) { f.trailer = trailer(0x49420011, 6501); }), NO},
        {"CL2 of 128000 bytes",
         cl2_with([](cl2_file& f) { f.trailer = trailer(0x49420010, 128000 - make_cl2(small_cl2()).size()); }),
         ERR_OK},
        {"CL2 of 128001 bytes",
         cl2_with([](cl2_file& f) { f.trailer = trailer(0x49420010, 128001 - make_cl2(small_cl2()).size()); }), NO},
    };
    // Both calls run for every case. A case that passes is_supported but fails in get_picture, or
    // the reverse, shows up by name.
    for (const check_case& c : cases) {
        EXPECT_EQ(petit().is_supported(c.file), c.expected) << c.name;
        vmx::picture pic;
        const ERRCODE got = petit().get_picture(c.file, &pic);
        EXPECT_EQ(got, c.expected) << c.name << " (GetPicture)";
    }
}

struct code_case {
    const char* name;
    uint32_t width, height;
    bytes code;
    // Rows as stored: the bottom row comes first, and each row is 3 x width bytes for CF and width
    // bytes for CB.
    bytes rows;  // as stored, bottom row first
};

TEST(petitdats_cf, every_code_of_the_24_bit_run_code_gives_its_bytes) {
    // a and b are two 6-byte pixel pairs; c to f are single 3-byte pixels for the one-pixel-wide
    // rows.
    const bytes a = seq(1, 6), b = seq(11, 6), c = seq(21, 3), d = seq(31, 3), e = seq(41, 3), f = seq(51, 3);
    // Worked sizes. A 1366-pixel row is 4098 bytes, so a 4097-byte fill plus one literal fills it.
    // Two such rows are 8196 bytes: 4098 from row 0, 4096 copied from the row before, then 8 and
    // 9. 683 x 3 pixels is 6147 bytes, which is 3 x 2049. In the 4097-wide case, 3 + 4097 + 4097 +
    // 4091 = 12288 bytes is 4096 pixels, so a copy from 4096 pixels back lands on pixel 0. A fill
    // of 65 in a 6-byte picture is cut to 6, and the literal after it is never read.
    const std::vector<code_case> cases = {
        {"literal", 2, 1, petit_runs().literal(a).code, a},
        {"short and long fills", 3, 2, petit_runs().fill(0x11, 5).long_fill(0x22, 13).code,
         concat({bytes(5, 0x11), bytes(13, 0x22)})},
        {"the longest fill", 1366, 1, petit_runs().long_fill(7, 4097).literal({9}).code,
         concat({bytes(4097, 7), {9}})},
        {"copy of the row before", 2, 3, petit_runs().literal(a).row_copy(1, 12).code, concat({a, a, a})},
        {"copy of two rows before", 2, 3, petit_runs().literal(concat({a, b})).row_copy(2, 6).code,
         concat({a, b, a})},
        {"copy of four rows before, padded rows", 1, 6, petit_runs().literal(concat({c, d, e, f})).row_copy(4, 6).code,
         concat({c, d, e, f, c, d})},
        {"the longest row copy", 1366, 2, petit_runs().long_fill(3, 4097).literal({3}).row_copy(1, 4096).literal({8, 9}).code,
         concat({bytes(8194, 3), {8, 9}})},
        {"3-byte pattern", 3, 1, petit_runs().pattern24({1, 2, 3}, 3).code, repeat({1, 2, 3}, 3)},
        {"6-byte pattern cut at the end", 3, 1, petit_runs().pattern24(seq(1, 6), 2).code,
         concat({seq(1, 6), {1, 2, 3}})},
        {"pattern written 2049 times", 683, 3, petit_runs().pattern24({4, 5, 6}, 2049).code, repeat({4, 5, 6}, 2049)},
        {"overlapping pixel copy", 5, 1, petit_runs().literal(a).pixel_copy(2, 3).code, concat({a, a, {1, 2, 3}})},
        {"pixel copy from 4096 pixels back", 4097, 1,
         petit_runs().literal({1, 2, 3}).long_fill(0, 4097).long_fill(0, 4097).long_fill(0, 4091).pixel_copy(4096, 1).code,
         concat({{1, 2, 3}, bytes(12285, 0), {1, 2, 3}})},
        {"overlapping byte copy", 3, 1, petit_runs().literal({1, 2}).byte_copy(2, 7).code,
         concat({repeat({1, 2}, 4), {1}})},
        {"byte copy in its F0 form", 3, 1, petit_runs().literal({1, 2}).byte_copy(2, 7, true).code,
         concat({repeat({1, 2}, 4), {1}})},
        {"copy reaching before the first byte reads 0", 2, 1, petit_runs().literal({9}).byte_copy(3, 5).code,
         {9, 0, 0, 9, 0, 0}},
        {"row copy in the first row reads 0", 2, 2, petit_runs().literal({1, 2, 3}).row_copy(1, 9).code,
         {1, 2, 3, 0, 0, 0, 1, 2, 3, 0, 0, 0}},
        {"count cut to what is missing", 2, 1, petit_runs().fill(0x33, 65).literal({1}).code, bytes(6, 0x33)},
        {"data that end early leave 0", 2, 1, petit_runs().literal({1, 2, 3}).code, {1, 2, 3, 0, 0, 0}},
    };
    for (const code_case& k : cases) {
        SCOPED_TRACE(k.name);
        // The record is placed at 3, 4 so that the left and top offsets are checked along with the
        // pixels.
        expect_decoded(cf_record(3, 4, (uint16_t)k.width, (uint16_t)k.height, k.code),
                       colour_picture(k.width, k.height, k.rows, 3, 4));
    }
}

TEST(petitdats_cb, every_code_of_the_8_bit_run_code_gives_its_indices_with_entry_255_transparent) {
    const std::vector<uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0x102030};
    // The row-copy case traced for a 1 x 8 picture. Row 0 is the literal 1 and row 1 copies it;
    // row 2 is the literal 2, and row 3 copies row 1, giving 1. Rows 4 and 5 copy rows 0 and 1
    // from four back, and rows 6 and 7 copy rows 4 and 5 from two back, giving 1 1 2 1 1 1 1 1.
    const std::vector<code_case> cases = {
        {"literal and fills", 4, 3, petit_runs().literal({1, 2}).fill(3, 4).long_fill(4, 6).code,
         {1, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4}},
        {"2-byte pattern", 4, 1, petit_runs().pattern8({1, 2}, 2).code, {1, 2, 1, 2}},
        {"4-byte pattern cut at the end", 5, 2, petit_runs().pattern8({1, 2, 3, 4}, 3).code,
         {1, 2, 3, 4, 1, 2, 3, 4, 1, 2}},
        {"8-byte pattern on padded rows", 3, 4, petit_runs().pattern8(seq(1, 8), 2).code,
         concat({seq(1, 8), seq(1, 4)})},
        {"16-byte pattern", 16, 3, petit_runs().pattern8(seq(0, 16), 3).code, repeat(seq(0, 16), 3)},
        {"row copies of one, two and four rows", 1, 8,
         petit_runs().literal({1}).row_copy(1, 1).literal({2}).row_copy(2, 1).row_copy(4, 2).row_copy(2, 2).code,
         {1, 1, 2, 1, 1, 1, 1, 1}},
        {"byte copy, bit 4 ignored", 3, 2, petit_runs().literal({1, 2}).byte_copy(2, 4, true).code,
         {1, 2, 1, 2, 1, 2}},
        {"byte copy reaching before the first byte reads 0", 3, 1, petit_runs().literal({5}).byte_copy(2, 2).code,
         {5, 0, 5}},
        {"data that end early leave 0", 3, 1, petit_runs().literal({7}).code, {7, 0, 0}},
    };
    std::vector<RGBQUAD> want_palette = palette_quads(palette);
    // The five-entry palette is padded to 256 entries of zero, so every index is compared, not
    // only the ones the file gives.
    want_palette.resize(256, RGBQUAD{0, 0, 0, 0});
    // Entry 255 is expected as {1, 1, 1, 0} whatever the file's palette, with index 255 also given
    // as the transparent index below.
    want_palette[255] = RGBQUAD{1, 1, 1, 0};
    for (const code_case& k : cases) {
        SCOPED_TRACE(k.name);
        expected_picture e;
        e.left = 7;
        e.top = 9;
        e.width = (int32_t)k.width;
        e.height = (int32_t)k.height;
        e.bit_count = 8;
        e.palette = want_palette;
        e.transparent[0] = 255;
        e.transparent[3] = 0;
        // One byte per pixel, so the row length is the width; the record sits at 7, 9.
        e.pixels = bottom_up(k.rows, k.width);
        expect_decoded(cb_record(7, 9, (uint16_t)k.width, (uint16_t)k.height, palette, k.code), e);
    }
}

// A CT picture from stored rows and alpha bytes (both bottom row first).
bytes ct_file(uint32_t width, uint32_t height, const bytes& rows, const bytes& alpha) {
    // Colour rows are coded with 3 x width bytes per row and the alpha mask with width bytes per
    // row, both bottom row first.
    return ct_record(0, 0, (uint16_t)width, (uint16_t)height, encode_petit_runs(rows, 3 * width),
                     encode_petit_runs(alpha, width));
}

expected_picture keyed(expected_picture e, const bytes& key) {
    // Only the three colour bytes come from `key`; the fourth transparent byte is set to 0 on the
    // next line.
    memcpy(e.transparent, key.data(), 3);
    e.transparent[3] = 0;
    return e;
}

TEST(petitdats_ct, alpha_darkens_or_shows_the_key_and_a_darkened_pixel_on_the_key_is_nudged_in_blue) {
    // No grey pixel, so the key is black. Blue, green, red per pixel; the bottom row first.
    const bytes rows = {200, 100, 50, 200, 100, 50, 200, 100, 50, 200, 100, 50,  //
                        1,   2,   1,  9,   8,   7,  255, 0,   1,  60,  70,  80};
    // By the expected values: alpha 0 leaves a pixel as it is; alpha 1, 50 and 93 darken 200 100
    // 50 step by step down to 14 7 3; alpha 94 and 255 give the key, black here. The pixel 1 2 1
    // at alpha 60 darkens to black, equal to the key, so it is expected as blue 1 instead.
    const bytes alpha = {0, 1, 50, 93, 60, 94, 255, 0};
    const bytes want = {200, 100, 50, 198, 99, 49, 100, 50, 25, 14, 7, 3,  //
                        1,   0,   0,  0,   0,  0, 0,   0,  0,  60, 70, 80};
    expect_decoded(ct_file(4, 2, rows, alpha), keyed(colour_picture(4, 2, want), {0, 0, 0}));
}

TEST(petitdats_ct, the_key_is_a_free_grey_then_a_free_18_bit_bucket_then_a_free_colour) {
    // Grey 0 in use: the key is grey 1.
    {
        // Grey 0 appears as the first pixel, so the key moves to grey 1. The second pixel, alpha
        // 200, shows as that key.
        const bytes rows = {0, 0, 0, 5, 6, 7};
        expect_decoded(ct_file(2, 1, rows, {0, 200}), keyed(colour_picture(2, 1, {0, 0, 0, 1, 1, 1}), {1, 1, 1}));
    }
    // Every grey in use: the first free 18-bit bucket, blue 4.
    {
        bytes rows;
        for (int v = 0; v < 256; v++) rows.insert(rows.end(), {(uint8_t)v, (uint8_t)v, (uint8_t)v});
        bytes alpha(256, 0);
        // Only pixel 7, grey 7 7 7, is transparent; bytes 21 to 23 are that pixel in `want`.
        alpha[7] = 100;
        bytes want = rows;
        want[21] = 4, want[22] = 0, want[23] = 0;
        expect_decoded(ct_file(256, 1, rows, alpha), keyed(colour_picture(256, 1, want), {4, 0, 0}));
    }
    // Every grey and every 18-bit bucket in use: the first free 24-bit colour, blue 1. The picture is made
    // here: each bucket's lowest colour, then the greys.
    {
        // 512 x 513 = 262656 pixels: 262144 bucket colours, then 256 greys, then 256 black pixels
        // of padding.
        const uint32_t width = 512, height = 513;
        bytes rows;
        rows.reserve((size_t)width * height * 3);
        for (uint32_t i = 0; i < (1u << 18); i++)
            rows.insert(rows.end(), {(uint8_t)((i & 63) << 2), (uint8_t)(((i >> 6) & 63) << 2), (uint8_t)((i >> 12) << 2)});
        for (int v = 0; v < 256; v++) rows.insert(rows.end(), {(uint8_t)v, (uint8_t)v, (uint8_t)v});
        // Pads with black to the full picture; black is already used by bucket 0 and grey 0.
        rows.resize((size_t)width * height * 3, 0);
        bytes alpha((size_t)width * height, 0);
        // Only pixel 0 becomes transparent. 1 0 0 appears in no bucket's lowest colour and is no
        // grey, so it is the expected key.
        alpha[0] = 94;
        bytes want = rows;
        want[0] = 1, want[1] = 0, want[2] = 0;
        expect_decoded(ct_file(width, height, rows, alpha), keyed(colour_picture(width, height, want), {1, 0, 0}));
    }
}

TEST(petitdats_ct, padded_rows_carry_their_alpha_and_a_mask_that_ends_early_leaves_pixels_opaque) {
    const bytes rows = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    const bytes colour = encode_petit_runs(rows, 3);
    // Alpha for the bottom row only: the other two stay opaque.
    const bytes file = ct_record(1, 2, 1, 3, colour, petit_runs().literal({94}).code);
    // The expected rows are top row first after bottom_up: the key-black bottom row, then 40 50 60
    // and 70 80 90 unchanged, placed at 1, 2.
    expect_decoded(file, keyed(colour_picture(1, 3, {0, 0, 0, 40, 50, 60, 70, 80, 90}, 1, 2), {0, 0, 0}));
}

// The plane bytes of a CL2 picture (row-major, planes 0 to 3) as 4-bit pixels, top row first.
bytes pixels_of_planes(const std::vector<bytes>& planes, uint32_t width, uint32_t height) {
    // Each plane row holds width / 8 bytes, one bit per pixel.
    const uint32_t columns = width / 8;
    bytes out;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            uint8_t v = 0;
            for (int p = 0; p < 4; p++)
                if (planes[p][(size_t)y * columns + x / 8] & (0x80 >> (x % 8))) v |= (uint8_t)(1 << p);
            out.push_back(v);
        }
    return out;
}

expected_picture cl2_expected(const cl2_file& f, const std::vector<bytes>& planes) {
    expected_picture e;
    // The x fields count byte columns, so x1 = 3 places the picture at pixel 24 and x2 - x1 = 2
    // makes it 16 pixels wide.
    e.left = f.x1 * 8;
    e.top = f.y1;
    e.width = (f.x2 - f.x1) * 8;
    e.height = f.y2 - f.y1;
    e.bit_count = 4;
    for (int i = 0; i < 16; i++)
        e.palette.push_back(
            RGBQUAD{(BYTE)(f.levels[i][2] * 17), (BYTE)(f.levels[i][1] * 17), (BYTE)(f.levels[i][0] * 17), 0});
    // A key of -1 (no key byte) or 0xFF gives no transparent index.
    if (f.key >= 0 && f.key != 0xFF) {
        e.transparent[0] = (uint8_t)f.key;
        e.transparent[3] = 0;
    }
    e.pixels = pixels_of_planes(planes, e.width, e.height);
    return e;
}

TEST(petitdats_cl2, plane_codes_0_to_15_fill_their_planes_in_column_order) {
    cl2_file f;
    f.key = 6;
    f.x1 = 3, f.y1 = 10, f.x2 = 5, f.y2 = 14;  // 16 x 4: two byte columns of four rows
    // Each of the 16 levels is distinct in its first component, so a wrong palette index shows in
    // the compared palette.
    for (int i = 0; i < 16; i++) f.levels[i][0] = (uint8_t)i, f.levels[i][1] = (uint8_t)(15 - i), f.levels[i][2] = (uint8_t)(i / 2);
    cl2_planes p;
    // Plane 0: four bytes once (13), a byte twice (1), 00 (2), FF (3).
    p.op(13, 0, {0xAA, 0x55, 0x01, 0x80}).op(1, 1, {0x3C}).op(2, 0).op(3, 0).end();
    // Plane 1: a pair (4), a byte and itself rotated (5), a byte and its inverse (6), two bytes copied from the
    // byte to their left (14).
    p.op(4, 0, {0x11, 0x22}).op(5, 0, {0x81}).op(6, 0, {0x0F}).op(14, 1, {0}).end();
    // Plane 2: three bytes of one value (7), one pair (8), three literal bytes (12).
    p.op(7, 2, {0, 0x55}).op(8, 0, {0, 0x12, 0x34}).op(12, 2, {0x07, 0x08, 0x09}).end();
    // Plane 3: plane 1 inverted (10, v odd), plane 2 (11), two bytes from two places before, the first reaching
    // into plane 2's last byte (15), plane 0 (9).
    p.op(10, 1, {0}).op(11, 0, {0}).op(15, 1, {0}).op(9, 0, {0}).end();
    f.planes = p.code;
    // Row-major: row 0 column 0, row 0 column 1, row 1 column 0, ...
    const std::vector<bytes> planes = {{0xAA, 0x3C, 0x55, 0x3C, 0x01, 0x00, 0x80, 0xFF},
                                       {0x11, 0x0F, 0x22, 0xF0, 0x81, 0x81, 0xC0, 0xC0},
                                       {0x55, 0x34, 0x55, 0x07, 0x55, 0x08, 0x12, 0x09},
                                       {0xEE, 0x09, 0xDD, 0x09, 0x55, 0x00, 0x12, 0xFF}};
    expect_decoded(make_cl2(f), cl2_expected(f, planes));
}

TEST(petitdats_cl2, long_codes_wide_pictures_and_planes_one_byte_wide) {
    // 8 x 3: code 14 in a plane one byte wide copies the byte of the row above, as the planes are row-major.
    {
        cl2_file f;
        // Key 0xFF: cl2_expected sets no transparent index.
        f.key = 0xFF;
        f.x2 = 1, f.y2 = 3;
        cl2_planes p;
        p.op(12, 0, {0x5A}).op(14, 1, {0}).end();
        // Plane 1 is three FF bytes from code 3, and plane 2 three zero bytes from code 2, each
        // with operand 2 for three bytes.
        p.op(3, 2).end().op(2, 2).end();
        p.op(15, 0, {0}).op(12, 1, {1, 2}).end();  // the byte two before reaches into plane 2
        f.planes = p.code;
        expect_decoded(make_cl2(f), cl2_expected(f, {{0x5A, 0x5A, 0x5A}, {0xFF, 0xFF, 0xFF}, {0, 0, 0}, {0, 1, 2}}));
    }
    // 640 x 400, a value per column and plane, in long codes (m > 0).
    {
        cl2_file f;
        f.x2 = 80, f.y2 = 400;
        const uint32_t plane_size = 80 * 400;
        std::vector<bytes> column_order(4);
        for (int k = 0; k < 4; k++)
            for (uint32_t i = 0; i < plane_size; i++) column_order[k].push_back((uint8_t)((i / 400) * (k + 1) + k));
        for (int k = 0; k < 4; k++) {
            bytes code = encode_cl2_plane(column_order[k]);
            f.planes.insert(f.planes.end(), code.begin(), code.end());
        }
        std::vector<bytes> row_major(4, bytes(plane_size));
        for (int k = 0; k < 4; k++)
            for (uint32_t i = 0; i < plane_size; i++) row_major[k][(i % 400) * 80 + i / 400] = column_order[k][i];
        expect_decoded(make_cl2(f), cl2_expected(f, row_major));
    }
}

TEST(petitdats_cl2, bytes_past_a_plane_are_dropped_when_the_total_still_fits) {
    // Plane 0 produces two bytes for its one place, plane 3 none: the check counts four in all and passes.
    cl2_file f;
    f.x2 = 1, f.y2 = 1;
    cl2_planes p;
    // Plane 0 writes 80 and FF into its single place, so FF is dropped. Planes 1 and 2 get 40 and
    // 20. Plane 3 is only an end, so its byte stays 0.
    p.op(12, 1, {0x80, 0xFF}).end().op(12, 0, {0x40}).end().op(12, 0, {0x20}).end().end();
    f.planes = p.code;
    expect_decoded(make_cl2(f), cl2_expected(f, {{0x80}, {0x40}, {0x20}, {0x00}}));
}

TEST(petitdats, cancelling_from_progress_frees_and_answers_cancelled) {
    // 64 x 64 x 3 = 12288 bytes, exactly 4097 + 4097 + 4094 in three long fills.
    const bytes file = cf_record(0, 0, 64, 64, petit_runs().long_fill(1, 4097).long_fill(2, 4097).long_fill(3, 4094).code);
    // The observer asks to cancel once the reported count reaches 50.
    test_host().progress_observer = [](int done, int) { return done >= 50 ? 1 : 0; };
    vmx::picture pic;
    EXPECT_EQ(petit().get_picture(file, &pic), ERR_CANCELLED);
    // Cleared before the checks below, so a failing EXPECT cannot leave the observer cancelling
    // later tests.
    test_host().progress_observer = nullptr;
    // After a cancel no picture may be left behind.
    EXPECT_EQ(pic.info(), nullptr);
}

TEST(petitdats, damaged_files_of_every_kind_give_a_code_or_a_picture) {
    bytes rows;
    // 7 x 5 x 3 = 105 colour bytes; the alpha bytes are 35, one per pixel.
    for (int i = 0; i < 7 * 5 * 3; i++) rows.push_back((uint8_t)(i * 37 / 5));
    bytes alpha;
    for (int i = 0; i < 7 * 5; i++) alpha.push_back((uint8_t)(i * 9));
    // Besides a decoded picture, only ERR_NOT_SUPPORTED is an allowed answer for a damaged file.
    const damage_sweep how{.allowed = {ERR_NOT_SUPPORTED}};
    sweep_damaged_inputs(petit(), ct_file(7, 5, rows, alpha), how);
    sweep_damaged_inputs(petit(), cf_record(1, 1, 7, 5, encode_petit_runs(rows, 21)), how);
    // The 35 alpha bytes serve here as palette indices, 7 per row, over a three-entry palette.
    sweep_damaged_inputs(petit(), cb_record(1, 1, 7, 5, {1, 2, 3}, encode_petit_runs(alpha, 7)), how);
    cl2_file f;
    f.key = 3;
    // x2 = 2 byte columns by 5 rows is 16 x 5 pixels, the size of the 16 x 5 indices split into
    // planes on the next line.
    f.x2 = 2, f.y2 = 5;
    std::vector<bytes> planes = cl2_plane_bytes(sunset_indices(16, 5, 16), 16, 5);
    for (const bytes& plane : planes) {
        bytes code = encode_cl2_plane(plane);
        f.planes.insert(f.planes.end(), code.begin(), code.end());
    }
    sweep_damaged_inputs(petit(), make_cl2(f), how);
}

}  // namespace
