// pd7-pic and pd8-pic through the host: one and two parts, every code of both tables, the work area's edges, the
// header and end rules, and cut or damaged files.
#include <array>

#include "packed_pictures.h"
#include "pd_writer.h"

namespace {

using unit = std::array<uint8_t, 4>;

// The units of column c of a decoded picture `columns` units wide, top row first.
std::vector<unit> column_units(const vmx::picture& pic, uint32_t c) {
    const BITMAPINFOHEADER& h = pic.info()->header;
    const uint32_t stride = (uint32_t)h.biWidth / 2, rows = (uint32_t)h.biHeight;
    std::vector<unit> out;
    for (uint32_t r = 0; r < rows; r++) {
        const BYTE* px = pic.bits() + (size_t)(rows - 1 - r) * stride + 4 * c;
        unit u{};
        for (int k = 0; k < 8; k++) {
            uint8_t v = (uint8_t)(k % 2 ? px[k / 2] & 15 : px[k / 2] >> 4);
            for (int plane = 0; plane < 4; plane++)
                if (v >> plane & 1) u[plane] |= (uint8_t)(0x80 >> k);
        }
        out.push_back(u);
    }
    return out;
}

pd_part pattern_part(uint32_t entries, uint16_t x, uint16_t w, uint16_t rows, uint32_t seed) {
    pd_part p;
    p.x = x;
    p.w = w;
    p.h = rows;
    p.y = 3;
    for (int i = 0; i < 16; i++) p.colours[i] = (uint16_t)((i * 7 % 16) << 8 | (i * 3 % 16) << 4 | (15 - i));
    bytes pixels = pattern_indices(8u * w, rows, 16, seed);
    p.table = pd_table(entries);
    p.codes = pd_encode(pd_units(pixels, w, rows), w, rows, p.table);
    return p;
}

std::vector<RGBQUAD> pd_palette(const std::vector<uint16_t>& colours) {
    std::vector<RGBQUAD> out;
    for (uint16_t v : colours)
        out.push_back(RGBQUAD{(BYTE)((v & 15) * 17), (BYTE)((v >> 8 & 15) * 17), (BYTE)((v >> 4 & 15) * 17), 0});
    return out;
}

TEST(pd_pics, one_and_two_parts) {
    for (const char* name : {"pd7-pic", "pd8-pic"}) {
        plugin_runner p(name);
        const uint32_t entries = name[2] == '7' ? 16 : 24;
        SCOPED_TRACE(name);
        // One part.
        pd_part one = pattern_part(entries, 5, 3, 37, 1);
        bytes pixels = pattern_indices(24, 37, 16, 1);
        bytes file = make_pd(one);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        expected_picture e;
        e.left = 40;
        e.top = 3;
        e.width = 24;
        e.height = 37;
        e.bit_count = 4;
        e.palette = pd_palette(one.colours);
        e.pixels = pixels;
        expect_picture(got, e);

        // Two parts: 200 rows, then 30 more from a part of its own.
        pd_part top = pattern_part(entries, 2, 4, 200, 2);
        top.h = 230;
        pd_part bottom = pattern_part(entries, 2, 4, 30, 3);
        bottom.colours = std::vector<uint16_t>(16, 0x0F0F);  // tested, not used
        file = make_pd(top, &bottom);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        e.left = 16;
        e.width = 32;
        e.height = 230;
        e.palette = pd_palette(top.colours);
        e.pixels = pattern_indices(32, 200, 16, 2);
        bytes more = pattern_indices(32, 30, 16, 3);
        e.pixels.insert(e.pixels.end(), more.begin(), more.end());
        expect_picture(got, e);
    }
}

// A one-column part of `rows` rows with hand-made codes and the table 0xE0.. of `entries`.
vmx::picture decode_codes(plugin_runner& p, uint32_t entries, uint16_t rows, const bytes& codes, uint16_t x = 1,
                          uint16_t w = 1) {
    pd_part part;
    part.x = x;
    part.w = w;
    part.h = rows;
    part.table = pd_table(entries);
    part.codes = codes;
    bytes file = make_pd(part);
    file.resize(std::max<size_t>(file.size(), 67), 0);  // a file is 67 bytes at least; decoding reads no further
    vmx::picture got;
    EXPECT_EQ(p.get_picture(file, &got), ERR_OK);
    return got;
}

TEST(pd_pics, literals_and_copies) {
    for (const char* name : {"pd7-pic", "pd8-pic"}) {
        SCOPED_TRACE(name);
        plugin_runner p(name);
        const uint32_t entries = name[2] == '7' ? 16 : 24;
        // A literal whose plane-3 byte is not a code; one that is, written twice; copies of 1 to 4 units from row 0
        // (code bytes 0xE1 to 0xE4) and a copy of 6 by code 0. Rows: 1 + 1 + 1 + 2 + 3 + 4 + 6 = 18.
        const bytes codes = {0x11, 1, 2, 3, 0xE5, 0xE5, 4, 5, 6, 0xE1, 0, 0xE2, 1, 0xE3, 0, 0xE4, 1, 0xE0, 2, 0x05};
        vmx::picture got = decode_codes(p, entries, 18, codes);
        ASSERT_NE(got.bits(), nullptr);
        const unit a = {1, 2, 3, 0x11}, b = {4, 5, 6, 0xE5};
        std::vector<unit> want = {a, b, a, b, a, a, b, a, b, a, b, a};
        // Code 0 from row 2: the source row runs on with the destination, so the copy repeats what it writes.
        for (uint32_t k = 0; k < 6; k++) want.push_back(want[2 + k]);
        EXPECT_EQ(column_units(got, 0), want);

        // Copies from the column to the left (codes 0xE5.. take n - 4 units; code 0 with bit 7 of g), and from the
        // column left of column 0, outside the work area: zero units.
        bytes two = {0x11, 1, 2, 3, 0x12, 4, 5, 6, 0x13, 7, 8, 9};
        two.insert(two.end(), {0xE6, 0, 0xE0, 0, 0x80});
        vmx::picture left = decode_codes(p, entries, 3, two, 0, 2);
        std::vector<unit> col0 = {{1, 2, 3, 0x11}, {4, 5, 6, 0x12}, {7, 8, 9, 0x13}};
        EXPECT_EQ(column_units(left, 0), col0);
        EXPECT_EQ(column_units(left, 1), (std::vector<unit>{col0[0], col0[1], col0[0]}));
        vmx::picture outside = decode_codes(p, entries, 2, {0xE5, 0, 0x11, 1, 2, 3}, 0, 1);
        EXPECT_EQ(column_units(outside, 0), (std::vector<unit>{{0, 0, 0, 0}, {1, 2, 3, 0x11}}));
    }
}

TEST(pd_pics, twin_plane_codes_of_pd7) {
    plugin_runner p("pd7-pic");
    const uint8_t j = 0x21, p0 = 0x32, p1 = 0x43, p2 = 0x54, p3 = 0x65, p4 = 0x76;
    struct row {
        uint32_t n;
        unit first, second;
    };
    const row rows[] = {{9, {j, p0, p1, 0}, {p2, p3, p4, 0}}, {10, {j, j, p0, 0}, {p1, p1, p2, 0}},
                        {11, {p0, j, j, 0}, {p2, p1, p1, 0}}, {12, {j, p0, j, 0}, {p1, p2, p1, 0}},
                        {13, {0, j, p0, 0}, {0, p1, p2, 0}},  {14, {j, 0, p0, 0}, {p1, 0, p2, 0}},
                        {15, {j, p0, 0, 0}, {p1, p2, 0, 0}}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.n);
        bytes codes = {(uint8_t)(0xE0 + r.n), j, p0, p1, p2};
        if (r.n == 9) codes.insert(codes.end(), {p3, p4});
        vmx::picture got = decode_codes(p, 16, 2, codes);
        EXPECT_EQ(column_units(got, 0), (std::vector<unit>{r.first, r.second}));
    }
}

TEST(pd_pics, fill_twin_plane_and_shift_codes_of_pd8) {
    plugin_runner p("pd8-pic");
    // Code 9 with j = 0xF0, g = 0xAA: F = 0x0F, every plane 0xAA; code 10 with j = 0x55 then gives 0x55 in every
    // plane; code 9 with j = 0x7E (F = 0x81): plane 0 g, plane 3 ~g; code 11 two units with that mode.
    bytes codes = {0xE9, 0xF0, 0xAA, 0xEA, 0x55, 0xE9, 0x7E, 0x3C, 0xEB, 0x0F, 0xF0};
    vmx::picture got = decode_codes(p, 24, 5, codes);
    EXPECT_EQ(column_units(got, 0), (std::vector<unit>{{0xAA, 0xAA, 0xAA, 0xAA},
                                                        {0x55, 0x55, 0x55, 0x55},
                                                        {0x3C, 0, 0, 0xC3},
                                                        {0x0F, 0, 0, 0xF0},
                                                        {0xF0, 0, 0, 0x0F}}));
    // Codes 12-21 from j p0 p1 and p2 p3 p4.
    const uint8_t j = 0x21, q0 = 0x32, q1 = 0x43, q2 = 0x54, q3 = 0x65, q4 = 0x76;
    const unit want[10][2] = {
        {{j, j, q0, q1}, {q2, q2, q3, q4}}, {{j, q0, j, q1}, {q2, q3, q2, q4}}, {{j, q0, q1, j}, {q2, q3, q4, q2}},
        {{j, q0, q0, q1}, {q2, q3, q3, q4}}, {{j, q0, q1, q0}, {q2, q3, q4, q3}}, {{j, q0, q1, q1}, {q2, q3, q4, q4}},
        {{0, j, q0, q1}, {0, q2, q3, q4}},   {{j, 0, q0, q1}, {q2, 0, q3, q4}},   {{j, q0, 0, q1}, {q2, q3, 0, q4}},
        {{j, q0, q1, 0}, {q2, q3, q4, 0}}};
    for (uint32_t n = 12; n <= 21; n++) {
        SCOPED_TRACE(n);
        vmx::picture twin = decode_codes(p, 24, 2, {(uint8_t)(0xE0 + n), j, q0, q1, q2, q3, q4});
        EXPECT_EQ(column_units(twin, 0), (std::vector<unit>{want[n - 12][0], want[n - 12][1]}));
    }
    // Code 22 with j = 1 on {0x80, 0x01, 0x40, 0xC0} gives {0xC0, 0x00, 0x20, 0xE0}. Code 23 with j = 1 on it
    // gives {0x00, 0x03, 0x80, 0x80}, and with j = 9 on that keeps shifting in each plane's bit 0: {0, 0xFF, 0, 0}.
    // Code 22 at row 0 of column 0 shifts the zero unit before the area.
    const bytes a = {0xC0, 0x80, 0x01, 0x40};  // the literal {0x80, 0x01, 0x40, 0xC0}
    bytes shifts = a;
    shifts.insert(shifts.end(), {0xF6, 1});
    shifts.insert(shifts.end(), a.begin(), a.end());
    shifts.insert(shifts.end(), {0xF7, 1, 0xF7, 9});
    vmx::picture shifted = decode_codes(p, 24, 5, shifts, 0, 1);
    EXPECT_EQ(column_units(shifted, 0), (std::vector<unit>{{0x80, 0x01, 0x40, 0xC0},
                                                          {0xC0, 0x00, 0x20, 0xE0},
                                                          {0x80, 0x01, 0x40, 0xC0},
                                                          {0x00, 0x03, 0x80, 0x80},
                                                          {0x00, 0xFF, 0x00, 0x00}}));
    vmx::picture first = decode_codes(p, 24, 1, {0xF6, 3}, 0, 1);
    EXPECT_EQ(column_units(first, 0), (std::vector<unit>{{0, 0, 0, 0}}));
}

TEST(pd_pics, the_work_areas_edges) {
    plugin_runner p("pd8-pic");
    // A two-unit code whose first unit ends the last column: the second is dropped and the part ends.
    vmx::picture two = decode_codes(p, 24, 1, {0xEC, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(column_units(two, 0), (std::vector<unit>{{1, 1, 2, 3}}));
    EXPECT_EQ(p.is_supported([] {
                  pd_part part;
                  part.x = 1;
                  part.table = pd_table(24);
                  part.codes = {0xEC, 1, 2, 3, 4, 5, 6};
                  return make_pd(part);
              }()),
              ERR_OK);
    // Column 79, 200 rows: 100 literals, then a copy of 128 units from row 255 of the column to the left, that is
    // from row 55 of column 79 on: rows 100-199 repeat rows 55-154 as they are written, and the last 28 units
    // would fall past the end of the work area and are dropped.
    bytes codes;
    for (int r = 0; r < 100; r++) codes.insert(codes.end(), {0x10, (uint8_t)r, 0, 0});
    codes.insert(codes.end(), {0xE0, 0xFF, 0xFF});
    pd_part part;
    part.x = 79;
    part.w = 1;
    part.h = 200;
    part.table = pd_table(24);
    part.codes = codes;
    vmx::picture got;
    ASSERT_EQ(p.get_picture(make_pd(part), &got), ERR_OK);
    std::vector<unit> want;
    for (uint8_t r = 0; r < 100; r++) want.push_back({r, 0, 0, 0x10});
    for (uint32_t r = 100; r < 200; r++) want.push_back(want[r - 45]);
    EXPECT_EQ(column_units(got, 0), want);
    EXPECT_EQ(p.is_supported(make_pd(part)), ERR_OK);
    // In column 79 a copy from row 250 of its own column reads past the end of the work area: zero units.
    vmx::picture past = decode_codes(p, 24, 3, {0x10, 1, 2, 3, 0xE2, 250}, 79, 1);
    EXPECT_EQ(column_units(past, 0), (std::vector<unit>{{1, 2, 3, 0x10}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
}

TEST(pd_pics, heights_of_the_two_formats) {
    // One part with h = 300: PD7 shows the 200 rows it decodes, PD8 keeps 300 with 100 black rows at the bottom.
    for (const char* name : {"pd7-pic", "pd8-pic"}) {
        SCOPED_TRACE(name);
        plugin_runner p(name);
        pd_part part = pattern_part(name[2] == '7' ? 16 : 24, 0, 2, 200, 4);
        part.h = 300;
        vmx::picture got;
        ASSERT_EQ(p.get_picture(make_pd(part), &got), ERR_OK);
        const bool pd7 = name[2] == '7';
        EXPECT_EQ(got.info()->header.biHeight, pd7 ? 200 : 300);
        bytes block = pixel_block(pattern_indices(16, 200, 16, 4), 16, 200, 4);
        const size_t offset = pd7 ? 0 : 100 * 8;
        EXPECT_EQ(bytes(got.bits() + offset, got.bits() + offset + block.size()), block);
        if (!pd7) {
            EXPECT_EQ(bytes(got.bits(), got.bits() + offset), bytes(offset, 0));
        }
    }
    // Two parts whose rows pass h: PD7 makes room for them all (10 + 20 rows for h = 10); PD8 refuses any sum
    // other than h.
    pd_part top = pattern_part(16, 0, 1, 10, 5);
    pd_part bottom = pattern_part(16, 0, 1, 20, 6);
    plugin_runner pd7("pd7-pic");
    vmx::picture got;
    ASSERT_EQ(pd7.get_picture(make_pd(top, &bottom), &got), ERR_OK);
    EXPECT_EQ(got.info()->header.biHeight, 30);
    bytes both = pattern_indices(8, 10, 16, 5), more = pattern_indices(8, 20, 16, 6);
    both.insert(both.end(), more.begin(), more.end());
    EXPECT_EQ(bytes(got.bits(), got.bits() + 120), pixel_block(both, 8, 30, 4));
    plugin_runner pd8("pd8-pic");
    pd_part top8 = pattern_part(24, 0, 1, 10, 5), bottom8 = pattern_part(24, 0, 1, 20, 6);
    EXPECT_EQ(pd8.is_supported(make_pd(top8, &bottom8)), ERR_NOT_SUPPORTED);
    top8.h = 30;
    EXPECT_EQ(pd8.is_supported(make_pd(top8, &bottom8)), ERR_NOT_SUPPORTED);  // the first part is then 30 rows
    pd_part full8 = pattern_part(24, 0, 1, 200, 5);
    full8.h = 220;
    EXPECT_EQ(pd8.is_supported(make_pd(full8, &bottom8)), ERR_OK);
    full8.h = 221;
    EXPECT_EQ(pd8.is_supported(make_pd(full8, &bottom8)), ERR_NOT_SUPPORTED);
    // A second part wider than the first shows only the picture's columns in each row.
    pd_part narrow = pattern_part(16, 0, 1, 4, 7), wide = pattern_part(16, 0, 3, 4, 8);
    ASSERT_EQ(pd7.get_picture(make_pd(narrow, &wide), &got), ERR_OK);
    EXPECT_EQ(got.info()->header.biWidth, 8);
    bytes top_rows = pattern_indices(8, 4, 16, 7), wide_rows = pattern_indices(24, 4, 16, 8);
    for (uint32_t r = 0; r < 4; r++)
        top_rows.insert(top_rows.end(), wide_rows.begin() + 24 * r, wide_rows.begin() + 24 * r + 8);
    EXPECT_EQ(bytes(got.bits(), got.bits() + 32), pixel_block(top_rows, 8, 8, 4));
}

TEST(pd_pics, refusals) {
    for (const char* name : {"pd7-pic", "pd8-pic"}) {
        SCOPED_TRACE(name);
        plugin_runner p(name);
        const bool pd7 = name[2] == '7';
        pd_part part = pattern_part(pd7 ? 16 : 24, 2, 2, 20, 9);
        const bytes valid = make_pd(part);
        ASSERT_EQ(p.is_supported(valid), ERR_OK);
        expect_refused(p, valid, {
            {"x 80", [](bytes& f) { set_u16(f, 2, 80); }},
            {"x + w 81", [](bytes& f) { set_u16(f, 2, 79); }},
            {"y 400", [](bytes& f) { set_u16(f, 4, 400); }},
            {"w 0", [](bytes& f) { set_u16(f, 6, 0); }},
            {"w 81", [](bytes& f) { set_u16(f, 6, 81); }},
            {"h 0", [](bytes& f) { set_u16(f, 8, 0); }},
            {"h 401", [](bytes& f) { set_u16(f, 8, 401); }},
            {"a colour word of 0x1000", [](bytes& f) { set_u16(f, 10 + 2 * 5, 0x1000); }},
            {"second part at 66", [](bytes& f) { set_u16(f, 0, 66); }},
            {"second part too near the end", [](bytes& f) { set_u16(f, 0, (uint32_t)f.size() - 64); }},
            {"66 bytes", [](bytes& f) { f.resize(66); }},
            {"128001 bytes", [](bytes& f) { f.resize(128001); }},
        });
        // The codes are walked by the check only.
        bytes cut = valid;
        cut.pop_back();
        EXPECT_EQ(p.is_supported(cut), ERR_NOT_SUPPORTED);
        // Spare bytes after the codes: PD7 allows 4, PD8 one.
        bytes spare = valid;
        spare.insert(spare.end(), pd7 ? 4 : 1, 0);
        EXPECT_EQ(p.is_supported(spare), ERR_OK);
        spare.push_back(0);
        EXPECT_EQ(p.is_supported(spare), ERR_NOT_SUPPORTED);
        // PD8 also limits y + h.
        bytes low = valid;
        set_u16(low, 4, 390);
        EXPECT_EQ(p.is_supported(low), pd7 ? ERR_OK : ERR_NOT_SUPPORTED);

        // The second part's header.
        pd_part top = pattern_part(pd7 ? 16 : 24, 0, 1, 200, 1), bottom = pattern_part(pd7 ? 16 : 24, 0, 1, 10, 2);
        top.h = 210;
        ASSERT_EQ(p.is_supported(make_pd(top, &bottom)), ERR_OK);
        for (auto change : std::vector<std::function<void(pd_part&)>>{
                 [](pd_part& b) { b.x = 80; }, [](pd_part& b) { b.y = 400; }, [](pd_part& b) { b.w = 0; },
                 [](pd_part& b) { b.x = 79, b.w = 2; }, [](pd_part& b) { b.h = 201; },
                 [](pd_part& b) { b.colours[3] = 0x1000; }}) {
            pd_part b = bottom;
            change(b);
            EXPECT_EQ(p.is_supported(make_pd(top, &b)), ERR_NOT_SUPPORTED);
        }
    }
}

TEST(pd_pics, damaged_files_and_cancel) {
    for (const char* name : {"pd7-pic", "pd8-pic"}) {
        SCOPED_TRACE(name);
        plugin_runner p(name);
        const uint32_t entries = name[2] == '7' ? 16 : 24;
        pd_part top = pattern_part(entries, 1, 2, 200, 1), bottom = pattern_part(entries, 1, 2, 5, 2);
        top.h = 205;
        // Decoding does not walk the codes first: GetPicture may show a file whose codes the check refuses.
        damage_sweep how = refusals_only();
        how.step = 7;
        how.decode_checks_less = true;
        sweep_damaged_inputs(p, make_pd(top, &bottom), how);
        progress_recorder stop(10);
        vmx::picture got;
        EXPECT_EQ(p.get_picture(make_pd(pattern_part(entries, 0, 40, 20, 3)), &got), ERR_CANCELLED);
    }
}

}  // namespace
