// The C24 and C25 sprite-table plug-ins through the host: which tables and pictures they accept, every
// picture's position, header and pixels, what they do with sizes that cannot be had, cancelling and progress.
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "c24_writer.h"
#include "bmp_pictures.h"

namespace {

using slots = std::vector<std::optional<c24_picture>>;

// A sprite of w x h pixels at (x, y); with gaps, only an ellipse in the middle is opaque.
c24_picture sprite(uint32_t w, uint32_t h, int32_t x, int32_t y, bool gaps) {
    c24_picture p;
    p.width = w;
    p.height = h;
    p.x = x;
    p.y = y;
    for (uint32_t row = 0; row < h; row++) {
        for (uint32_t col = 0; col < w; col++) {
            p.pixels.push_back((uint8_t)(col * 7 + row));
            p.pixels.push_back((uint8_t)(row * 11 + 1));
            p.pixels.push_back((uint8_t)(200 - col));
            if (gaps) {
                double dx = (col + 0.5 - w / 2.0) / (w / 2.0), dy = (row + 0.5 - h / 2.0) / (h / 2.0);
                p.opaque.push_back(dx * dx + dy * dy <= 1.0);
            }
        }
    }
    return p;
}

// The picture a sprite must come out as: positioned at |x|, |y|, 24 bits, gaps black, bottom row first.
expected_picture expected_sprite(const c24_picture& p) {
    expected_picture e;
    e.left = p.x < 0 ? -(int64_t)p.x : p.x;
    e.top = p.y < 0 ? -(int64_t)p.y : p.y;
    e.width = (int32_t)p.width;
    e.height = (int32_t)p.height;
    e.bit_count = 24;
    uint32_t stride = (3 * p.width + 3) & ~3u;
    e.block.assign((size_t)stride * p.height, 0);
    for (uint32_t row = 0; row < p.height; row++) {
        uint8_t* out = e.block.data() + (size_t)(p.height - 1 - row) * stride;
        for (uint32_t col = 0; col < p.width; col++) {
            size_t i = (size_t)row * p.width + col;
            if (!p.opaque.empty() && !p.opaque[i]) continue;
            memcpy(out + 3 * col, p.pixels.data() + 3 * i, 3);
        }
    }
    return e;
}

void expect_sprites(plugin_runner& p, const bytes& file, const std::vector<c24_picture>& want,
                    _callbackinfo* cb = test_host().cb()) {
    EXPECT_EQ(p.is_supported(file, cb), ERR_OK);
    std::vector<vmx::picture> pics;
    ASSERT_EQ(p.get_multi(file, &pics, cb), ERR_OK);
    ASSERT_EQ(pics.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE("picture " + std::to_string(i));
        expect_picture(pics[i], expected_sprite(want[i]));
    }
}

// Pictures stored slot after slot with their rows as given. With one slot, the picture is at 12 and its row
// table at 28.
struct raw_picture {
    uint32_t width = 5;
    uint32_t height = 2;
    int32_t x = 0;
    int32_t y = 0;
    std::vector<bytes> rows;
    bool one_row_for_all = false;  // every entry of the row table names rows[0]
    bytes tail;                    // after the rows
};

constexpr size_t RAW_PICTURE = 12;
constexpr size_t RAW_ROW_TABLE = 28;

bytes raw_tables(const std::vector<raw_picture>& pics, const char* magic = "C24") {
    bytes b;
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)magic[i]);
    put_u32le(b, (uint32_t)pics.size());
    for (size_t i = 0; i < pics.size(); i++) put_u32le(b, 0);
    for (size_t i = 0; i < pics.size(); i++) {
        const raw_picture& r = pics[i];
        set_u32(b, 8 + 4 * i, (uint32_t)b.size());
        put_u32le(b, r.width);
        put_u32le(b, r.height);
        put_u32le(b, (uint32_t)r.x);
        put_u32le(b, (uint32_t)r.y);
        size_t entries = r.one_row_for_all ? r.height : r.rows.size();
        size_t at = b.size() + 4 * entries;
        for (size_t j = 0; j < entries; j++) {
            put_u32le(b, (uint32_t)at);
            if (!r.one_row_for_all) at += r.rows[j].size();
        }
        for (const bytes& row : r.rows) b.insert(b.end(), row.begin(), row.end());
        b.insert(b.end(), r.tail.begin(), r.tail.end());
    }
    return b;
}

bytes raw_table(const raw_picture& r, const char* magic = "C24") { return raw_tables({r}, magic); }

bytes px(size_t pixels) {
    bytes b;
    for (size_t i = 0; i < 3 * pixels; i++) b.push_back((uint8_t)(0x40 + i));
    return b;
}

bytes cat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Five pixels wide: a gap, three pixels, a gap (no count after the last skip); then five pixels.
raw_picture raw_valid() {
    raw_picture r;
    r.rows = {cat({{1, 3}, px(3), {1}}), cat({{0, 5}, px(5)})};
    return r;
}

// The sprite raw_valid() stores, at (x, y).
c24_picture raw_valid_sprite(int32_t x = 0, int32_t y = 0) {
    c24_picture s;
    s.width = 5;
    s.height = 2;
    s.x = x;
    s.y = y;
    s.pixels = cat({{0, 0, 0}, px(3), {0, 0, 0}, px(5)});
    s.opaque = {0, 1, 1, 1, 0, 1, 1, 1, 1, 1};
    return s;
}

TEST(c24_multi, decodes_positioned_sprites_with_gaps_and_skips_empty_slots) {
    plugin_runner p("c24-multi");
    c24_picture a = sprite(23, 17, -20, 7, true), b = sprite(9, 30, 3, -9, true);
    c24_layout layout;
    bytes file = make_c24({a, std::nullopt, b}, &layout);
    ASSERT_EQ(layout.picture_offsets[1], 0u);
    expect_sprites(p, file, {a, b});
    expect_sprites(p, file, {a, b}, nullptr);
}

TEST(c24_multi, reads_counts_as_bytes_below_256_pixels_and_as_words_from_256) {
    plugin_runner p("c24-multi");
    c24_picture narrow = sprite(255, 6, 0, 0, true), wide = sprite(300, 6, 1, 1, true);
    // A row without gaps is one pair: skip 0 and a count of the whole width, in bytes or in words.
    EXPECT_EQ(c24_row(sprite(255, 1, 0, 0, false), 0).size(), 2 + 3 * 255u);
    EXPECT_EQ(c24_row(sprite(300, 1, 0, 0, false), 0).size(), 4 + 3 * 300u);
    expect_sprites(p, make_c24({narrow}), {narrow});
    expect_sprites(p, make_c24({wide}), {wide});
    expect_sprites(p, make_c24({wide, narrow}), {wide, narrow});
}

TEST(c24_multi, takes_a_row_complete_after_its_skip_without_a_count) {
    plugin_runner p("c24-multi");
    c24_picture s = sprite(5, 3, 0, 0, true);
    for (uint32_t col = 0; col < 5; col++) s.opaque[col] = 0;  // the top row is one gap
    ASSERT_EQ(c24_row(s, 0), bytes{5});
    expect_sprites(p, make_c24({s}), {s});
}

TEST(c24_multi, checks_each_row_against_the_picture_and_its_end) {
    plugin_runner p("c24-multi");
    expect_sprites(p, raw_table(raw_valid()), {raw_valid_sprite()});

    struct row {
        const char* what;
        std::vector<bytes> rows;
    };
    const bytes full = cat({{0, 5}, px(5)});
    const row rows[] = {
        {"an empty pair", {cat({{0, 0}, {1, 3}, px(3), {1}}), full}},
        {"skip and count past the width", {cat({{2, 4}, px(4)}), full}},
        {"count past the width", {cat({{0, 6}, px(6)}), full}},
        {"a skip past the width", {cat({{0, 3}, px(3), {3}}), full}},
        {"pixels past the end of the file", {cat({{1, 3}, px(3), {1}}), cat({{0, 5}, px(4)})}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        raw_picture pic = raw_valid();
        pic.rows = r.rows;
        expect_refused(p, raw_table(pic));
    }
}

TEST(c24_multi, wants_four_bytes_from_the_start_of_every_row_to_the_end_of_its_picture) {
    plugin_runner p("c24-multi");
    raw_picture pic = raw_valid();
    pic.rows = {cat({{0, 5}, px(5)}), {5}};  // the bottom row is one gap: a single byte
    c24_picture s = raw_valid_sprite();
    s.pixels = cat({px(5), bytes(15, 0)});
    s.opaque = {1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    pic.tail = {0, 0, 0};
    expect_refused(p, raw_table(pic));
    pic.tail = {0, 0, 0, 0};
    expect_sprites(p, raw_table(pic), {s});
}

TEST(c24_multi, checks_each_picture_header_and_row_table) {
    plugin_runner p("c24-multi");
    // |x| + W and |y| + H may reach 0x7FFF exactly.
    raw_picture edge = raw_valid();
    edge.x = -(0x7FFF - 5);
    edge.y = 0x7FFF - 2;
    expect_sprites(p, raw_table(edge), {raw_valid_sprite(edge.x, edge.y)});

    struct row {
        const char* what;
        size_t at;  // u32 patched into the valid table
        uint32_t value;
    };
    const uint32_t rows_start = RAW_ROW_TABLE + 8;
    const row rows[] = {
        {"width 0", RAW_PICTURE, 0},
        {"width 0x8000", RAW_PICTURE, 0x8000},
        {"height 0", RAW_PICTURE + 4, 0},
        {"height 0x8000", RAW_PICTURE + 4, 0x8000},
        {"a row table past the end", RAW_PICTURE + 4, 0x7FFF},
        {"x 0x7FFF", RAW_PICTURE + 8, 0x7FFF},
        {"|x| + width past 0x7FFF", RAW_PICTURE + 8, (uint32_t)-(0x7FFF - 4)},
        {"the most negative x", RAW_PICTURE + 8, 0x80000000u},
        {"y 0x7FFF", RAW_PICTURE + 12, 0x7FFF},
        {"|y| + height past 0x7FFF", RAW_PICTURE + 12, 0x7FFF - 1},
        {"the most negative y", RAW_PICTURE + 12, 0x80000000u},
        {"a row inside the row table", RAW_ROW_TABLE, rows_start - 1},
        {"a row past the end", RAW_ROW_TABLE + 4, 0x10000},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        bytes b = raw_table(raw_valid());
        set_u32(b, r.at, r.value);
        expect_refused(p, b);
    }
}

// Table faults apply to both plug-ins alike.
class table_faults : public ::testing::TestWithParam<const char*> {};

TEST_P(table_faults, are_rejected) {
    bool c25 = std::string(GetParam()) == "c25-multi";
    plugin_runner p(GetParam());
    c24_picture a = sprite(7, 4, 0, 0, !c25), b = sprite(6, 5, 2, 2, !c25);
    auto make = [&](const slots& s, c24_layout* l = nullptr) { return c25 ? make_c25(s, l) : make_c24(s, l); };
    c24_layout layout;
    const bytes two = make({a, b}, &layout);
    expect_sprites(p, two, {a, b});

    struct row {
        const char* what;
        bytes file;
    };
    auto patched = [&](size_t at, uint32_t v) {
        bytes f = two;
        set_u32(f, at, v);
        return f;
    };
    bytes other_magic = two;
    other_magic[2] = c25 ? '4' : '5';
    bytes no_nul = two;
    no_nul[3] = ' ';
    const uint32_t size = (uint32_t)two.size();
    bytes all_empty = patched(8, 0);
    set_u32(all_empty, 12, 0);
    const row rows[] = {
        {"the other magic", other_magic},
        {"no NUL after the magic", no_nul},
        {"8 bytes", bytes(two.begin(), two.begin() + 8)},
        {"no slots", patched(4, 0)},
        {"a slot table reaching the end", patched(4, (size - 8 + 3) / 4)},
        {"a slot table whose size wraps in 32 bits", patched(4, 0x40000000)},
        {"the largest slot count", patched(4, 0xFFFFFFFF)},
        {"every slot empty", all_empty},
        {"a picture inside the slot table", patched(8, 12)},
        {"a picture at the end of the file", patched(12, size)},
        {"a next picture before this one", patched(12, layout.picture_offsets[0])},
        {"a next picture past the end", patched(12, size + 100)},
        {"a picture header past its end", patched(12, layout.picture_offsets[0] + 8)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        bytes f = r.file;
        expect_refused(p, f);
    }
}

INSTANTIATE_TEST_SUITE_P(both, table_faults, ::testing::Values("c24-multi", "c25-multi"),
                         [](const auto& info) { return std::string(info.param).substr(0, 3); });

TEST(c25_multi, decodes_plain_rows_with_their_positions) {
    plugin_runner p("c25-multi");
    c24_picture a = sprite(13, 9, -20, 4, false), b = sprite(40, 3, 0, -1, false);
    expect_sprites(p, make_c25({a, b}), {a, b});
    expect_sprites(p, make_c25({std::nullopt, a, b}), {a, b});
}

TEST(c25_multi, wants_three_bytes_after_each_row) {
    plugin_runner p("c25-multi");
    c24_picture a = sprite(13, 9, 0, 0, false);
    expect_sprites(p, make_c25({a}, nullptr, 3), {a});
    expect_refused(p, make_c25({a}, nullptr, 2));
}

TEST(c25_multi, rejects_a_used_slot_before_an_empty_one_where_c24_does_not) {
    plugin_runner c24("c24-multi"), c25("c25-multi");
    c24_picture a = sprite(8, 8, 0, 0, false), b = sprite(8, 8, 0, 0, false);
    expect_sprites(c24, make_c24({a, std::nullopt, b}), {a, b});
    expect_refused(c25, make_c25({a, std::nullopt, b}));
    expect_refused(c25, make_c25({a, std::nullopt}));
}

TEST(c24_multi, refuses_a_picture_larger_than_a_block_can_be) {
    plugin_runner p("c24-multi");
    // 0x7FFF x 0x7FFF pixels from a small file: every row is the same whole-width gap. The picture before it is
    // freed with the refusal (the sanitizer build reports leaks).
    raw_picture huge;
    huge.width = 0x7FFF;
    huge.height = 0x7FFF;
    huge.rows = {{0xFF, 0x7F}};
    huge.one_row_for_all = true;
    huge.tail = {0, 0, 0, 0};
    bytes b = raw_tables({raw_valid(), huge});
    EXPECT_EQ(p.is_supported(b), ERR_OK);
    std::vector<vmx::picture> pics;
    EXPECT_EQ(p.get_multi(b, &pics), ERR_NO_MEMORY);
    EXPECT_TRUE(pics.empty());
}

TEST(sprite_tables, report_progress_over_the_rows_of_all_pictures) {
    progress_recorder rec;
    plugin_runner p("c24-multi");
    c24_picture a = sprite(10, 40, 0, 0, true), b = sprite(10, 25, 0, 0, true);
    std::vector<vmx::picture> pics;
    ASSERT_EQ(p.get_multi(make_c24({a, std::nullopt, b}), &pics), ERR_OK);
    ASSERT_FALSE(rec.reports.empty());
    for (auto& r : rec.reports) EXPECT_EQ(r.second, 65);
    EXPECT_EQ(rec.reports.front().first, 0);
    EXPECT_EQ(rec.reports.back(), std::make_pair(65, 65));
}

TEST(sprite_tables, stop_when_the_host_cancels_and_free_what_they_made) {
    for (const char* name : {"c24-multi", "c25-multi"}) {
        SCOPED_TRACE(name);
        plugin_runner p(name);
        bool c25 = std::string(name) == "c25-multi";
        c24_picture a = sprite(10, 40, 0, 0, !c25), b = sprite(10, 40, 0, 0, !c25);
        bytes file = c25 ? make_c25({a, b}) : make_c24({a, b});
        std::vector<vmx::picture> pics;
        {
            // Cancelled in the middle of the second picture, with the first one already made.
            progress_recorder stop(50);
            EXPECT_EQ(p.get_multi(file, &pics), ERR_CANCELLED);
            EXPECT_TRUE(pics.empty());
        }
        // Cancelled at the very first report.
        progress_recorder stop(0);
        EXPECT_EQ(p.get_multi(file, &pics), ERR_CANCELLED);
    }
}

TEST(sprite_tables, survive_cut_and_flipped_files) {
    plugin_runner c24("c24-multi"), c25("c25-multi");
    c24_picture a = sprite(6, 4, -3, 2, true), b = sprite(5, 3, 1, 1, true);
    sweep_damaged_inputs(c24, make_c24({a, std::nullopt, b}), {{ERR_NOT_SUPPORTED}});
    a.opaque.clear();
    b.opaque.clear();
    sweep_damaged_inputs(c25, make_c25({a, b}), {{ERR_NOT_SUPPORTED}});
}

}  // namespace
