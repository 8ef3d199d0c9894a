// zdf-multi through the host: key frames with and without rest rows, delta frames with every block mode and a
// last block row cut by the height, the header and chunk refusals, and cut or damaged files.
#include "packed_pictures.h"
#include "strip_writer.h"

namespace {

expected_picture frame_expected(const bytes& bottom_up, uint32_t width, uint32_t height) {
    expected_picture e;
    e.width = (int32_t)width;
    e.height = (int32_t)height;
    e.bit_count = 24;
    e.pixels = flip_rows(bottom_up, (size_t)width * 3);
    return e;
}

int sext(uint32_t v, int bits) { return (v & (1u << (bits - 1))) ? (int)v - (1 << bits) : (int)v; }

// One block of a delta frame as the test writes it: its mode and data, and what it does to a picture held as
// bottom-up rows of blue, green, red.
struct block_change {
    uint32_t mode;
    bytes data;
};

void apply(bytes& pic, uint32_t width, uint32_t height, uint32_t bx, uint32_t by, const block_change& c) {
    auto pixel = [&](uint32_t x, uint32_t y) { return &pic[3 * ((size_t)y * width + x)]; };
    for (uint32_t r = 0; r < 4; r++) {
        uint32_t y = by * 4 + r;
        if (y >= height) continue;
        for (uint32_t col = 0; col < 4; col++) {
            uint8_t* p = pixel(bx * 4 + col, y);
            if (c.mode == 0) {
                memcpy(p, &c.data[12 * r + 3 * col], 3);
            } else if (c.mode == 1) {
                uint32_t k = 4 * r + col, d = c.data[k], signs = c.data[16] | c.data[17] << 8;
                p[0] = (uint8_t)(p[0] + sext((signs >> (15 - k) & 1) * 4 + (d >> 6), 3));
                p[1] = (uint8_t)(p[1] + sext(d >> 3 & 7, 3));
                p[2] = (uint8_t)(p[2] + sext(d & 7, 3));
            } else if (c.mode == 2) {
                uint32_t v = c.data[8 * r + 2 * col] | c.data[8 * r + 2 * col + 1] << 8;
                p[0] = (uint8_t)(p[0] + ((v & 0x4000) ? sext(v >> 10 & 31, 5) : (int)(v >> 10 & 63)));
                p[1] = (uint8_t)(p[1] + sext(v >> 5 & 31, 5));
                p[2] = (uint8_t)(p[2] + sext(v & 31, 5));
            }
        }
    }
}

// Data of a mode: raw pixels, small deltas or words, from a seed so each block differs.
block_change change(uint32_t mode, uint32_t seed) {
    block_change c{mode, {}};
    size_t n = mode == 0 ? 48 : mode == 1 ? 18 : mode == 2 ? 32 : 0;
    for (size_t i = 0; i < n; i++) c.data.push_back((uint8_t)(seed * 73 + i * 29 + (i * i) % 7));
    return c;
}

// A delta frame: the modes packed four to a byte and the blocks' data in order.
zdf_frame delta_frame(const std::vector<block_change>& blocks) {
    zdf_frame f;
    for (size_t k = 0; k < blocks.size(); k++) {
        if (k % 4 == 0) f.flag.push_back(0);
        f.flag.back() |= (uint8_t)(blocks[k].mode << (2 * (k % 4)));
        f.imag.insert(f.imag.end(), blocks[k].data.begin(), blocks[k].data.end());
    }
    return f;
}

TEST(zdf_multi, key_frames_with_and_without_rest_rows) {
    plugin_runner p("zdf-multi");
    for (uint32_t height : {16u, 10u, 3u}) {
        for (bool dfs1 : {false, true}) {
            SCOPED_TRACE(testing::Message() << "height " << height << " DFS1 " << dfs1);
            bytes a = pattern_bgr(20, height, 1), b = pattern_bgr(20, height, 2);
            bytes file =
                make_zdf(20, height, {{{}, zdf_key_imag(a, 20, height)}, {{}, zdf_key_imag(b, 20, height)}}, dfs1);
            EXPECT_EQ(p.is_supported(file), ERR_OK);
            std::vector<vmx::picture> got;
            ASSERT_EQ(p.get_multi(file, &got), ERR_OK);
            ASSERT_EQ(got.size(), 2u);
            expect_picture(got[0], frame_expected(a, 20, height));
            expect_picture(got[1], frame_expected(b, 20, height));
        }
    }
}

TEST(zdf_multi, delta_frames_with_every_mode_and_a_cut_last_block_row) {
    plugin_runner p("zdf-multi");
    // Height 10: three rows of blocks, the last with two picture rows; flag bytes 0xE4 give modes 0, 1, 2, 3.
    const uint32_t width = 16, height = 10;
    bytes key = pattern_bgr(width, height, 3);
    std::vector<block_change> blocks;
    for (uint32_t k = 0; k < 12; k++) blocks.push_back(change(k % 4, k));
    zdf_frame delta = delta_frame(blocks);
    ASSERT_EQ(delta.flag, (bytes{0xE4, 0xE4, 0xE4}));
    // A second delta frame of small and word deltas only, to show changes add up on the frame before.
    std::vector<block_change> again;
    for (uint32_t k = 0; k < 12; k++) again.push_back(change(1 + k % 2, 40 + k));

    bytes file = make_zdf(width, height, {{{}, zdf_key_imag(key, width, height)}, delta, delta_frame(again)});
    EXPECT_EQ(p.is_supported(file), ERR_OK);
    std::vector<vmx::picture> got;
    ASSERT_EQ(p.get_multi(file, &got), ERR_OK);
    ASSERT_EQ(got.size(), 3u);
    bytes want = key;
    for (uint32_t k = 0; k < 12; k++) apply(want, width, height, k % 4, k / 4, blocks[k]);
    expect_picture(got[1], frame_expected(want, width, height));
    for (uint32_t k = 0; k < 12; k++) apply(want, width, height, k % 4, k / 4, again[k]);
    expect_picture(got[2], frame_expected(want, width, height));
}

TEST(zdf_multi, animation_round_trip) {
    plugin_runner p("zdf-multi");
    // A key frame and deltas of a scene changing a little (small and word deltas), a lot (raw) and not at all.
    const uint32_t width = 24, height = 14;
    std::vector<bytes> frames = {pattern_bgr(width, height, 1)};
    for (int step = 1; step < 5; step++) {
        bytes next = frames.back();
        for (size_t i = 0; i < next.size(); i++) {
            uint32_t pixel = (uint32_t)(i / 3), x = pixel % width, y = pixel / width;
            if (x < 4 * (uint32_t)step && y < 8) next[i] = (uint8_t)(next[i] + (step == 1 ? 2 : step == 2 ? 9 : 90));
        }
        frames.push_back(next);
    }
    std::vector<zdf_frame> chunks = {{{}, zdf_key_imag(frames[0], width, height)}};
    for (size_t i = 1; i < frames.size(); i++) chunks.push_back(zdf_delta(frames[i - 1], frames[i], width, height));
    std::vector<vmx::picture> got;
    ASSERT_EQ(p.get_multi(make_zdf(width, height, chunks), &got), ERR_OK);
    ASSERT_EQ(got.size(), frames.size());
    for (size_t i = 0; i < frames.size(); i++) {
        SCOPED_TRACE(i);
        expect_picture(got[i], frame_expected(frames[i], width, height));
    }
}

TEST(zdf_multi, word_and_small_delta_fields) {
    plugin_runner p("zdf-multi");
    // On a grey 0x80 key frame of one block: the word 0x8000 adds 32 to blue, 0x4000 adds -16, 0x7FFF adds
    // 15 to blue with bit 14 set: (0x1F -> -1), -1 to green and red; a small delta d = 0xFF with its sign bit
    // gives blue -1, green -1, red -1, without it blue +3.
    const bytes grey(48, 0x80);
    zdf_frame words{{0x02}, {}};
    for (uint32_t v : {0x8000u, 0x4000u, 0x7FFFu, 0x0421u}) put_u16le(words.imag, v);
    words.imag.resize(32, 0);
    zdf_frame small{{0x01}, bytes(16, 0xFF)};
    put_u16le(small.imag, 0x8000);  // the sign bit of pixel 0 only
    bytes file = make_zdf(4, 4, {{{}, zdf_key_imag(grey, 4, 4)}, words, small});
    std::vector<vmx::picture> got;
    ASSERT_EQ(p.get_multi(file, &got), ERR_OK);
    auto pixel = [&](int frame, int x, int y) {
        return bytes(got[frame].bits() + 12 * y + 3 * x, got[frame].bits() + 12 * y + 3 * x + 3);
    };
    EXPECT_EQ(pixel(1, 0, 0), (bytes{0x80 + 32, 0x80, 0x80}));
    EXPECT_EQ(pixel(1, 1, 0), (bytes{0x80 - 16, 0x80, 0x80}));
    EXPECT_EQ(pixel(1, 2, 0), (bytes{0x80 - 1, 0x80 - 1, 0x80 - 1}));
    EXPECT_EQ(pixel(1, 3, 0), (bytes{0x80 + 1, 0x80 + 1, 0x80 + 1}));
    EXPECT_EQ(pixel(1, 0, 1), (bytes{0x80, 0x80, 0x80}));
    EXPECT_EQ(pixel(2, 0, 0), (bytes{0x80 + 32 - 1, 0x80 - 1, 0x80 - 1}));
    EXPECT_EQ(pixel(2, 1, 0), (bytes{0x80 - 16 + 3, 0x80 - 1, 0x80 - 1}));
}

TEST(zdf_multi, copies_missing_modes_and_a_leading_delta_frame) {
    plugin_runner p("zdf-multi");
    const uint32_t width = 8, height = 8;
    bytes key = pattern_bgr(width, height, 5);
    // A leading delta frame starts from black; an empty "imag" chunk makes a copy.
    // One flag byte holds four modes: here four raw blocks, whose data holds two, and then the file ends.
    std::vector<block_change> first_two = {change(0, 1), change(0, 2)};
    zdf_frame copy{{0x00}, {}};
    zdf_frame leading = delta_frame({change(0, 9), change(3, 0), change(3, 0), change(3, 0)});

    bytes file =
        make_zdf(width, height, {leading, {{}, zdf_key_imag(key, width, height)}, copy, delta_frame(first_two)});
    std::vector<vmx::picture> got;
    ASSERT_EQ(p.get_multi(file, &got), ERR_OK);
    ASSERT_EQ(got.size(), 4u);
    bytes black(width * height * 3, 0);
    bytes first = black;
    apply(first, width, height, 0, 0, change(0, 9));
    expect_picture(got[0], frame_expected(first, width, height));
    expect_picture(got[2], frame_expected(key, width, height));
    // The other two read past the end as zeros, black rows, as data that ends early does.
    bytes want = key;
    apply(want, width, height, 0, 0, first_two[0]);
    apply(want, width, height, 1, 0, first_two[1]);
    apply(want, width, height, 0, 1, block_change{0, bytes(48, 0)});
    apply(want, width, height, 1, 1, block_change{0, bytes(48, 0)});
    expect_picture(got[3], frame_expected(want, width, height));

    // A flag chunk of one byte for 16 blocks: blocks 4-15 have no mode and keep the frame before.
    const uint32_t w2 = 16, h2 = 16;
    bytes key2 = pattern_bgr(w2, h2, 6);
    zdf_frame one_byte = delta_frame({change(0, 3), change(1, 4), change(2, 5), change(3, 0)});
    std::vector<vmx::picture> got2;
    ASSERT_EQ(p.get_multi(make_zdf(w2, h2, {{{}, zdf_key_imag(key2, w2, h2)}, one_byte}), &got2), ERR_OK);
    bytes want2 = key2;
    apply(want2, w2, h2, 0, 0, change(0, 3));
    apply(want2, w2, h2, 1, 0, change(1, 4));
    apply(want2, w2, h2, 2, 0, change(2, 5));
    expect_picture(got2[1], frame_expected(want2, w2, h2));
}

TEST(zdf_multi, refusals) {
    plugin_runner p("zdf-multi");
    const bytes valid = make_zdf(8, 8, {{{}, zdf_key_imag(bytes(192, 7), 8, 8)}, {{0xFF}, {}}});
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    expect_refused(p, valid, {
        {"DFS2", [](bytes& f) { f[3] = '2'; }},
        {"EFS0", [](bytes& f) { f[0] = 'E'; }},
        {"width 0", [](bytes& f) { set_u32(f, 4, 0); }},
        {"width 6, blocks across 1", [](bytes& f) {
             set_u32(f, 4, 6);
             set_u32(f, 12, 1);
         }},
        {"blocks across 3 for width 8", [](bytes& f) { set_u32(f, 12, 3); }},
        {"blocks across that wrap to width 8", [](bytes& f) { set_u32(f, 12, 0x40000002u); }},
        {"height 0", [](bytes& f) { set_u32(f, 8, 0); }},
        {"no frames", [](bytes& f) { set_u32(f, 20, 0); }},
        {"three frames", [](bytes& f) { set_u32(f, 20, 3); }},
        {"no flag tag", [](bytes& f) { f[28] = 'F'; }},
        {"no imag tag", [](bytes& f) { f[36] = 'I'; }},
        {"flag size up to the end", [](bytes& f) { set_u32(f, 32, (uint32_t)f.size() - 36); }},
        {"imag size past the end", [](bytes& f) { set_u32(f, 40, (uint32_t)f.size()); }},
        {"a byte after the last frame", [](bytes& f) { f.push_back(0); }},
        {"cut to 36 bytes", [](bytes& f) { f.resize(36); }},
    });
    // A flag chunk that leaves 8 bytes, too few for the "imag" chunk header's 8 and more: the size must be smaller
    // than what is left, and then the imag header must fit.
    bytes tight = make_zdf(4, 1, {{bytes(1, 0), {}}});
    EXPECT_EQ(p.is_supported(tight), ERR_OK);
    tight.pop_back();
    EXPECT_EQ(p.is_supported(tight), ERR_NOT_SUPPORTED);
}

TEST(zdf_multi, sizes_that_cannot_be_had) {
    plugin_runner p("zdf-multi");
    struct row {
        const char* name;
        uint32_t width, height, frames;
    };
    // Width 2^30 with height 16: 3 x 2^30 bytes a row, which a 32-bit count would wrap to a zero-byte block.
    const row rows[] = {{"a row of 3 GiB", 0x40000000u, 16, 1},
                        {"a block of 2 GiB", 0x10000u, 0x3000u, 1},
                        {"three frames of 800 MB", 0x10000u, 0x1000u, 3}};
    for (const row& r : rows) {
        std::vector<zdf_frame> frames(r.frames, zdf_frame{{}, bytes(9, 0)});
        bytes f = make_zdf(r.width, r.height, frames);
        EXPECT_EQ(p.is_supported(f), ERR_OK) << r.name;
        std::vector<vmx::picture> got;
        EXPECT_EQ(p.get_multi(f, &got), ERR_NO_MEMORY) << r.name;
    }
}

TEST(zdf_multi, cut_key_frames_show_what_they_hold) {
    plugin_runner p("zdf-multi");
    // A key frame of 4 x 400000 whose codes end after one strip: the rest is black, at once.
    bytes strip = {0x20, 0x80, 1, 2, 3};
    zdf_frame tall{{}, {}};
    put_u32le(tall.imag, 5);
    tall.imag.insert(tall.imag.end(), strip.begin(), strip.end());
    bytes file = make_zdf(4, 400000, {tall});
    std::vector<vmx::picture> got;
    ASSERT_EQ(p.get_multi(file, &got), ERR_OK);
    ASSERT_EQ(got.size(), 1u);
    const BYTE* bits = got[0].bits();
    for (int y = 0; y < 8; y++) EXPECT_EQ(bytes(bits + 12 * y, bits + 12 * y + 3), (bytes{1, 2, 3})) << y;
    EXPECT_EQ(bits[12 * 8], 0);
    EXPECT_EQ(bits[12 * 399999 + 11], 0);

    // A key frame whose codes run on past its chunk to the end of the file leaves the next frame nothing: no
    // frames are made of nothing, however large they are.
    zdf_frame overrun{{}, {}};
    put_u32le(overrun.imag, 5);
    overrun.imag.insert(overrun.imag.end(), {0x20, 0x80, 1, 2, 3});
    bytes ran_on = make_zdf(4, 655360, {overrun, {{}, bytes(2, 0)}});
    ASSERT_EQ(p.is_supported(ran_on), ERR_OK);
    std::vector<vmx::picture> none;
    EXPECT_EQ(p.get_multi(ran_on, &none), ERR_CORRUPT);
    EXPECT_TRUE(none.empty());

    bytes a = pattern_bgr(12, 13, 7);
    damage_sweep how = any_size();
    how.allowed.push_back(ERR_CORRUPT);
    sweep_damaged_inputs(
        p, make_zdf(12, 13, {{{}, zdf_key_imag(a, 12, 13)}, delta_frame({change(0, 1), change(1, 2), change(2, 3)})}),
        how);
}

TEST(zdf_multi, cancel_frees_everything) {
    plugin_runner p("zdf-multi");
    bytes a = pattern_bgr(8, 8, 1);
    progress_recorder stop(1);
    std::vector<vmx::picture> got;
    EXPECT_EQ(p.get_multi(make_zdf(8, 8, {{{}, zdf_key_imag(a, 8, 8)}, {{}, zdf_key_imag(a, 8, 8)}}), &got),
              ERR_CANCELLED);
    EXPECT_TRUE(got.empty());
}

}  // namespace
