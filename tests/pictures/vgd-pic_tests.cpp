// vgd-pic through the host: 256G in both row orders, FULL with every code, plain and scrambled, the refusals and
// damaged files.
#include "packed_pictures.h"
#include "vgd_writer.h"

namespace {

expected_picture indexed(int32_t w, int32_t h, const std::vector<uint32_t>& palette, const bytes& indices) {
    expected_picture e;
    e.width = w;
    e.height = h;
    e.bit_count = 8;
    e.palette = rgbquads(palette);
    e.pixels = indices;
    return e;
}

TEST(vgd_pic, pictures_256g_in_both_row_orders_exactly) {
    plugin_runner p("vgd-pic");
    const auto palette = pattern_palette(256);
    for (auto size : {std::make_pair(37, 21), std::make_pair(5, 40), std::make_pair(64, 8)}) {
        const int32_t w = size.first, h = size.second;
        const bytes indices = pattern_indices(w, h, 200, 3);
        for (int32_t sign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h * sign);
            const bytes file = make_vgd_256g(w, h * sign, palette, indices);
            EXPECT_EQ(p.is_supported(file), ERR_OK);
            vmx::picture got;
            ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
            expect_picture(got, indexed(w, h, palette, indices));
        }
    }
}

bytes full_pixels(const std::vector<uint32_t>& colours) {
    bytes b;
    for (uint32_t c : colours) b.insert(b.end(), {(uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16)});
    return b;
}

// 300 x 2 pixels with every code: literals, a repeat, both copy lengths with short and long distances.
struct full_case {
    bytes codes;
    bytes pixels;
};
full_case every_full_code() {
    const bytes first = pattern_bgr(10, 1, 4);  // 10 pixels
    full_codes c;
    c.literals(first).repeat(5).copy(15, 15).copy_one(1).copy(255, 30);  // 10 + 5 + 15 + 1 + 255 = 286
    c.copy_one(286).copy(13, 286);                                       // 287, 300: row 1 begins here
    c.literals(full_pixels({0x102030})).copy(255, 300).copy(44, 256);    // 301, 556, 600
    bytes px = first;
    for (int i = 0; i < 5; i++) px.insert(px.end(), px.end() - 3, px.end());
    auto copy = [&px](size_t n, size_t d) {
        for (size_t i = 0; i < n * 3; i++) px.push_back(px[px.size() - d * 3]);
    };
    copy(15, 15);
    copy(1, 1);
    copy(255, 30);
    copy(1, 286);
    copy(13, 286);
    const bytes one = full_pixels({0x102030});
    px.insert(px.end(), one.begin(), one.end());
    copy(255, 300);
    copy(44, 256);
    return {c.data, px};
}

TEST(vgd_pic, full_pictures_plain_and_scrambled_exactly) {
    plugin_runner p("vgd-pic");
    const full_case f = every_full_code();
    ASSERT_EQ(f.pixels.size(), 600u * 3);
    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled);
        const bytes file = make_vgd_full(300, 2, f.codes, scrambled);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        expected_picture e;
        e.width = 300;
        e.height = 2;
        e.bit_count = 24;
        e.pixels = f.pixels;
        expect_picture(got, e);
    }
}

TEST(vgd_pic, refusals) {
    plugin_runner p("vgd-pic");
    const auto palette = pattern_palette(256);
    const bytes g = make_vgd_256g(37, 21, palette, pattern_indices(37, 21, 200, 3));
    expect_refused(p, g, {
        {"plain magic", [](bytes& f) { f[0] = '2'; }},
        {"width 0", [](bytes& f) { set_u32(f, 8, 0); }},
        {"height 0", [](bytes& f) { set_u32(f, 12, 0); }},
        {"height -2^31", [](bytes& f) { set_u32(f, 12, 0x80000000u); }},
        {"4 bits", [](bytes& f) { set_u16(f, 18, 4); }},
        {"compressed", [](bytes& f) { set_u32(f, 20, 1); }},
        {"image size one short", [](bytes& f) { set_u32(f, 24, 40 * 21 - 1); set_u32(f, 1068, 40 * 21 - 1); }},
        {"colours important differ", [](bytes& f) { set_u32(f, 40, 255); }},
        {"size word differs", [](bytes& f) { set_u32(f, 1068, 1); }},
        {"one spare byte", [](bytes& f) { f.push_back(0); }},
        {"one byte short", [](bytes& f) { f.pop_back(); }},
        {"as long as the rows", [](bytes& f) { f.resize(40 * 21 + 1068, 0); }},
        {"1072 bytes", [](bytes& f) { f.resize(1072); }},
        {"4 bytes", [](bytes& f) { f.resize(4); }},
    });
    // A reference into the ring before anything was written, below 4060: one literal, then 15 bytes from 0.
    bytes far = make_vgd_256g(8, 2, palette, bytes(16, 1));
    far.resize(1072);
    far.insert(far.end(), {0x01, 7, 0x00, 0x0C});
    EXPECT_EQ(p.is_supported(far), ERR_NOT_SUPPORTED);
    far[1074] = 0xDC, far[1075] = 0xFC;  // from 4060 up the ring holds its zeros
    vmx::picture got;
    ASSERT_EQ(p.get_picture(far, &got), ERR_OK);
    expect_picture(got, indexed(8, 2, palette, {0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}));

    const full_case f = every_full_code();
    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled);
        const bytes full = make_vgd_full(300, 2, f.codes, scrambled);
        expect_refused(p, full, {
            {"plain FULL", [](bytes& b) { for (int i = 0; i < 4; i++) b[i] = (uint8_t)~b[i]; }},
            {"width 0", [](bytes& b) { set_u16(b, 4, 0); }},
            {"height 0x8000", [](bytes& b) { set_u16(b, 6, 0x8000); }},
            {"a row more than the codes make", [](bytes& b) { set_u16(b, 6, 3); }},
            {"one spare byte", [](bytes& b) { b.push_back(0); }},
            {"8 bytes", [](bytes& b) { b.resize(8); }},
        });
    }
    struct code_case {
        const char* name;
        bytes codes;
        ERRCODE want;
    };
    const bytes px = full_pixels({1, 2});
    for (const code_case& c : {
             code_case{"a repeat first", {0, 1, 6, 1, 2, 3, 4, 5, 6}, ERR_NOT_SUPPORTED},
             code_case{"a repeat of 0", {6, 1, 2, 3, 4, 5, 6, 0, 0, 0, 1}, ERR_NOT_SUPPORTED},
             code_case{"a distance past the first pixel", {6, 1, 2, 3, 4, 5, 6, 1, 1, 3}, ERR_NOT_SUPPORTED},
             code_case{"a distance of 0", {6, 1, 2, 3, 4, 5, 6, 3, 0}, ERR_NOT_SUPPORTED},
             code_case{"a copy of 0", {6, 1, 2, 3, 4, 5, 6, 1, 0, 1, 3, 1}, ERR_NOT_SUPPORTED},
             code_case{"operands past the end", {6, 1, 2, 3, 4, 5, 6, 4, 1}, ERR_NOT_SUPPORTED},
             code_case{"the distance of every pixel so far", {6, 1, 2, 3, 4, 5, 6, 3, 2}, ERR_OK},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.is_supported(make_vgd_full(3, 1, c.codes)), c.want);
    }
    for (size_t n = 5; n <= 7; n++) {
        bytes cut = make_vgd_full(3, 1, {6, 1, 2, 3, 4, 5, 6, 3, 2});
        cut.resize(n);
        EXPECT_EQ(p.is_supported(cut), ERR_INTERNAL) << n;
        vmx::picture got2;
        EXPECT_EQ(p.get_picture(cut, &got2), ERR_INTERNAL) << n;
    }
}

TEST(vgd_pic, damaged_files_and_cancel) {
    plugin_runner p("vgd-pic");
    const auto palette = pattern_palette(256);
    sweep_damaged_inputs(p, make_vgd_256g(13, -6, palette, pattern_indices(13, 6, 50, 1)), refusals_only());
    damage_sweep how = refusals_only();
    how.allowed.push_back(ERR_INTERNAL);
    sweep_damaged_inputs(p, make_vgd_full(300, 2, every_full_code().codes, true), how);
    progress_recorder stop(1);
    vmx::picture got;
    EXPECT_EQ(p.get_picture(make_vgd_256g(8, 64, palette, pattern_indices(8, 64, 9, 1)), &got), ERR_CANCELLED);
    const bytes tall = full_codes().literals(pattern_bgr(4, 64, 2)).data;
    EXPECT_EQ(p.get_picture(make_vgd_full(4, 64, tall), &got), ERR_CANCELLED);
}

}  // namespace
