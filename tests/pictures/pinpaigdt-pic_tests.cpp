// GDT pictures through the built pinpaigdt-pic: the 8-bit kind's symbols, raw symbols and copies, the 24-bit
// kind's tiles over raw and coded index planes in 15- and 16-bit colours, the refusals, the codes that are
// corrupt, and a damage sweep.
#include "gdt_writer.h"
#include "picture_harness.h"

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

// Colours of a tile palette word as the picture shows them (blue, green, red).
bytes colour(uint16_t w, bool sixteen) {
    return {(uint8_t)((w >> 5 & 31) * 255 / 31), (uint8_t)(sixteen ? (w >> 10 & 63) * 255 / 63 : (w >> 10 & 31) * 255 / 31),
            (uint8_t)((w & 31) * 255 / 31)};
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
gdt8_fields eight_bit(uint16_t width, uint16_t height) {
    gdt8_fields s;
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
    gdt8_fields s = eight_bit(6, 4);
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

TEST(gdt, raw_symbols_decode_alike_for_every_table_length_a_number_reaches) {
    // A number names entries 0..425 of a table; raw symbols push every entry one further on. Tables longer than
    // 426 entries decode the same pixels as one of 426.
    plugin_runner p("pinpaigdt-pic");
    gdt8_fields s = eight_bit(6, 2);
    s.contexts = 256;
    s.distances = {{-1, 0}};
    gdt_codes c;
    // Row 0, t0 [k mod 256].
    c.raw8(0);
    c.raw8(0);
    c.raw8(0);       // t0 [0 0 0 0 1 2 ...]
    c.symbol(425);   // t0[425] = 422 mod 256 = 166, moved to the front
    c.symbol(425);   // t166[425] = (166 + 425) mod 256 = 79; t166 [79 166 167 ...]
    c.raw8(5);       // t79 [5 79 80 ...]
    // Row 1, context 0 again.
    c.symbol(0);     // 166
    c.symbol(1);     // t166[1] = 166; t166 [166 79 167 ...]
    c.symbol(1);     // 79; t166 [79 166 ...]
    c.symbol(0);     // t79[0] = 5
    c.raw16(0x0107); // the byte 7
    c.copy(0, 0);    // one byte left in the row: 7
    s.code = c.finish();
    const bytes pixels = {0, 0, 0, 166, 79, 5, 166, 166, 79, 5, 7, 7};
    struct row {
        uint16_t table_size;
        ERRCODE want;
    };
    for (const row& r : {row{300, ERR_CORRUPT}, row{425, ERR_CORRUPT}, row{426, ERR_OK}, row{427, ERR_OK},
                         row{4000, ERR_OK}, row{65535, ERR_OK}}) {
        SCOPED_TRACE(r.table_size);
        s.table_size = r.table_size;
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(gdt8_file(s), &pic), r.want);
        if (r.want != ERR_OK) continue;
        expected_picture e = expected(6, 2, 8, 0);
        e.palette = quads(s.palette);
        e.pixels = pixels;
        expect_picture(pic, e);
    }
}

TEST(gdt, the_picture_past_the_end_of_its_code_is_colour_0) {
    plugin_runner p("pinpaigdt-pic");
    gdt8_fields s = eight_bit(6, 5);
    s.contexts = 8;
    s.table_size = 8;
    s.distances = {{-1, 0}, {0, 1}};
    s.palette = palette_rgb(8);
    // Row 0 for every case: 15 + 10 bits.
    auto row0 = [](gdt_codes& c) {
        c.raw8(7);     // t0 [7 0 1 ...], context 7
        c.copy(0, 3);  // five more of it
    };
    struct end_case {
        const char* what;
        void (*codes)(gdt_codes&);
        size_t code_bytes;  // the code cut to this length
        bytes pixels;       // top row first
    };
    const std::vector<end_case> cases = {
        {"the data ends at the end of a row",
         [](gdt_codes& c) {
             c.copy(1, 4);  // row 1: six from the row above
             c.symbol(0);   // row 2: t0[0] = 7
             c.symbol(3);   // t7 [7 0 1 2 ...] -> 2
             c.copy(1, 0);  // two from above: 7 7
             c.symbol(1);   // t2 [2 3 ...] -> 3
             c.copy(0, 3);  // five wanted, one left in the row
         },
         8,
         {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 2, 7, 7, 3, 3}},
        {"the data ends inside a row",
         [](gdt_codes& c) { c.copy(1, 0); },  // row 1: two from above, the last bits of the word
         4,
         {7, 7, 7, 7, 7, 7, 7, 7}},
        {"a copy cut short by the end reads its missing bits as 0 and is the last code",
         [](gdt_codes& c) { c.copy(1, 5); },  // the three low bits of its number are past the end: 2 + 2 bytes
         4,
         {7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
    };
    for (const end_case& k : cases) {
        SCOPED_TRACE(k.what);
        gdt_codes c;
        row0(c);
        k.codes(c);
        s.code = c.finish();
        ASSERT_GE(s.code.size(), k.code_bytes);
        if (s.code.size() == k.code_bytes) {
            ASSERT_EQ(c.bits(), 8 * k.code_bytes);  // no filler bits in the file
        }
        s.code.resize(k.code_bytes);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(gdt8_file(s), &pic), ERR_OK);
        expected_picture e = expected(6, 5, 8, 0);
        e.palette = quads(s.palette);
        e.pixels = k.pixels;
        e.pixels.resize(6 * 5, 0);
        expect_picture(pic, e);
    }
    // A coded index plane stops as well: the pixels the code does not reach are black, not the colour of index 0.
    gdt24_fields t;
    t.width = 4;
    t.height = 5;
    t.coded = true;
    t.map = {0};
    t.palettes = {{gdt_word(31, 0, 0), gdt_word(0, 31, 0), gdt_word(0, 0, 31), gdt_word(31, 31, 31)}};
    t.distances = {{0, 1}};
    gdt_codes d;
    d.raw8(2);      // row 0: 2, context 2
    d.symbol(0);    // t2[0] = 2
    d.symbol(1);    // t2 [2 3 ...] -> 3; t2 [3 2 4 ...]
    d.symbol(0);    // t3[0] = 3
    d.copy(0, 2);   // row 1: five wanted from above, four in the row
    d.symbol(1);    // row 2: t0 [2 0 1 ...] -> 0; t0 [0 2 1 ...]
    d.raw8(1);      // 1; t0 [1 0 2 1 ...]
    d.symbol(1);    // t1 [1 2 ...] -> 2
    d.symbol(0);    // t2[0] = 3
    d.symbol(2);    // row 3: t0[2] = 2, the last code
    ASSERT_EQ(d.bits(), 64u);
    t.data = d.finish();
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(gdt24_file(t), &pic), ERR_OK);
    expected_picture e = expected(4, 5, 24, 15);
    for (uint8_t i : {2, 2, 3, 3, 2, 2, 3, 3, 0, 1, 2, 3, 2}) {
        const bytes col = colour(t.palettes[0][i], false);
        e.pixels.insert(e.pixels.end(), col.begin(), col.end());
    }
    e.pixels.resize(4 * 5 * 3, 0);
    expect_picture(pic, e);
}

TEST(gdt, progress_reaches_every_row_past_the_end_of_the_code) {
    plugin_runner p("pinpaigdt-pic");
    gdt8_fields s = eight_bit(10, 50);
    gdt_codes c;
    for (int row = 0; row < 3; row++) {
        c.symbol(1);
        c.copy(0, 7);  // nine more, one back
    }
    c.symbol(2);  // row 3, then the data ends
    s.code = c.finish();
    const bytes file = gdt8_file(s);
    struct run {
        int cancel_at;  // -1: never
        ERRCODE want;
        std::vector<int> reports;
    };
    for (const run& r : {run{-1, ERR_OK, {0, 16, 32, 48, 50}}, run{16, ERR_CANCELLED, {0, 16, 50}}}) {
        SCOPED_TRACE(r.cancel_at);
        progress_recorder rec(r.cancel_at);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(file, &pic, test_host().cb()), r.want);
        EXPECT_EQ(rec.done(), r.reports);
        for (const auto& report : rec.reports) EXPECT_EQ(report.second, 50);
    }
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
        gdt8_fields s = eight_bit(8, 2);
        gdt_codes c;
        r.codes(c);
        s.code = c.finish();
        s.code.resize(64, 0);
        EXPECT_EQ(p.is_supported(gdt8_file(s)), ERR_OK);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(gdt8_file(s), &pic), ERR_CORRUPT);
    }
}

TEST(gdt, tiles_over_a_raw_index_plane_in_both_colour_depths) {
    plugin_runner p("pinpaigdt-pic");
    for (bool sixteen : {false, true}) {
        SCOPED_TRACE(sixteen);
        gdt24_fields s;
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
    gdt24_fields s;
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
    gdt8_fields eight = eight_bit(2, 1);
    eight.code = bytes(8, 0);
    gdt24_fields raw;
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
        gdt8_fields s = eight;
        change(s);
        rows.push_back({what, gdt8_file(s)});
    };
    auto e24 = [&](auto change, const char* what) {
        gdt24_fields s = raw;
        change(s);
        rows.push_back({what, gdt24_file(s)});
    };
    e8([](gdt8_fields& s) { s.depth = 24; }, "type 0 with depth 24");
    e8([](gdt8_fields& s) { s.type = 1; }, "type 1");
    e8([](gdt8_fields& s) { s.contexts = 0; }, "T = 0");
    e8([](gdt8_fields& s) { s.table_size = 0; }, "L = 0");
    e8([](gdt8_fields& s) { s.entries_field = 0; }, "no palette entries");
    e8([](gdt8_fields& s) { s.entries_field = 257; }, "257 palette entries");
    e8([](gdt8_fields& s) { s.width = 0; }, "width 0");
    e8([](gdt8_fields& s) { s.height = 0x8000; }, "height 0x8000");
    e24([](gdt24_fields& s) { s.depth = 8; }, "type 2 with depth 8");
    e24([](gdt24_fields& s) { s.across = 1; }, "one tile across for 17 pixels");
    e24([](gdt24_fields& s) { s.data.push_back(0); }, "a raw plane one byte long");
    e24([](gdt24_fields& s) { s.data.pop_back(); }, "a raw plane one byte short");
    e24([](gdt24_fields& s) { s.palettes.clear(); }, "no palettes");
    e24([](gdt24_fields& s) { s.palettes.assign(1001, {1}); }, "1001 palettes");
    e24([](gdt24_fields& s) { s.total = 0; }, "a total of 0");
    e24([](gdt24_fields& s) { s.palettes.push_back({}); }, "an empty palette");
    e24([](gdt24_fields& s) { s.coded = true; s.data = bytes(8, 0); }, "coded without distances");
    e24([](gdt24_fields& s) { s.coded = true; s.distances = {{0, 1}, {1, 1}}; s.data = bytes(4, 0); }, "coded, 4 x N bytes after N");
    gdt8_fields cut = eight;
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

TEST(gdt, more_contexts_than_the_code_can_reach_are_refused) {
    // A row starts in context 0 and each symbol, three bits at least, may lead to one more: a code of w words
    // reaches at most 1 + ceil(32 w / 3) contexts. Up to 256 contexts are always allowed.
    plugin_runner p("pinpaigdt-pic");
    struct row {
        const char* what;
        uint16_t contexts, table_size;
        size_t code_bytes;
        ERRCODE want;
    };
    const row rows[] = {
        {"30000 x 30000 tables from one word", 30000, 30000, 4, ERR_NOT_SUPPORTED},
        {"300 contexts from 27 words (reaching 289)", 300, 4, 108, ERR_NOT_SUPPORTED},
        {"300 contexts from 28 words, the last a byte (reaching 300)", 300, 4, 109, ERR_OK},
        {"300 contexts from 28 words (reaching 300)", 300, 4, 112, ERR_OK},
        {"256 contexts of 65535 entries from one word", 256, 65535, 4, ERR_OK},
        {"1000 contexts of 65535 entries from 93 words (reaching 993)", 1000, 65535, 372, ERR_NOT_SUPPORTED},
        {"1000 contexts of 65535 entries from 94 words (reaching 1004)", 1000, 65535, 376, ERR_OK},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        gdt8_fields s = eight_bit(4, 2);
        s.contexts = r.contexts;
        s.table_size = r.table_size;
        s.code = bytes(r.code_bytes, 0);  // zero bits: symbols of entry 0
        const bytes file = gdt8_file(s);
        EXPECT_EQ(p.is_supported(file), r.want);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(file, &pic), r.want);
    }
}

TEST(gdt, cancelling_frees_the_picture) {
    plugin_runner p("pinpaigdt-pic");
    gdt8_fields s = eight_bit(16, 64);
    s.code = bytes(512, 0);
    progress_recorder host(16);
    vmx::picture pic;
    EXPECT_EQ(p.get_picture(gdt8_file(s), &pic, test_host().cb()), ERR_CANCELLED);
}

TEST(gdt, truncated_or_damaged_files_give_a_result) {
    plugin_runner p("pinpaigdt-pic");
    damage_sweep how;
    how.allowed = {ERR_NOT_SUPPORTED, ERR_CORRUPT};
    gdt8_fields s = eight_bit(6, 3);
    gdt_codes c;
    for (int i = 0; i < 6; i++) c.symbol((uint32_t)i % 4);
    c.copy(1, 4);
    c.copy(2, 0);
    c.raw16(0x0203);
    for (int i = 0; i < 5; i++) c.symbol(1);
    s.code = c.finish();
    sweep_damaged_inputs(p, gdt8_file(s), how);
    gdt24_fields t;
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
