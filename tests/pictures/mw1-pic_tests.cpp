// mw1-pic through the host: MW1 and MW2 headers, literal runs in both forms, the 32 copy slots with their wraps
// at the row edges, long copies, sources before the first row or outside narrow rows, runs past the last row,
// a stream that ends early, the header rules.
#include <cstring>

#include "chain_writer.h"
#include "picture_harness.h"

namespace {

mw1_fields make_fields(uint32_t width, uint32_t height, bool mw2 = false) {
    mw1_fields f;
    f.mw2 = mw2;
    f.left = width <= 637 ? 3 : 0;  // placed where the picture fits the screen
    f.right = f.left + width - 1;
    f.top = height <= 395 ? 5 : 0;
    f.bottom = f.top + height - 1;
    f.palette = pattern_palette(256);
    return f;
}

// Rows in decoding order are the block's rows bottom first.
expected_picture mw1_expected(const mw1_fields& f, const bytes& rows) {
    const uint32_t width = f.right - f.left + 1, height = f.bottom - f.top + 1;
    expected_picture e;
    e.width = (int32_t)width;
    e.height = (int32_t)height;
    e.bit_count = 8;
    e.palette = rgbquads(f.palette);
    bytes top_down;
    for (uint32_t y = height; y-- > 0;) top_down.insert(top_down.end(), rows.begin() + (long)(y * width), rows.begin() + (long)((y + 1) * width));
    e.pixels = top_down;
    return e;
}

class mw1 : public ::testing::Test {
protected:
    plugin_runner p{"mw1-pic"};

    void expect_decodes(const mw1_fields& f, const bytes& commands, const bytes& rows) {
        const bytes file = mw1_file(f, commands);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, mw1_expected(f, rows));
    }
};

TEST_F(mw1, pictures_decode_exactly_in_both_headers) {
    struct {
        uint32_t width, height;
        bool mw2;
    } cases[] = {{1, 1, false}, {1, 7, true}, {13, 9, false}, {640, 4, true}, {64, 400, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.mw2 ? " MW2" : " MW1"));
        bytes rows = pattern_indices(c.width, c.height, 256, c.width);
        for (size_t i = 0; i < rows.size() / 2; i++) rows[i] = (uint8_t)(i / c.width % 4);
        const mw1_fields f = make_fields(c.width, c.height, c.mw2);
        expect_decodes(f, mw1_encode(rows, c.width), rows);
    }
}

TEST_F(mw1, the_32_copy_slots) {
    static const int dx[32] = {-1, -2, -3, -4, 2, 1, 0, -1, -2, -3, 1, 0, -1, -2, 1, 0,
                               3,  3,  2,  3,  2, -1, -2, -3, -4, -5, -3, -4, -5, -4, -5, -5};
    static const int dy[32] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3,
                               1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 1, 1, 0};
    // Width 8, 6 rows: rows 0..3 literal (row r column c = 16 r + c + 1); row 4 copies two bytes from the slot
    // at column 6 for a slot to the right (passing the row's end: the row before, sx - 8) and at column 2 for
    // the others (passing the start: the row before, sx + 8); the rest literal.
    const uint32_t w = 8;
    for (int slot = 0; slot < 32; slot++) {
        SCOPED_TRACE(slot);
        bytes rows, in;
        auto literal = [&](uint32_t n, uint8_t first) {
            in.push_back((uint8_t)n);
            for (uint32_t k = 0; k < n; k++) {
                in.push_back((uint8_t)(first + k));
                rows.push_back((uint8_t)(first + k));
            }
        };
        for (uint8_t r = 0; r < 4; r++) literal(w, (uint8_t)(16 * r + 1));
        const uint32_t x = dx[slot] > 0 ? 6 : 2;
        literal(x, 0xA0);
        in.push_back(slot < 16 ? (uint8_t)(0x40 | slot << 2) : (uint8_t)(0x80 | (slot - 16) << 2));  // 2 bytes
        int64_t sr = 4 - dy[slot], sx = (int64_t)x + dx[slot];
        if (sx < 0 || sx >= (int64_t)w) {
            sx += sx < 0 ? w : -(int64_t)w;
            sr--;
        }
        for (int k = 0; k < 2; k++) {
            rows.push_back(rows[(size_t)(sr * w + sx)]);
            if (++sx == (int64_t)w) {
                sx = 0;
                sr++;
            }
        }
        literal(w - x - 2, 0xB0);
        literal(w, 0xC0);
        expect_decodes(make_fields(w, 6), in, rows);
    }
}

TEST_F(mw1, long_copies_and_literal_forms) {
    // Width 300, 3 rows. Row 0: a literal run 0xF3 0x25 (0x35 bytes), one of 63, then the pixel before repeated
    // by 0xE0 0x00 0x00 (262 bytes, from slot 0: one back) — which runs on into row 1; then 0xC6 n (n + 6 from
    // the row before) and 0xD1 n (slot 17: dx 3, dy 2: before row 0 at first, then row 0).
    const uint32_t w = 300;
    bytes in = {0xF3, 0x25}, rows;
    for (uint32_t k = 0; k < 0x35; k++) {
        in.push_back((uint8_t)k);
        rows.push_back((uint8_t)k);
    }
    in.push_back(63);
    for (uint32_t k = 0; k < 63; k++) {
        in.push_back((uint8_t)(100 + k));
        rows.push_back((uint8_t)(100 + k));
    }
    in.insert(in.end(), {0xE0, 0x00, 0x00});
    for (uint32_t k = 0; k < 262; k++) rows.push_back(rows.back());
    // Now at row 1, column 78: 0xC6 with 94: 100 bytes from the row before.
    in.insert(in.end(), {0xC6, 94});
    for (uint32_t k = 0; k < 100; k++) rows.push_back(rows[rows.size() - w]);
    // Row 1, column 178: slot 17 (dx 3, dy 2): row -1 at column 181: 0 until that row ends (119 bytes), then
    // row 0 from column 0; 150 bytes run into row 2.
    in.insert(in.end(), {0xD1, 144});
    for (uint32_t k = 0; k < 150; k++) rows.push_back(k < 119 ? 0 : rows[k - 119]);
    // Row 2 to its end, and past it: two literal runs of 255, the second cut short by the picture.
    for (int run = 0; run < 2; run++) {
        in.insert(in.end(), {0xFF, 0xFF});
        for (uint32_t k = 0; k < 255; k++) {
            in.push_back((uint8_t)(k * 3 + run));
            if (rows.size() < 3u * w) rows.push_back((uint8_t)(k * 3 + run));
        }
    }
    ASSERT_EQ(rows.size(), 3u * w);
    expect_decodes(make_fields(w, 3), in, rows);
}

TEST_F(mw1, narrow_rows_and_an_early_end) {
    // Width 2: slot 31 (dx -5) at column 0 is still left of the row after one wrap: 0; slot 16 (dx 3, dy 1) at
    // column 1 is still right of it: 0. Then the data ends: the rest stays 0.
    bytes in = {2, 7, 8, 2, 9, 10};  // rows 0 and 1
    in.push_back(0x80 | 15 << 2);  // slot 31, 2 bytes
    in.push_back(0x80 | 0 << 2 | 1);  // slot 16, 3 bytes
    bytes rows = {7, 8, 9, 10};
    // Row 2 column 0, slot 31: sx = -5, + 2 = -3: 0; the source moves to -2: 0.
    rows.insert(rows.end(), {0, 0});
    // Row 3 column 0, slot 16: sx = 3, - 2 = 1 of row 1: 10; then column 2 passes the row: row 2 column 0: 0;
    // then column 1: 0.
    rows.insert(rows.end(), {10, 0, 0});
    rows.resize(5 * 2, 0);
    expect_decodes(make_fields(2, 5), in, rows);
}

TEST_F(mw1, header_rules) {
    struct {
        const char* name;
        void (*change)(bytes& file);
        bool ok;
    } cases[] = {
        {"valid", [](bytes&) {}, true},
        {"MW 0 1", [](bytes& b) { b[3] = 1; }, false},
        {"u32 at 4 not 0", [](bytes& b) { b[4] = 1; }, false},
        {"a byte of the last 16 set", [](bytes& b) { b[31] = 1; }, false},
        {"right 640", [](bytes& b) { b[10] = 0x80; b[11] = 2; }, false},
        {"right below left", [](bytes& b) { b[10] = 2; b[11] = 0; }, false},
        {"right equal to left: one pixel wide", [](bytes& b) { b[10] = 3; b[11] = 0; }, true},
        {"bottom 400", [](bytes& b) { b[14] = 0x90; b[15] = 1; }, false},
        {"palette entry with a fourth byte", [](bytes& b) { b[32 + 4 * 77 + 3] = 1; }, false},
        {"MX", [](bytes& b) { b[1] = 'X'; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bytes file = mw1_file(make_fields(4, 2), {8, 1, 2, 3, 4, 5, 6, 7, 8});
        c.change(file);
        EXPECT_EQ(p.is_supported(file), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
    }
    struct {
        const char* name;
        void (*change)(bytes& file);
        bool ok;
    } mw2_cases[] = {
        {"valid", [](bytes&) {}, true},
        {"u32 at 4 is 1023", [](bytes& b) { b[4] = 0xFF; b[5] = 3; }, false},
        {"size field one short", [](bytes& b) { b[20]--; }, false},
        {"u32 at 8 not 0", [](bytes& b) { b[9] = 1; }, false},
        {"a byte of the last 8 set", [](bytes& b) { b[24] = 1; }, false},
    };
    for (const auto& c : mw2_cases) {
        SCOPED_TRACE(c.name);
        bytes file = mw1_file(make_fields(4, 2, true), {8, 1, 2, 3, 4, 5, 6, 7, 8});
        c.change(file);
        EXPECT_EQ(p.is_supported(file), c.ok ? ERR_OK : ERR_NOT_SUPPORTED);
    }
    EXPECT_EQ(p.is_supported(mw1_file(make_fields(4, 2), {})), ERR_NOT_SUPPORTED);  // 1056 bytes
    EXPECT_EQ(p.is_supported({}), ERR_NOT_SUPPORTED);
}

TEST_F(mw1, damaged_files_give_a_code_or_a_picture) {
    const bytes rows = pattern_indices(9, 7, 256, 5);
    sweep_damaged_inputs(p, mw1_file(make_fields(9, 7, true), mw1_encode(rows, 9)), {.allowed = {ERR_NOT_SUPPORTED}, .step = 4});
}

}  // namespace
