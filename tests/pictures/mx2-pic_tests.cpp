// mx2-pic through the host: its header rules, the pair code byte by byte, and the mask shown through a free
// palette index or, when all 256 are used, at 24 bits through a key colour.
#include "bitcoded_scenes.h"
#include "expect_picture.h"
#include "petit_writer.h"
#include "plugin_runner.h"

namespace {

// Short alias for the refusal code, which IsSupported and GetPicture both give for every refused
// row of the header table below.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// One runner for the whole file: the function-local static loads "mx2-pic" on the first call and
// each test after that reuses it.
plugin_runner& mx2() {
    static plugin_runner p("mx2-pic");
    return p;
}

// Entry i is red i, green 255 - i and blue i * 7 mod 256, so entry 1 is 0x01FE07; the red byte
// alone makes all 256 entries different.
std::vector<uint32_t> grey_palette() {
    std::vector<uint32_t> p;
    for (uint32_t i = 0; i < 256; i++) p.push_back(i << 16 | (255 - i) << 8 | (i * 7 & 255));
    return p;
}

// Sets only the size, the palette and the pixel code, so kind, flag and the mask stay at their
// mx2_file defaults.
mx2_file picture(uint16_t width, uint16_t height, const bytes& pixel_code) {
    mx2_file f;
    f.width = width;
    f.height = height;
    f.palette = grey_palette();
    f.pixel_code = pixel_code;
    return f;
}

// The expected picture at 8 bits per pixel with the file's palette; top_down lists indices with
// the top row first, one byte per pixel.
expected_picture indexed(const mx2_file& f, const bytes& top_down) {
    expected_picture e;
    e.width = f.width;
    e.height = f.height;
    e.bit_count = 8;
    e.palette = palette_quads(f.palette);
    e.pixels = top_down;
    return e;
}

// ASSERT_EQ returns from this helper only, so a failed decode skips the pixel comparison while the
// calling test goes on.
void expect_decoded(const bytes& file, const expected_picture& want) {
    vmx::picture pic;
    ASSERT_EQ(mx2().get_picture(file, &pic), ERR_OK);
    expect_picture(pic, want);
}

TEST(mx2_checks, header_rules_and_the_mask_size_bounded_by_the_file) {
    // Eight pixels exactly fill the 4 x 2 picture, since width 4 needs no filler byte in its rows.
    const bytes code = encode_mx2_pairs({1, 2, 3, 4, 5, 6, 7, 8});
    // Changes one field before make_mx2 builds the bytes, so the rest of the file stays consistent
    // with that change.
    auto with = [&](void (*change)(mx2_file&)) {
        mx2_file f = picture(4, 2, code);
        change(f);
        return make_mx2(f);
    };
    // Overwrites one byte of a finished file, for header bytes that mx2_file has no field for.
    auto patched = [&](size_t at, uint8_t v) {
        bytes b = make_mx2(picture(4, 2, code));
        b[at] = v;
        return b;
    };
    struct row {
        const char* name;
        bytes file;
        ERRCODE expected;
    };
    const std::vector<row> rows = {
        {"a plain picture", make_mx2(picture(4, 2, code)), ERR_OK},
        {"788 bytes", make_mx2(picture(4, 2, {})), NO},
        {"another magic", patched(3, '6'), NO},
        {"21 at 4", patched(4, 21), NO},
        {"kind 0", with([](mx2_file& f) { f.kind = 0; }), NO},
        {"kind 3", with([](mx2_file& f) { f.kind = 3; }), NO},
        {"byte 7 is 1", with([](mx2_file& f) { f.flag = 1; }), ERR_OK},
        {"byte 7 is 2", with([](mx2_file& f) { f.flag = 2; }), NO},
        {"255 at 8", patched(8, 255), NO},
        {"width 0", with([](mx2_file& f) { f.width = 0; }), NO},
        {"width 0x8000", with([](mx2_file& f) { f.width = 0x8000; }), NO},
        {"height 0", with([](mx2_file& f) { f.height = 0; }), NO},
        {"height 0x7FFF", with([](mx2_file& f) { f.height = 0x7FFF; }), ERR_OK},
        {"kind 2 without a mask", with([](mx2_file& f) { f.kind = 2; }), NO},
        {"kind 2 whose mask is the whole code",
         with([](mx2_file& f) {
             f.kind = 2;
             // A mask as long as the whole pixel code leaves kind 2 no pixel code at all, which is
             // refused; kind 1 with the same size is accepted further down.
             f.mask_size = (int64_t)f.pixel_code.size();
         }),
         NO},
        {"kind 2 with one byte of pixel code",
         with([](mx2_file& f) {
             f.kind = 2;
             // One byte less than the code leaves a single byte of pixel code, which is enough for
             // the file to be accepted.
             f.mask_size = (int64_t)f.pixel_code.size() - 1;
         }),
         ERR_OK},
        {"kind 1 whose mask is the whole code",
         with([](mx2_file& f) { f.mask_size = (int64_t)f.pixel_code.size(); }), ERR_OK},
        {"kind 1 whose mask is larger than the file",
         with([](mx2_file& f) { f.mask_size = (int64_t)f.pixel_code.size() + 1; }), NO},
        {"kind 1 with a mask size near 2^32", with([](mx2_file& f) { f.mask_size = 0xFFFFFFF0; }), NO},
    };
    // Both entry points must give the same code for each row, so the check and the decoder apply
    // the same header rules.
    for (const row& r : rows) {
        EXPECT_EQ(mx2().is_supported(r.file), r.expected) << r.name;
        vmx::picture pic;
        EXPECT_EQ(mx2().get_picture(r.file, &pic), r.expected) << r.name << " (GetPicture)";
    }
}

TEST(mx2_pairs, literals_runs_and_the_last_single_byte) {
    struct pair_case {
        const char* name;
        bytes code;
        bytes bottom_row;  // 4 pixels
    };
    const std::vector<pair_case> cases = {
        {"a run of 0 writes nothing", {5, 5, 0, 1, 2, 3, 4}, {1, 2, 3, 4}},
        {"a run of 3", {5, 5, 3, 7}, {5, 5, 5, 7}},
        {"a literal before a run of its neighbour", {5, 6, 6, 2}, {5, 6, 6, 0}},
        {"an odd count ends with a literal", {1, 2, 3}, {1, 2, 3, 0}},
        {"a run in the last two bytes reads its count past the code", {9, 4, 4}, {9, 0, 0, 0}},
        {"a run past the block is cut", {7, 7, 255}, {7, 7, 7, 7}},
        {"literals past the block are dropped", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4}},
    };
    // A byte that differs from the next is a literal; two equal bytes are followed by a count, so
    // {5, 6, 6, 2} gives a literal 5, then a run of two sixes, and the fourth pixel stays 0.
    for (const pair_case& c : cases) {
        SCOPED_TRACE(c.name);
        // With height 1 the only stored row is the bottom row, so the expected row is exactly what
        // the code writes.
        const mx2_file f = picture(4, 1, c.code);
        expect_decoded(make_mx2(f), indexed(f, c.bottom_row));
    }
    // Rows of the stride, the bottom row first: width 3 takes a filler byte a row.
    const mx2_file f = picture(3, 2, encode_mx2_pairs({1, 2, 3, 0, 4, 4, 4, 0}));
    // Code row 1, 2, 3 plus filler is stored first and is the bottom row, so the top-down
    // expectation starts with 4, 4, 4.
    expect_decoded(make_mx2(f), indexed(f, {4, 4, 4, 1, 2, 3}));
}

// Mask rows of M bytes (width / 8 rounded up, then to even), the top row first, bit 7 leftmost.
bytes mask_rows(uint32_t width, uint32_t height, const std::vector<std::pair<uint32_t, uint32_t>>& masked) {
    // Width 17: (17 + 7) / 8 = 3, then rounded to even gives 4 bytes; width 16 stays at 2.
    const uint32_t m = ((width + 7) / 8 + 1) & ~1u;
    bytes out((size_t)m * height, 0);
    // x = 16 sets bit 7 (0x80) of byte 2 in row y, counted from the top.
    for (auto [x, y] : masked) out[(size_t)y * m + x / 8] |= (uint8_t)(0x80 >> (x % 8));
    return out;
}

TEST(mx2_mask, masked_pixels_take_the_smallest_unused_index) {
    // 17 x 15: every index but 77 and 200, so 77 is free; mask rows of 4 bytes, the pixel at x = 16 in the third.
    const uint32_t width = 17, height = 15, stride = 20;
    bytes top_down;
    // 17 x 15 = 255 pixels take the values 0 to 254, so 255 never appears; 77 and 200 are swapped
    // for 78, which leaves 77 as the smallest unused index.
    for (uint32_t i = 0; i < width * height; i++) {
        uint8_t v = (uint8_t)(i % 256);
        if (v == 77 || v == 200) v = 78;
        top_down.push_back(v);
    }
    // The pixel code stores the bottom row first, so the rows are flipped before padding.
    bytes stored = bottom_up(top_down, width);
    bytes padded;
    for (uint32_t y = 0; y < height; y++) {
        padded.insert(padded.end(), stored.begin() + y * width, stored.begin() + (y + 1) * width);
        padded.resize(padded.size() + stride - width, 0);
    }
    const std::vector<std::pair<uint32_t, uint32_t>> masked = {{0, 0}, {16, 0}, {5, 3}, {16, 14}};
    mx2_file f = picture(width, height, encode_mx2_pairs(padded));
    f.kind = 2;
    f.mask_code = encode_mx2_pairs(mask_rows(width, height, masked));
    bytes want = top_down;
    // Every masked pixel shows the free index in place of its own.
    for (auto [x, y] : masked) want[y * width + x] = 77;
    expected_picture e = indexed(f, want);
    // The expected key is the free index 77 in byte 0, with byte 3 zero.
    e.transparent[0] = 77;
    e.transparent[3] = 0;
    expect_decoded(make_mx2(f), e);

    // Kind 1 with a mask applies it too; a mask code that ends early leaves the rest opaque.
    f.kind = 1;
    const bytes rows = mask_rows(width, height, masked);
    // Only the first 4 bytes, one mask row of width 17, are encoded, so only (0, 0) and (16, 0)
    // stay masked, which are top-down indices 0 and 16.
    f.mask_code = encode_mx2_pairs(bytes(rows.begin(), rows.begin() + 4));
    want = top_down;
    want[0] = want[16] = 77;
    e.pixels = want;
    expect_decoded(make_mx2(f), e);
}

TEST(mx2_mask, with_all_256_indices_used_the_picture_turns_24_bit_with_a_key_no_entry_has) {
    // Entry i is red i: the 18-bit buckets of red 0..255 leave blue 4 as the first free one.
    mx2_file f;
    f.kind = 2;
    f.width = 16;
    f.height = 16;
    // Red alone tells the entries apart, and the pixels 255 - i over 256 positions use every index
    // once, so no index is free.
    for (uint32_t i = 0; i < 256; i++) f.palette.push_back(i << 16);
    bytes top_down;
    for (uint32_t i = 0; i < 256; i++) top_down.push_back((uint8_t)(255 - i));
    f.pixel_code = encode_mx2_pairs(bottom_up(top_down, 16));
    const std::vector<std::pair<uint32_t, uint32_t>> masked = {{3, 0}, {15, 15}};
    f.mask_code = encode_mx2_pairs(mask_rows(16, 16, masked));
    expected_picture e;
    e.width = 16;
    e.height = 16;
    e.bit_count = 24;
    e.palette = palette_quads(f.palette);
    // 24-bit pixels are in blue, green, red order, so {0, 0, v} is palette entry v, pure red v.
    for (uint8_t v : top_down) e.pixels.insert(e.pixels.end(), {0, 0, v});
    for (auto [x, y] : masked) {
        uint8_t* p = &e.pixels[3 * (y * 16 + x)];
        // Masked pixels take the key colour, blue 4, which no palette entry has because each
        // entry's blue is 0.
        p[0] = 4, p[1] = 0, p[2] = 0;
    }
    e.transparent[0] = 4;
    e.transparent[3] = 0;
    expect_decoded(make_mx2(f), e);
}

TEST(mx2, damaged_files_give_a_code_or_a_picture) {
    mx2_file f = picture(13, 7, {});
    // The indices are made 16 columns wide, so the stored rows already carry the filler that width
    // 13 needs.
    bytes pixels = sunset_indices(16, 7, 40);
    f.pixel_code = encode_mx2_pairs(pixels);
    f.kind = 2;
    f.mask_code = encode_mx2_pairs(mask_rows(13, 7, {{1, 1}, {12, 6}, {4, 0}}));
    // The sweep only allows ERR_NOT_SUPPORTED as a refusal, so every cut or flipped file must give
    // that code or a picture.
    sweep_damaged_inputs(mx2(), make_mx2(f), {.allowed = {ERR_NOT_SUPPORTED}, .step = 3});
}

}  // namespace
