// The PTM plug-in through the host: text and binary block headers, cells cut from a sheet, the four TIM modes
// with each kind's colour order and transparency, the dlz container, refusals and cancelling.
#include <algorithm>
#include <cstring>

#include "dlz_writer.h"
#include "multi_sheets.h"
#include "ptm_writer.h"
#include "tim_writer.h"

namespace {

// 8-bit: a table of words whose index i is the word 0x20 + i (colour fields vary), pixels of value f(x, y).
std::vector<uint16_t> ramp_table(uint32_t entries) {
    std::vector<uint16_t> t;
    for (uint32_t i = 0; i < entries; i++) t.push_back((uint16_t)(0x421 * (i % 31) + 0x20 + i));
    return t;
}

RGBQUAD colour_of(uint16_t w, bool red_low) {
    BYTE lo = (BYTE)((w & 31) * 255 / 31), g = (BYTE)((w >> 5 & 31) * 255 / 31), hi = (BYTE)((w >> 10 & 31) * 255 / 31);
    return red_low ? RGBQUAD{hi, g, lo, 0} : RGBQUAD{lo, g, hi, 0};
}

std::vector<RGBQUAD> palette_of(const std::vector<uint16_t>& t, bool red_low) {
    std::vector<RGBQUAD> p;
    for (uint16_t w : t) p.push_back(colour_of(w, red_low));
    return p;
}

bytes index_pixels(uint32_t w, uint32_t h, uint32_t modulo) {
    bytes p;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) p.push_back((uint8_t)((x * 3 + y * 7) % modulo));
    return p;
}

// The part of top-down pixels (one byte each) at column x0, row y0.
bytes crop(const bytes& px, uint32_t w, uint32_t x0, uint32_t y0, uint32_t cw, uint32_t ch) {
    bytes out;
    for (uint32_t y = y0; y < y0 + ch; y++)
        for (uint32_t x = x0; x < x0 + cw; x++) out.push_back(px[y * w + x]);
    return out;
}

bytes tim8(uint32_t w, uint32_t h, const bytes& px, const std::vector<uint16_t>& table) {
    tim_fields t;
    t.mode = 1;
    t.tables = {table};
    t.units = (uint16_t)(w / 2);
    t.height = (uint16_t)h;
    t.rows = px;
    return tim_file(t);
}

expected_picture indexed(uint32_t w, uint32_t h, uint16_t bits, const bytes& px, const std::vector<RGBQUAD>& pal,
                         int32_t left, int32_t top, int32_t depth) {
    expected_picture e = picture((int32_t)w, (int32_t)h, bits, px);
    e.palette = pal;
    e.left = left;
    e.top = top;
    e.source_depth = depth;
    return e;
}

TEST(ptm_multi, cuts_cells_in_column_order_up_to_the_count) {
    plugin_runner p("ptm-multi");
    const auto table = ramp_table(256);
    const auto pal = palette_of(table, false);
    const bytes px = index_pixels(8, 6, 200);
    // A 2 x 2 grid of 4 x 3 cells at (5, 9), three of them: column 0 top, column 0 bottom, column 1 top.
    const bytes file = ptm_sheet_block(2, 2, 3, 5, 9, 9, 12, tim8(8, 6, px, table));
    expect_pictures(p, file,
                    {indexed(4, 3, 8, crop(px, 8, 0, 0, 4, 3), pal, 5, 9, 8),
                     indexed(4, 3, 8, crop(px, 8, 0, 3, 4, 3), pal, 5, 9, 8),
                     indexed(4, 3, 8, crop(px, 8, 4, 0, 4, 3), pal, 5, 9, 8)});

    // The "c n " form of the grid line reads its numbers two places earlier.
    bytes n_form = ptm_text_header("BlkFile   ", {ptm_c_line(2, 2, 3, true), ptm_o_line(5, 9, 9, 12),
                                                  ptm_p_line(256 + (uint32_t)tim8(8, 6, px, table).size()), "e"});
    const bytes tim = tim8(8, 6, px, table);
    n_form.insert(n_form.end(), tim.begin(), tim.end());
    EXPECT_EQ(pictures_of(p, n_form).size(), 3u);

    // A sheet taller than the grid gives its top rows to no cell; cells count from the bottom of the sheet.
    const bytes tall = index_pixels(8, 8, 200);
    expect_pictures(p, ptm_sheet_block(2, 2, 4, 0, 4, 0, 3, tim8(8, 8, tall, table)),
                    {indexed(4, 3, 8, crop(tall, 8, 0, 2, 4, 3), pal, 0, 0, 8),
                     indexed(4, 3, 8, crop(tall, 8, 0, 5, 4, 3), pal, 0, 0, 8),
                     indexed(4, 3, 8, crop(tall, 8, 4, 2, 4, 3), pal, 0, 0, 8),
                     indexed(4, 3, 8, crop(tall, 8, 4, 5, 4, 3), pal, 0, 0, 8)});
}

TEST(ptm_multi, hands_out_the_whole_sheet_for_one_cell_or_a_sheet_smaller_than_its_grid) {
    plugin_runner p("ptm-multi");
    const auto table = ramp_table(256);
    const auto pal = palette_of(table, false);
    const bytes px = index_pixels(8, 6, 250);
    const expected_picture whole = indexed(8, 6, 8, px, pal, 3, 4, 8);
    expect_pictures(p, ptm_sheet_block(2, 2, 1, 3, 7, 4, 7, tim8(8, 6, px, table)), {whole});
    // 2 x 2 cells of 5 x 3 need 10 columns: the TIM of 8 is one picture at (x1, y1).
    expect_pictures(p, ptm_sheet_block(2, 2, 4, 3, 8, 4, 7, tim8(8, 6, px, table)), {whole});
    expect_pictures(p, ptm_sheet_block(2, 4, 4, 3, 7, 4, 6, tim8(8, 6, px, table)), {whole});
}

TEST(ptm_multi, reads_four_bit_tables_and_makes_every_transparent_index_the_lowest) {
    plugin_runner p("ptm-multi");
    auto table = ramp_table(16);
    table[3] = 0;
    table[9] = 0;
    bytes px = index_pixels(8, 4, 16);
    tim_fields t;
    t.mode = 0;
    t.tables = {table, ramp_table(16)};  // only the first table is used
    t.units = 2;
    t.height = 4;
    t.rows = tim_rows4(px);
    expected_picture e = indexed(8, 4, 4, px, palette_of(table, false), 0, 0, 4);
    for (uint8_t& v : e.pixels)
        if (v == 9) v = 3;
    e.transparent[0] = 3;
    e.transparent[3] = 0;
    expect_pictures(p, ptm_sheet_block(1, 1, 1, 0, 8, 0, 4, tim_file(t)), {e});

    // One transparent entry: named, no pixel changed. Cells of a 4-bit sheet are cut nibble by nibble.
    table[9] = 0x1234;
    t.tables = {table};
    t.units = 3;  // 12 pixels a row, 9 of them in cells
    t.height = 2;
    bytes wide = index_pixels(12, 2, 16);
    t.rows = tim_rows4(wide);
    e = indexed(3, 2, 4, crop(wide, 12, 3, 0, 3, 2), palette_of(table, false), 0, 0, 4);
    e.transparent[0] = 3;
    e.transparent[3] = 0;
    expected_picture second = e;
    second.pixels = crop(wide, 12, 6, 0, 3, 2);
    expected_picture first = e;
    first.pixels = crop(wide, 12, 0, 0, 3, 2);
    expect_pictures(p, ptm_sheet_block(3, 1, 3, 0, 3, 0, 2, tim_file(t)),
                    {first, e, second});
}

TEST(ptm_multi, orders_colour_words_by_block_kind_and_keys_fifteen_bit_zero_pixels) {
    plugin_runner p("ptm-multi");
    // Pixels 0x001F, 0x0000, 0x8000, 0x7C00; in a kind 2 block bits 0-4 are red, in a kind 0 block blue.
    const std::vector<uint16_t> words = {0x001F, 0x0000, 0x8000, 0x7C00, 0x03E0, 0x0421, 0x0000, 0x5294};
    tim_fields t;
    t.mode = 2;
    t.clut = false;
    t.units = 4;
    t.height = 2;
    t.rows = tim_rows15(words);
    const bytes tim = tim_file(t);
    auto expected = [&](bool red_low, uint8_t key, bool keyed) {
        expected_picture e = picture(4, 2, 24, {});
        e.source_depth = 15;
        for (uint16_t w : words) {
            RGBQUAD c = colour_of(w, red_low);
            if (w == 0) c = RGBQUAD{key, key, key, 0};
            e.pixels.insert(e.pixels.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed});
        }
        if (keyed) {
            e.transparent[0] = e.transparent[1] = e.transparent[2] = key;
            e.transparent[3] = 0;
        }
        return e;
    };
    bytes binary = ptm_binary_header(40);
    binary.insert(binary.end(), tim.begin(), tim.end());
    binary.resize(300, 0);  // the input must pass 256 bytes; what follows the TIM is not read
    expect_pictures(p, binary, {expected(true, 1, true)});
    EXPECT_EQ(pictures_of(p, binary)[0].bits()[12 + 2], 255);  // the top row's 0x001F is red

    bytes text = ptm_sheet_block(1, 1, 1, 0, 4, 0, 2, tim);
    expect_pictures(p, text, {expected(false, 1, true)});

    // Without 0x8000 the zero pixels stay black and black is the transparent colour.
    t.rows = tim_rows15({0x001F, 0x0000, 0x0001, 0x7C00, 0x03E0, 0x0421, 0x0000, 0x5294});
    expected_picture e = picture(4, 2, 24, {});
    e.source_depth = 15;
    for (uint16_t w : {0x001F, 0x0000, 0x0001, 0x7C00, 0x03E0, 0x0421, 0x0000, 0x5294}) {
        RGBQUAD c = colour_of(w, false);
        e.pixels.insert(e.pixels.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed});
    }
    e.transparent[3] = 0;
    expect_pictures(p, ptm_sheet_block(1, 1, 1, 0, 4, 0, 2, tim_file(t)), {e});
}

TEST(ptm_multi, reads_24_bit_rows_plain_headers_row_lengths_and_chains_of_blocks) {
    plugin_runner p("ptm-multi");
    // 24 bits: units 3 are two pixels of red, green, blue.
    tim_fields t;
    t.mode = 3;
    t.clut = false;
    t.units = 3;
    t.height = 2;
    t.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    expected_picture rgb = picture(2, 2, 24, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10});
    rgb.source_depth = 24;

    // An 8-bit TIM whose image block gives 3 bytes a row: 3 pixels a row, whatever its width says.
    const auto table = ramp_table(256);
    tim_fields rows;
    rows.mode = 1;
    rows.tables = {table};
    rows.units = 5;
    rows.height = 2;
    rows.rows = {1, 2, 3, 4, 5, 6};
    expected_picture row_form = indexed(3, 2, 8, {1, 2, 3, 4, 5, 6}, palette_of(table, false), 0, 0, 8);

    // A kind 3 block (no picture) leads to the sheet, which leads to a plain block of the 24-bit TIM.
    bytes file = ptm_text_header("Comment   ", {"x anything", ptm_n_line(256), "e"});
    const bytes sheet = ptm_sheet_block(1, 1, 1, 0, 3, 0, 2, tim_file(rows), 256 + 600);
    file.insert(file.end(), sheet.begin(), sheet.end());
    file.resize(512 + 600, 0);
    bytes plain = ptm_text_header("          ", {});
    const bytes tim = tim_file(t);
    plain.insert(plain.end(), tim.begin(), tim.end());
    file.insert(file.end(), plain.begin(), plain.end());
    expect_pictures(p, file, {row_form, rgb});

    // 24-bit units must make whole pixels.
    t.units = 4;
    t.rows.resize(16);
    plain = ptm_text_header("          ", {});
    const bytes odd = tim_file(t);
    plain.insert(plain.end(), odd.begin(), odd.end());
    expect_refused(p, plain);
}

TEST(ptm_multi, takes_a_ptm_block_with_a_line_feed_at_15_as_a_text_header) {
    plugin_runner p("ptm-multi");
    const auto table = ramp_table(256);
    const bytes px = index_pixels(4, 2, 100);
    bytes file = ptm_sheet_block(1, 1, 1, 0, 4, 0, 2, tim8(4, 2, px, table));
    memcpy(file.data(), "ptm ", 4);
    file[14] = ' ';  // so "Ptm " and CR do not decide it; the LF at 15 does
    expect_pictures(p, file, {indexed(4, 2, 8, px, palette_of(table, false), 0, 0, 8)});
}

// A file made by a script of codes, kept as the dlz codes and as the bytes they stand for.
struct dlz_script {
    dlz_code_writer w;
    bytes plain;
    void literals(const bytes& b) {
        for (uint8_t v : b) {
            w.literal(v);
            plain.push_back(v);
        }
    }
    void copy(uint32_t distance, uint32_t length) {
        for (uint32_t i = 0; i < length; i++) plain.push_back(plain[plain.size() - distance]);
    }
    void long_match(uint32_t distance, uint32_t length) {
        w.long_match(distance, length);
        copy(distance, length);
    }
    void short_match(uint32_t distance) {
        w.short_match(distance);
        copy(distance, 2);
    }
};

TEST(ptm_multi, unpacks_every_dlz_code_to_the_same_pictures_as_the_plain_file) {
    plugin_runner p("ptm-multi");
    // An 8-bit sheet of 128 x 160 pixels: its header as literals, its rows first as literals (over 8 KiB, so
    // that every distance has a source), then every distance range, length code and short form.
    const bytes header_and_table = [] {
        bytes tim = tim8(128, 160, bytes(128 * 160, 0), ramp_table(256));
        tim.resize(tim.size() - 128 * 160);
        bytes h = ptm_text_header("          ", {});
        h.insert(h.end(), tim.begin(), tim.end());
        return h;
    }();
    dlz_script s;
    s.literals(header_and_table);
    bytes noise;
    for (uint32_t i = 0; i < 8200; i++) noise.push_back((uint8_t)(i * 37 + i / 256));
    s.literals(noise);
    for (uint32_t d : {1u, 200u, 256u, 257u, 512u, 600u, 1024u, 2000u, 2048u, 4000u, 4096u, 4097u, 8000u, 8192u})
        for (uint32_t n : {3u, 4u, 5u, 6u, 7u, 8u, 9u, 12u, 16u, 17u, 100u, 272u}) s.long_match(d, n);
    for (uint32_t d : {2u, 100u, 256u, 257u, 1000u, 2304u}) s.short_match(d);
    s.w.nothing();
    s.long_match(1, 17);  // the length code 0 0 0 0 0 1 with the byte 0
    s.literals({0xAB});
    const size_t total = header_and_table.size() + 128 * 160;
    ASSERT_LT(s.plain.size(), total);
    // The rest: copies of the bytes 4000 back, as long as they go.
    while (s.plain.size() < total) {
        const uint32_t n = (uint32_t)std::min<size_t>(272, total - s.plain.size());
        if (n >= 3)
            s.long_match(4000, n);
        else
            s.literals({0x5A});
    }
    s.w.end();
    ASSERT_EQ(s.plain.size(), total);

    const std::vector<vmx::picture> plain = pictures_of(p, s.plain);
    ASSERT_EQ(plain.size(), 1u);
    const expected_picture want = indexed(128, 160, 8, bytes(s.plain.begin() + (long)header_and_table.size(), s.plain.end()),
                                          palette_of(ramp_table(256), false), 0, 0, 8);
    expect_pictures(p, s.plain, {want});
    {
        SCOPED_TRACE("hand-placed codes");
        expect_pictures(p, dlz_container(s.w.data(), (uint32_t)total), {want});
        expect_pictures(p, dlz_container(s.w.data(), (uint32_t)total, true), {want});
    }
    // The greedy packer's output too.
    SCOPED_TRACE("packed greedily");
    bytes packed = dlz_pack(s.plain);
    expect_pictures(p, dlz_container(packed, (uint32_t)total), {want});
}

TEST(ptm_multi, reads_a_broken_dlz_container_as_it_stands) {
    plugin_runner p("ptm-multi");
    const auto table = ramp_table(256);
    const bytes px = index_pixels(4, 2, 100);
    const bytes file = ptm_sheet_block(1, 1, 1, 0, 4, 0, 2, tim8(4, 2, px, table));
    const bytes packed = dlz_pack(file);
    const uint32_t size = (uint32_t)file.size();
    struct row {
        const char* what;
        bytes container;
    };
    bytes spare = packed;
    spare.insert(spare.end(), {1, 2, 3, 4});
    dlz_code_writer before_start;
    before_start.literal('P');
    before_start.long_match(2, 3);
    before_start.end();
    bytes wrong_size = dlz_container(packed, size);
    wrong_size.push_back(0);
    const row rows[] = {
        {"a packed size short of the end", wrong_size},
        {"four bytes after the end code", dlz_container(spare, size)},
        {"an unpacked size one too large", dlz_container(packed, size + 1)},
        {"an unpacked size one too small", dlz_container(packed, size - 1)},
        {"a copy from before the start", dlz_container(before_start.data(), 4)},
        {"data cut before its end code", dlz_container(bytes(packed.begin(), packed.end() - 3), size)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        expect_refused(p, r.container);
    }

    // A text block whose first line holds the magic at 4 with a size that does not fit: read as it stands, a
    // block without a picture before the sheet.
    bytes lead = ptm_text_header("          ", {ptm_n_line(256), "e"});
    const BYTE magic[] = {0x9D, 0x89, 'd', 'l', 'z', 0, 0x10, 0};
    memcpy(lead.data() + 4, magic, sizeof magic);
    lead.insert(lead.end(), file.begin(), file.end());
    expect_pictures(p, lead, {indexed(4, 2, 8, px, palette_of(table, false), 0, 0, 8)});
}

TEST(ptm_multi, refuses_blocks_and_tims_outside_the_rules) {
    plugin_runner p("ptm-multi");
    const auto table = ramp_table(256);
    const bytes tim = tim8(4, 2, index_pixels(4, 2, 100), table);
    auto block = [&](std::vector<std::string> lines, const bytes& t) {
        bytes b = ptm_text_header("BlkFile   ", lines);
        b.insert(b.end(), t.begin(), t.end());
        return b;
    };
    const std::string p_line = ptm_p_line(256 + (uint32_t)tim.size());
    const std::string c = ptm_c_line(1, 1, 1), o = ptm_o_line(0, 4, 0, 2);
    const std::string n_end = ptm_n_line(256 + (uint32_t)tim.size());  // the next block at the end: none
    auto tim_with = [&](size_t at, uint32_t v, int width) {
        bytes t = tim;
        if (width == 2)
            set_u16(t, at, v);
        else
            set_u32(t, at, v);
        return block({c, o, p_line, "e"}, t);
    };
    const size_t image = 8 + 12 + 512;  // the image block in the 8-bit TIM
    bytes two = tim;
    set_u32(two, 8, 12 + 1024);
    set_u16(two, 18, 2);
    const bytes two_tables = block({c, o, p_line, "e"}, two);
    bytes no_lf = block({c, o, p_line, "e"}, tim);
    no_lf[16 + c.size() + 1] = ' ';
    bytes long_lines = ptm_text_header("BlkFile   ", {std::string(120, 'x'), std::string(120, 'x'), "e"});
    long_lines.insert(long_lines.end(), tim.begin(), tim.end());
    bytes exactly_256 = ptm_text_header("Comment   ", {"e"});
    bytes short_last = ptm_text_header("Comment   ", {ptm_n_line(256), "e"});
    short_last.resize(256 + 255, ' ');
    tim_fields wrap;  // 2 x 0xFFFF x 0x8001 wraps in 32 bits to the 65534 bytes the block holds
    wrap.mode = 2;
    wrap.clut = false;
    wrap.units = 0xFFFF;
    wrap.height = 0x8001;
    wrap.rows = bytes(65534, 0);
    tim_fields short_image = wrap;
    short_image.units = 1;
    short_image.height = 1;
    short_image.rows = bytes(2, 0);
    short_image.image_block_length = 11;
    tim_fields no_pixel = short_image;  // one byte a row: no whole 15-bit pixel
    no_pixel.rows = bytes(1, 0);
    no_pixel.image_block_length = 13;
    struct row {
        const char* what;
        bytes file;
    };
    const row rows[] = {
        {"exactly 256 bytes", exactly_256},
        {"a last block of 255 bytes", short_last},
        {"another first line", [&] { bytes b = block({c, o, p_line, "e"}, tim); b[0] = 'Q'; b[14] = ' '; b[15] = ' '; return b; }()},
        {"no o line", block({c, p_line, "e"}, tim)},
        {"more cells than the grid", block({ptm_c_line(2, 1, 3), o, p_line, "e"}, tim)},
        {"no c line", block({o, p_line, "e"}, tim)},
        {"x2 equal to x1", block({c, ptm_o_line(4, 4, 0, 2), p_line, "e"}, tim)},
        // The p line counts only with an n line: the last block's data runs to the end of the input.
        {"picture data ending at 256", block({c, o, ptm_p_line(256), n_end, "e"}, tim)},
        {"picture data ending past the input", block({c, o, ptm_p_line(256 + (uint32_t)tim.size() + 1), n_end, "e"}, tim)},
        {"a next block past the input", block({c, o, p_line, ptm_n_line(2000), "e"}, tim)},
        {"a CR without LF", no_lf},
        {"an empty line", block({c, o, "", p_line, "e"}, tim)},
        {"no e within 240 characters", long_lines},
        {"another TIM id", tim_with(0, 0x11, 4)},
        {"flags of 16", tim_with(4, 0x19, 4)},
        {"an 8-bit TIM without a table", tim_with(4, 1, 4)},
        {"16 colours in an 8-bit table", tim_with(16, 16, 2)},
        {"a table count of 2 for one table", tim_with(18, 2, 2)},
        {"a table block past the data", two_tables},
        {"an image block past the data", tim_with(image, 12 + 9, 4)},
        {"a row length that does not divide", tim_with(image, 12 + 7, 4)},
        {"width 0", tim_with(image + 8, 0, 2)},
        {"height 0", tim_with(image + 10, 0, 2)},
        {"2 x width x height wrapping to the data", block({c, ptm_o_line(0, 1, 0, 1), ptm_p_line(256 + 20 + 65534), "e"}, tim_file(wrap))},
        {"an image block shorter than 12 bytes", block({c, ptm_o_line(0, 1, 0, 1), ptm_p_line(256 + 22), "e"}, tim_file(short_image))},
        {"rows of no whole pixel", block({c, ptm_o_line(0, 1, 0, 1), ptm_p_line(256 + 21), "e"}, tim_file(no_pixel))},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        expect_refused(p, r.file);
    }
}

TEST(ptm_multi, cancels_anywhere_and_survives_cut_and_flipped_files) {
    plugin_runner p("ptm-multi");
    const auto table = ramp_table(256);
    bytes file = ptm_sheet_block(2, 2, 4, 0, 4, 0, 20, tim8(8, 40, index_pixels(8, 40, 200), table), 0);
    expect_cancels(p, file);
    sweep_damaged_inputs(p, file, {{ERR_NOT_SUPPORTED}, 7});
    sweep_damaged_inputs(p, dlz_container(dlz_pack(file), (uint32_t)file.size()), {{ERR_NOT_SUPPORTED}});
}

}  // namespace
