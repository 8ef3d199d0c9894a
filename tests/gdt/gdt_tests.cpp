// GDT pictures through the built pinpaigdt-pic: the 8-bit kind's symbols, raw symbols and copies, the 24-bit
// kind's tiles over raw and coded index planes in 15- and 16-bit colours, the refusals, the codes that are
// corrupt, and a damage sweep.
#include "gdt_writer.h"
#include "harness.h"

namespace {

bytes palette_rgb(size_t n) {
    bytes p;
    for (size_t i = 0; i < n; i++) p.insert(p.end(), {(uint8_t)(i * 40), (uint8_t)(200 - i * 30), (uint8_t)(i * 7 + 1)});
    return p;
}
std::vector<RGBQUAD> quads(const bytes& p) {
    std::vector<RGBQUAD> q;
    for (size_t i = 0; i + 2 < p.size(); i += 3) q.push_back(RGBQUAD{p[i + 2], p[i + 1], p[i], 0});
    return q;
}

expected_picture expected(uint32_t width, uint32_t height, uint16_t bits, int32_t source_depth) {
    expected_picture e;
    e.width = (int32_t)width;
    e.height = (int32_t)height;
    e.bit_count = bits;
    e.source_depth = source_depth;
    return e;
}

// Four contexts of four entries, minimum copy 2; the distances: one back, one row up, two right of one row up.
gdt8_spec eight_bit(uint16_t width, uint16_t height) {
    gdt8_spec s;
    s.width = width;
    s.height = height;
    s.palette = palette_rgb(6);
    s.contexts = 4;
    s.table_size = 4;
    s.min_copy = 2;
    s.distances = {{-1, 0}, {0, 1}, {2, 1}};
    return s;
}

TEST(gdt, eight_bit_symbols_raw_symbols_and_copies) {
    plugin_runner p("pinpaigdt-pic");
    gdt8_spec s = eight_bit(6, 4);
    gdt_codes c;
    // Row 0, context 0, tables t[c][k] = (c + k) mod 4.
    c.symbol(2);     // t0 [0 1 2 3] -> 2, t0 [2 0 1 3]
    c.symbol(0);     // t2 [2 3 0 1] -> 2
    c.raw8(3);       // t2 [3 2 3 0] -> 3
    c.copy(1, 0);    // two bytes from the row above the picture: 0 0
    c.symbol(1);     // t3 [3 0 1 2] -> 0, t3 [0 3 1 2]
    // Row 1, context 0 again.
    c.symbol(1);     // t0 [2 0 1 3] -> 0, t0 [0 2 1 3]
    c.symbol(3);     // -> 3, t0 [3 0 2 1]
    c.copy(0, 1);    // three bytes, one back each: 3 3 3
    c.copy(2, 3);    // five bytes wanted, one left in the row: row 0's x = 7 is outside the picture, 0
    // Row 2.
    c.copy(1, 1);    // three from the row above: 0 3 3
    c.raw16(0x0104); // in t0: [0x104 3 0 2], 0x04, and a context of 0x104 that no table has
    c.copy(0, 0);    // a copy keeps the context: 4 4
    // Row 3: the context is 0 again.
    c.symbol(1);     // t0 [0x104 3 0 2] -> 3
    c.copy(0, 3);    // 3 x 5
    s.code = c.finish();
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(gdt8_file(s), &pic), ERR_OK);
    expected_picture e = expected(6, 4, 8, 0);
    e.palette = quads(s.palette);
    e.pixels = {2, 2, 3, 0, 0, 0, 0, 3, 3, 3, 3, 0, 0, 3, 3, 4, 4, 4, 3, 3, 3, 3, 3, 3};
    expect_picture(pic, e);
}

TEST(gdt, codes_outside_their_tables_are_corrupt) {
    plugin_runner p("pinpaigdt-pic");
    struct row {
        const char* what;
        void (*codes)(gdt_codes&);
    };
    const std::vector<row> rows = {
        {"a context at or above T", [](gdt_codes& c) { c.raw8(4); c.symbol(0); }},
        {"a table index at or above L", [](gdt_codes& c) { c.symbol(4); }},
        {"a distance index at or above N", [](gdt_codes& c) { c.copy(3, 0); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        gdt8_spec s = eight_bit(8, 2);
        gdt_codes c;
        r.codes(c);
        s.code = c.finish();
        s.code.resize(64, 0);
        EXPECT_EQ(p.is_supported(gdt8_file(s)), ERR_OK);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(gdt8_file(s), &pic), ERR_CORRUPT);
    }
}

// Colours of a tile palette word as the picture shows them (blue, green, red).
bytes colour(uint16_t w, bool sixteen) {
    return {(uint8_t)((w >> 5 & 31) * 255 / 31), (uint8_t)(sixteen ? (w >> 10 & 63) * 255 / 63 : (w >> 10 & 31) * 255 / 31),
            (uint8_t)((w & 31) * 255 / 31)};
}

TEST(gdt, tiles_over_a_raw_index_plane_in_both_colour_depths) {
    plugin_runner p("pinpaigdt-pic");
    for (bool sixteen : {false, true}) {
        SCOPED_TRACE(sixteen);
        gdt24_spec s;
        s.width = 17;  // two tiles across
        s.height = 2;
        s.sixteen_bit = sixteen;
        s.map = {1, 2};  // the second tile names a palette that is not there
        s.palettes = {{gdt_word(1, 2, 3)}, {gdt_word(31, 0x20, 0), gdt_word(0, 0x3F, 31), gdt_word(10, 5, 20)}};
        for (uint32_t i = 0; i < 34; i++) s.data.push_back((uint8_t)(i % 4));  // index 3 is past palette 1
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(gdt24_file(s), &pic), ERR_OK);
        expected_picture e = expected(17, 2, 24, sixteen ? 16 : 15);
        for (uint32_t y = 0; y < 2; y++)
            for (uint32_t x = 0; x < 17; x++) {
                const uint8_t index = (uint8_t)((y * 17 + x) % 4);
                const bytes c = x < 16 && index < 3 ? colour(s.palettes[1][index], sixteen) : bytes{0, 0, 0};
                e.pixels.insert(e.pixels.end(), c.begin(), c.end());
            }
        expect_picture(pic, e);
    }
}

TEST(gdt, tiles_over_a_coded_index_plane) {
    plugin_runner p("pinpaigdt-pic");
    gdt24_spec s;
    s.width = 4;
    s.height = 2;
    s.coded = true;
    s.map = {0};
    s.palettes = {{gdt_word(31, 0, 0), gdt_word(0, 31, 0), gdt_word(0, 0, 31)}};
    s.distances = {{0, 1}};
    gdt_codes c;
    c.symbol(1);    // t0 [0 1 2 ...] -> 1
    c.symbol(0);    // t1 [1 2 ...] -> 1
    c.raw8(2);      // 2
    c.symbol(255);  // t2[255] = (2 + 255) mod 256 = 1
    c.copy(0, 0);   // three from the row above: 1 1 2
    c.symbol(0);    // t0 [1 0 2 ...] -> 1
    s.data = c.finish();
    s.data.resize(s.data.size() + 8, 0);  // more than 4 x N bytes after N
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(gdt24_file(s), &pic), ERR_OK);
    expected_picture e = expected(4, 2, 24, 15);
    for (uint8_t i : {1, 1, 2, 1, 1, 1, 2, 1}) {
        const bytes col = colour(s.palettes[0][i], false);
        e.pixels.insert(e.pixels.end(), col.begin(), col.end());
    }
    expect_picture(pic, e);
}

TEST(gdt, header_rules_refuse_the_file) {
    plugin_runner p("pinpaigdt-pic");
    gdt8_spec eight = eight_bit(2, 1);
    eight.code = bytes(8, 0);
    gdt24_spec raw;
    raw.width = 17;
    raw.height = 1;
    raw.map = {0, 0};
    raw.palettes = {{1, 2}};
    raw.data = bytes(17, 1);
    struct row {
        const char* what;
        bytes file;
    };
    std::vector<row> rows;
    auto e8 = [&](auto change, const char* what) {
        gdt8_spec s = eight;
        change(s);
        rows.push_back({what, gdt8_file(s)});
    };
    auto e24 = [&](auto change, const char* what) {
        gdt24_spec s = raw;
        change(s);
        rows.push_back({what, gdt24_file(s)});
    };
    e8([](gdt8_spec& s) { s.depth = 24; }, "type 0 with depth 24");
    e8([](gdt8_spec& s) { s.type = 1; }, "type 1");
    e8([](gdt8_spec& s) { s.contexts = 0; }, "T = 0");
    e8([](gdt8_spec& s) { s.table_size = 0; }, "L = 0");
    e8([](gdt8_spec& s) { s.entries_field = 0; }, "no palette entries");
    e8([](gdt8_spec& s) { s.entries_field = 257; }, "257 palette entries");
    e8([](gdt8_spec& s) { s.width = 0; }, "width 0");
    e8([](gdt8_spec& s) { s.height = 0x8000; }, "height 0x8000");
    e24([](gdt24_spec& s) { s.depth = 8; }, "type 2 with depth 8");
    e24([](gdt24_spec& s) { s.across = 1; }, "one tile across for 17 pixels");
    e24([](gdt24_spec& s) { s.data.push_back(0); }, "a raw plane one byte long");
    e24([](gdt24_spec& s) { s.data.pop_back(); }, "a raw plane one byte short");
    e24([](gdt24_spec& s) { s.palettes.clear(); }, "no palettes");
    e24([](gdt24_spec& s) { s.palettes.assign(1001, {1}); }, "1001 palettes");
    e24([](gdt24_spec& s) { s.total = 0; }, "a total of 0");
    e24([](gdt24_spec& s) { s.palettes.push_back({}); }, "an empty palette");
    e24([](gdt24_spec& s) { s.coded = true; s.data = bytes(8, 0); }, "coded without distances");
    e24([](gdt24_spec& s) { s.coded = true; s.distances = {{0, 1}, {1, 1}}; s.data = bytes(4, 0); }, "coded, 4 x N bytes after N");
    gdt8_spec cut = eight;
    cut.code.clear();
    bytes short_distances = gdt8_file(cut);
    short_distances.resize(short_distances.size() - 4);  // N = 3 distances, 1 of them there
    rows.push_back({"distances past the end of the file", short_distances});
    bytes not_one = gdt8_file(eight);
    not_one[0] = 2;
    rows.push_back({"first word 2", not_one});
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(p.is_supported(r.file), ERR_NOT_SUPPORTED);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(r.file, &pic), ERR_NOT_SUPPORTED);
    }
}

TEST(gdt, cancelling_frees_the_picture) {
    plugin_runner p("pinpaigdt-pic");
    gdt8_spec s = eight_bit(16, 64);
    s.code = bytes(512, 0);
    cancelling_host host(16);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(gdt8_file(s), &pic, host.cb()), ERR_CANCELLED);
}

TEST(gdt, truncated_or_damaged_files_give_a_result) {
    plugin_runner p("pinpaigdt-pic");
    damage_sweep how;
    how.allowed = {ERR_NOT_SUPPORTED, ERR_CORRUPT};
    gdt8_spec s = eight_bit(6, 3);
    gdt_codes c;
    for (int i = 0; i < 6; i++) c.symbol((uint32_t)i % 4);
    c.copy(1, 4);
    c.copy(2, 0);
    c.raw16(0x0203);
    for (int i = 0; i < 5; i++) c.symbol(1);
    s.code = c.finish();
    sweep_damaged_inputs(p, gdt8_file(s), how);
    gdt24_spec t;
    t.width = 17;
    t.height = 3;
    t.coded = true;
    t.map = {0, 1};
    t.palettes = {{1, 2, 3}, {4, 5}};
    t.distances = {{-1, 0}, {0, 1}};
    gdt_codes d;
    d.symbol(1);
    d.copy(0, 13);
    d.copy(1, 40);
    d.raw8(2);
    d.symbol(3);
    t.data = d.finish();
    t.data.resize(t.data.size() + 8, 0);
    damage_sweep sparse = how;
    sparse.step = 3;
    sweep_damaged_inputs(p, gdt24_file(t), sparse);
}

}  // namespace
