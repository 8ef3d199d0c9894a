// The CHD plug-in through the host: the four row codings, positions, shared and per-picture palettes, the Ylz
// container, refusals and cancelling.
#include "chd_writer.h"
#include "multi_sheets.h"
#include "ylz_writer.h"

namespace {

// The games' scramble values.
constexpr uint8_t BYTE_KEY = 0xE6;
constexpr uint16_t FLAG_KEY = 0xE6E6;

bytes run_pixels(size_t n, uint8_t seed) {
    bytes b;
    for (size_t i = 0; i < n; i++) b.push_back((uint8_t)(seed + i * 3));
    return b;
}

// A sprite of w x h whose rows are a skip, a run, a skip, a run (each row a little different).
chd_sprite sprite(uint32_t w, uint32_t h, int32_t x, int32_t y, uint32_t coding, uint32_t k = 1) {
    chd_sprite s;
    s.width = w;
    s.height = h;
    s.x = x;
    s.y = y;
    s.coding = coding;
    s.k = k;
    for (uint32_t j = 0; j < h; j++) {
        const uint32_t a = j % 3, b = (w - a) / 2, c = 1 + j % 2;
        s.rows.push_back({{a, run_pixels(b, (uint8_t)(j * 11))}, {c, run_pixels(w - a - b - c, (uint8_t)(100 + j))}});
    }
    return s;
}

bytes colours(uint32_t n) {
    bytes b;
    for (uint32_t i = 0; i < n; i++) b.insert(b.end(), {(uint8_t)i, (uint8_t)(i * 5), (uint8_t)(255 - i)});
    return b;
}

std::vector<RGBQUAD> palette(const bytes& bgr, uint32_t from, uint32_t n) {
    std::vector<RGBQUAD> p;
    for (uint32_t i = from; i < from + n && i < from + 256; i++)
        p.push_back(RGBQUAD{bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2], 0});
    return p;
}

expected_picture expected(const chd_sprite& s, const std::vector<RGBQUAD>& pal) {
    expected_picture e = picture((int32_t)s.width, (int32_t)s.height, 8, chd_pixels(s));
    e.left = s.x < 0 ? -s.x : s.x;
    e.top = s.y < 0 ? -s.y : s.y;
    e.palette = pal;
    return e;
}

TEST(chd_multi, reads_rows_in_each_coding_with_positions_and_a_shared_palette) {
    plugin_runner p("chd-multi");
    const bytes bgr = colours(300);
    const auto pal = palette(bgr, 0, 256);  // only the first 256 of a larger N
    chd_sprite c1 = sprite(12, 5, -5, 7, 1), c2 = sprite(9, 4, 3, -2, 2), c3 = sprite(270, 2, 0, 0, 3, 2),
               c4 = sprite(300, 3, 1, 1, 4);
    // Coding 3 with k = 2: byte fields in two groups, u16 fields in the third, which no other coding reads.
    c3.rows = {{{1, run_pixels(3, 1)}, {1, run_pixels(2, 5)}, {255, run_pixels(8, 9)}},
               {{0, run_pixels(4, 2)}, {2, run_pixels(2, 6)}, {255, run_pixels(7, 10)}}};
    // Coding 4 escapes: a skip of the whole row of 300 (255, then the u16), a run of 280 (0, then the u16).
    c4.rows[1] = {{300, {}}};
    c4.rows[2] = {{20, run_pixels(280, 9)}};
    ASSERT_EQ(chd_row(c4.rows[1], 4), (bytes{255, 44, 1}));
    // A row that ends with a skip reaching the width.
    c1.rows[2] = {{2, run_pixels(4, 1)}, {6, {}}};
    chd_sprite empty;  // width 0: dropped
    empty.height = 3;
    const bytes file = chd_file({c1, std::nullopt, c2, empty, c3, c4}, bgr, bytes(7, 0xEE));
    expect_pictures(p, file, {expected(c1, pal), expected(c2, pal), expected(c3, pal), expected(c4, pal)});
}

TEST(chd_multi, gives_each_of_more_than_four_pictures_its_own_colours_when_they_divide_n) {
    plugin_runner p("chd-multi");
    const bytes bgr = colours(96);
    std::vector<std::optional<chd_sprite>> six;
    for (uint32_t i = 0; i < 6; i++) six.push_back(sprite(6 + i, 3, (int32_t)i, 0, 1 + i % 4, 1 + i % 3));
    std::vector<expected_picture> want;
    for (uint32_t i = 0; i < 6; i++) want.push_back(expected(*six[i], palette(bgr, 16 * i, 16)));
    expect_pictures(p, chd_file(six, bgr), want);

    // Five share all 96.
    six.pop_back();
    want.clear();
    for (uint32_t i = 0; i < 5; i++) want.push_back(expected(*six[i], palette(bgr, 0, 96)));
    expect_pictures(p, chd_file(six, bgr), want);
}

TEST(chd_multi, reads_the_ylz_container_and_reads_a_broken_one_as_it_stands) {
    plugin_runner p("chd-multi");
    const bytes bgr = colours(40);
    const chd_sprite a = sprite(20, 8, 2, 3, 1), b = sprite(16, 6, 0, 1, 4);
    const bytes file = chd_file({a, b}, bgr);
    const std::vector<expected_picture> want = {expected(a, palette(bgr, 0, 40)), expected(b, palette(bgr, 0, 40))};
    const bytes packed = ylz_pack(file, BYTE_KEY, FLAG_KEY);
    ASSERT_LT(packed.size(), file.size());
    expect_pictures(p, ylz_container(packed, (uint32_t)file.size()), want);

    // Codes placed by hand: literals, long matches of 6..9 and of 10..264 bytes, short matches of 2..5.
    ylz_code_writer w(BYTE_KEY, FLAG_KEY);
    bytes plain;
    size_t i = 0;
    auto copy = [&](uint32_t back, uint32_t n) {
        for (uint32_t j = 0; j < n; j++) plain.push_back(plain[plain.size() - back]);
        i += n;
    };
    while (i < file.size()) {
        const size_t left = file.size() - i;
        // Wherever the file repeats what stood at a given distance, a match of that kind; else a literal.
        bool done = false;
        for (uint32_t back : {1u, 2u, 4u, 12u, 256u}) {
            if (i < back) continue;
            uint32_t n = 0;
            while (n < 264 && n < left && file[i + n] == plain[plain.size() - back + n % back]) n++;
            if (n >= 6) {
                w.long_match(back, n);
                copy(back, n);
            } else if (n >= 2 && back <= 256) {
                w.short_match(back, n);
                copy(back, n);
            } else {
                continue;
            }
            done = true;
            break;
        }
        if (!done) {
            w.literal(file[i]);
            plain.push_back(file[i++]);
        }
    }
    w.end();
    ASSERT_EQ(plain, file);
    expect_pictures(p, ylz_container(w.data(), (uint32_t)file.size()), want);

    struct row {
        const char* what;
        bytes container;
    };
    ylz_code_writer before(BYTE_KEY, FLAG_KEY);
    before.literal('C');
    before.long_match(2, 3);
    before.end();
    bytes spare = packed;
    spare.insert(spare.end(), 8, 0);
    const row rows[] = {
        {"an unpacked size above what the data can give", ylz_container(packed, (uint32_t)packed.size() * 88 + 1)},
        {"an unpacked size one too small", ylz_container(packed, (uint32_t)file.size() - 1)},
        {"an unpacked size one too large", ylz_container(packed, (uint32_t)file.size() + 1)},
        {"eight bytes after the end code", ylz_container(spare, (uint32_t)file.size())},
        {"other keys", ylz_container(ylz_pack(file, BYTE_KEY ^ 1, FLAG_KEY), (uint32_t)file.size())},
        {"a copy before the start", ylz_container(before.data(), 4)},
        {"data cut short", ylz_container(bytes(packed.begin(), packed.end() - 4), (uint32_t)file.size())},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        expect_refused(p, r.container);
    }
}

TEST(chd_multi, reads_a_ylz_container_packed_and_scrambled_by_hand) {
    plugin_runner p("chd-multi");
    // A 2 x 1 sprite of the pixels AA BB (a skip of 0 and a count of 2 in byte fields), and one colour.
    const bytes plain = {
        0x43, 0x48, 0x44, 0x00, 0x01, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00,  // "CHD", 1 slot, colours at 40
        0x10, 0x00, 0x00, 0x00,                                                  // the sprite at 16
        0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                          // 2 x 1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // at 0, 0
        0x24, 0x00, 0x00, 0x00, 0x00, 0x02, 0xAA, 0xBB,                          // its row at 36
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33,        // 1 colour, nothing skipped
    };
    // Its codes, packed by hand. Before the scramble: flag word 0xB43F; literals 43 48 44 00 01 00; a short match
    // of 2 from 1 back (FF); literal 28; a long match of 3 from 4 back (FC F9); literal 10; a long match of 3 from
    // 4 back, whose second flag bit is the word's last, so flag word 0x7DAD comes before its FC F9; literal 02;
    // long match (FC F9); literal 01; long match (FC F9); a long match of 8 from 1 back (FF FE); literal 24; a long
    // match of 4 from 8 back (F8 FA); literals 02 AA BB 01; a long match of 7 from 20 back whose first flag bit is
    // the word's last, then flag word 0x000F and its bytes EC FD; literals 11 22 33, which fill the 51 bytes.
    // Every byte xored with 0xE6, each flag word with 0xE6E6:
    const bytes container = {
        0x59, 0x6C, 0x7A, 0x01, 0x33, 0x00, 0x00, 0x00,                          // the magic, 51 bytes unpacked
        0xD9, 0x52, 0xA5, 0xAE, 0xA2, 0xE6, 0xE7, 0xE6, 0x19, 0xCE, 0x1A, 0x1F, 0xF6,  //
        0x4B, 0x9B, 0x1A, 0x1F, 0xE4, 0x1A, 0x1F, 0xE7, 0x1A, 0x1F, 0x19, 0x18, 0xC2, 0x1E, 0x1C,  //
        0xE4, 0x4C, 0x5D, 0xE7, 0xE9, 0xE6, 0x0A, 0x1B, 0xF7, 0xC4, 0xD5,        //
    };
    expected_picture e = picture(2, 1, 8, {0xAA, 0xBB});
    e.palette = {RGBQUAD{0x11, 0x22, 0x33, 0}};
    expect_pictures(p, plain, {e});
    expect_pictures(p, container, {e});

    // The test writer, with the values the other tests use, scrambles the same codes alike.
    ylz_code_writer w(BYTE_KEY, FLAG_KEY);
    for (uint8_t b : {0x43, 0x48, 0x44, 0x00, 0x01, 0x00}) w.literal(b);
    w.short_match(1, 2);
    w.literal(0x28);
    w.long_match(4, 3);
    w.literal(0x10);
    w.long_match(4, 3);
    w.literal(0x02);
    w.long_match(4, 3);
    w.literal(0x01);
    w.long_match(4, 3);
    w.long_match(1, 8);
    w.literal(0x24);
    w.long_match(8, 4);
    for (uint8_t b : {0x02, 0xAA, 0xBB, 0x01}) w.literal(b);
    w.long_match(20, 7);
    for (uint8_t b : {0x11, 0x22, 0x33}) w.literal(b);
    EXPECT_EQ(ylz_container(w.data(), (uint32_t)plain.size()), container);
}

TEST(chd_multi, refuses_tables_sprites_and_rows_outside_the_rules) {
    plugin_runner p("chd-multi");
    const bytes bgr = colours(16);
    const chd_sprite a = sprite(8, 3, -4, 2, 1), b = sprite(8, 2, 0, 0, 2);
    chd_layout l;
    const bytes good = chd_file({a, b}, bgr, {}, &l);
    expect_pictures(p, good, {expected(a, palette(bgr, 0, 16)), expected(b, palette(bgr, 0, 16))});
    const uint32_t size = (uint32_t)good.size();
    const uint32_t sa = l.sprite_offsets[0], sb = l.sprite_offsets[1];
    struct row {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const row rows[] = {
        {"another magic", 0, 0x00444844},
        {"no slots", 4, 0},
        {"a slot table reaching the end", 4, (size - 12) / 4},
        {"a slot count whose table wraps in 32 bits", 4, 0x40000000},
        {"a palette at the end", 8, size},
        {"a palette leaving 8 bytes", 8, size - 8},
        {"a sprite inside the slot table", 12, 16},
        {"a sprite at the palette", 16, l.palette},
        {"width 0x8000", sa, 0x8000},
        {"|x| of 0x7FFF", sa + 8, 0x7FFF},
        {"the most negative x", sa + 8, 0x80000000u},
        {"the most negative y", sa + 12, 0x80000000u},
        {"|x| + width past 0x7FFF", sa + 8, (uint32_t)-(0x7FFF - 7)},
        {"a row table reaching the next sprite", sa + 4, (sb - sa - 16) / 4},
        {"a row inside the row table", sa + 16, sa + 16 + 11},
        {"a row at its bound", sa + 16, sa + 16 + 12 + 11},
        {"a first row one byte late", sa + 16, sa + 16 + 13},
        {"a palette block past the end", l.palette, 17},
        {"a skipped part past the end", l.palette + 4, 100},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        bytes f = good;
        set_u32(f, r.at, r.value);
        expect_refused(p, f);
    }
    // A skip past the width, and a run past it, in a row that is not the last.
    chd_sprite bad = a;
    bad.rows[0] = {{9, {}}, {0, {}}};
    expect_refused(p, chd_file({bad, b}, bgr));
    bad.rows[0] = {{0, run_pixels(9, 0)}};
    expect_refused(p, chd_file({bad, b}, bgr));
    // Every sprite empty.
    chd_sprite no_width, no_height;
    no_width.height = 2;
    no_height.width = 3;
    expect_refused(p, chd_file({no_width, no_height}, bgr));
}

TEST(chd_multi, reads_a_last_row_in_no_coding_as_the_row_before_and_stops_it_at_the_width) {
    plugin_runner p("chd-multi");
    const bytes bgr = colours(16);
    chd_sprite a = sprite(8, 3, 0, 0, 2);
    // The last row of the last sprite has a run of 10 in a row of 8 and a spare group: no coding reads it whole.
    a.rows[2] = {{0, run_pixels(10, 50)}, {1, run_pixels(3, 70)}};
    chd_sprite shown = a;
    shown.rows[2] = {{0, run_pixels(8, 50)}};
    expect_pictures(p, chd_file({a}, bgr), {expected(shown, palette(bgr, 0, 16))});
}

TEST(chd_multi, reads_a_last_row_in_no_coding_copying_what_fits_in_the_row_whatever_its_count) {
    plugin_runner p("chd-multi");
    const bytes bgr = colours(2);
    // The last row of the only sprite; the rows before it are in the coding given.
    struct row {
        const char* what;
        uint32_t width;
        uint32_t coding;
        chd_run last;
    };
    const row rows[] = {
        {"a count that the data holds, past the width", 8, 4, {0, run_pixels(10, 50)}},
        {"a count of 0xFFFF", 8, 4, {0, run_pixels(12, 50), 0xFFFF}},
        {"a count of 0xFFFF after a skip", 8, 4, {3, run_pixels(12, 50), 0xFFFF}},
        {"a count of 0xFFFF in 16-bit fields", 8, 2, {0, run_pixels(12, 50), 0xFFFF}},
        {"a count of 0xFFFF running past the end of the data", 64, 4, {0, run_pixels(4, 50), 0xFFFF}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        chd_sprite s = sprite(r.width, 3, 0, 0, r.coding);
        s.rows[2] = {r.last};
        chd_layout l;
        const bytes file = chd_file({s}, bgr, {}, &l);
        // From the skip on: the stored pixels, what follows them in the file (the palette block), then zeros.
        const size_t table = l.sprite_offsets[0] + 16;
        const size_t row_at = file[table + 8] | file[table + 9] << 8 | file[table + 10] << 16 | file[table + 11] << 24;
        const size_t after = row_at + chd_row({r.last}, r.coding).size();
        bytes shown(r.last.skip, 0);
        shown.insert(shown.end(), r.last.pixels.begin(), r.last.pixels.end());
        shown.insert(shown.end(), file.begin() + (ptrdiff_t)after, file.end());
        shown.resize(r.width, 0);
        chd_sprite want = s;
        want.rows[2] = {{0, shown}};
        expect_pictures(p, file, {expected(want, palette(bgr, 0, 2))});
    }
}

TEST(chd_multi, gives_slots_that_share_a_sprite_the_verdict_of_that_sprite) {
    plugin_runner p("chd-multi");
    const bytes bgr = colours(16);
    const auto pal = palette(bgr, 0, 16);
    const chd_sprite a = sprite(8, 3, 1, 2, 4), b = sprite(6, 2, 0, 0, 4);
    chd_sprite bad = a;
    bad.rows[1] = {{9, {}}};  // a skip past the width, in a row that is not the last
    // A last row in no coding: good with no sprite after it, bad with one.
    chd_sprite cut = a;
    cut.rows[2] = {{0, run_pixels(10, 50)}, {1, run_pixels(3, 70)}};
    chd_sprite cut_shown = cut;
    cut_shown.rows[2] = {{0, run_pixels(8, 50)}};
    const expected_picture pa = expected(a, pal), pb = expected(b, pal), pcut = expected(cut_shown, pal);

    // The file holds `first` and then b; each slot names one of them (0 or 1) or none (-1).
    struct row {
        const char* what;
        chd_sprite first;
        std::vector<int> slots;
        std::vector<expected_picture> want;  // none: refused
    };
    const row rows[] = {
        {"slots naming one sprite, one of them before the next sprite", a, {0, 0, 0, 1, -1, 0, 0},
         {pa, pa, pa, pb, pa, pa}},
        {"slots naming a sprite with a bad row", bad, {0, 0, 0, 1}, {}},
        {"slots naming a good sprite, then one naming a bad one", bad, {1, 1, 1, 0}, {}},
        {"slots naming a sprite whose last row fits no coding, with no sprite after it", cut, {0, 0}, {pcut, pcut}},
        {"the same sprite, once before the next sprite", cut, {0, 0, 1}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::optional<chd_sprite>> slots(r.slots.size());
        slots[0] = r.first;
        slots[1] = b;
        chd_layout l;
        bytes file = chd_file(slots, bgr, {}, &l);
        for (size_t i = 0; i < r.slots.size(); i++)
            set_u32(file, 12 + 4 * i, r.slots[i] < 0 ? 0 : l.sprite_offsets[(size_t)r.slots[i]]);
        if (r.want.empty())
            expect_refused(p, file);
        else
            expect_pictures(p, file, r.want);
    }

    // Forty thousand slots naming one sprite of 32,767 rows: the answer comes without checking it again for each.
    chd_sprite tall;
    tall.width = 1;
    tall.height = 0x7FFF;
    tall.coding = 4;
    tall.rows.assign(tall.height, {{1, {}}});
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "with a row past the width" : "well formed");
        if (broken) tall.rows[tall.height / 2] = {{2, {}}};
        std::vector<std::optional<chd_sprite>> slots(40000);
        slots[0] = tall;
        chd_layout l;
        bytes file = chd_file(slots, bgr, {}, &l);
        for (size_t i = 1; i < slots.size(); i++) set_u32(file, 12 + 4 * i, l.sprite_offsets[0]);
        EXPECT_EQ(p.is_supported(file), broken ? ERR_NOT_SUPPORTED : ERR_OK);
    }
}

TEST(chd_multi, cancels_anywhere_and_survives_cut_and_flipped_files) {
    plugin_runner p("chd-multi");
    const bytes bgr = colours(16);
    const bytes file = chd_file({sprite(8, 20, 0, 0, 1), sprite(9, 20, 0, 0, 4), sprite(10, 18, 0, 0, 3, 1)}, bgr);
    expect_cancels(p, file);
    sweep_damaged_inputs(p, file, {{ERR_NOT_SUPPORTED, ERR_CORRUPT}, 3});
    const bytes small = chd_file({sprite(8, 3, 0, 0, 1), sprite(6, 2, 0, 0, 4)}, bgr);
    sweep_damaged_inputs(p, ylz_container(ylz_pack(small, BYTE_KEY, FLAG_KEY), (uint32_t)small.size()),
                         {{ERR_NOT_SUPPORTED, ERR_CORRUPT}});
}

}  // namespace
