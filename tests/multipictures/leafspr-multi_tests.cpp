// leafspr-multi through the reference host: sprite lists drawn from companion tiles and palettes, empty slots
// by mode, and the slot, record and word tests.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "leaf_test_util.h"

namespace {

class leaf_spr : public ::testing::Test {
protected:
    registry_env reg;
    temp_dir dir;
    vmx::host h{{VMX_PLUGIN_DIR}};
    vmx::plugin* p = load_plugin(h, "leafspr-multi");
    bytes c16 = make_c16({{7, 70, 80, 90}});
    bytes cip = make_cip({numbered_tile(), solid_tile(7)});

    std::string put(const bytes& spr) {
        dir.write("sheet.C16", c16);
        dir.write("sheet.CIP", cip);
        return dir.write("sheet.SPR", spr);
    }

    ERRCODE decode(const std::string& file, std::vector<vmx::picture>* out) {
        ERRCODE is = p->is_supported(file, 0, h.cb());
        ERRCODE got = p->get_multi_picture(file, 0, h.cb(), out);
        EXPECT_EQ(is, got) << file;
        return got;
    }
};

TEST_F(leaf_spr, draws_one_picture_per_sprite_in_slot_order) {
    for (int mode : {0, 1, 2}) {
        reg.set_mode(mode);
        const spr_sprite wide = {2, 1, {leaf_tile_word(mode, 1, 1), leaf_tile_word(mode, 2, 0)}};
        const spr_sprite tall = {1, 2, {0, leaf_tile_word(mode, 1, 2)}};
        std::vector<vmx::picture> pics;
        ASSERT_EQ(decode(put(make_spr({wide, tall}, {1, 0})), &pics), ERR_OK) << mode;
        ASSERT_EQ(pics.size(), 2u);
        expect_plain_header(pics[0], 16, 32, 8, 0);
        expect_plain_header(pics[1], 32, 16, 8, 0);
        for (const vmx::picture& pic : pics) {
            EXPECT_EQ(pic.info()->left, 0);
            EXPECT_EQ(pic.info()->top, 0);
            EXPECT_EQ(pic.info()->transparent[0], 0);
            const std::array<uint8_t, 3> bgr =
                mode == 0 ? std::array<uint8_t, 3>{90, 80, 70} : std::array<uint8_t, 3>{70, 80, 90};
            EXPECT_EQ(palette_bgr(pic, 7), bgr) << mode;
        }
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                ASSERT_EQ(pixel8(pics[0], x, y), 0) << mode;
                ASSERT_EQ(pixel8(pics[0], x, 16 + y), 16 * (15 - y) + x) << mode;
                ASSERT_EQ(pixel8(pics[1], x, y), 16 * y + 15 - x) << mode;
                ASSERT_EQ(pixel8(pics[1], 16 + x, y), 7) << mode;
            }
        }
    }
}

TEST_F(leaf_spr, empty_slots_by_mode) {
    const spr_sprite one = {1, 1, {1}};
    const spr_sprite two = {1, 1, {2}};
    const bytes with_gap = make_spr({one, two}, {0, -1, 1});
    const bytes all_empty = make_spr({one}, {-1, -1});
    for (int mode : {0, 1, 2}) {
        reg.set_mode(mode);
        std::vector<vmx::picture> pics;
        if (mode == 0) {
            EXPECT_EQ(decode(put(with_gap), &pics), ERR_NOT_SUPPORTED);
        } else {
            ASSERT_EQ(decode(put(with_gap), &pics), ERR_OK) << mode;
            ASSERT_EQ(pics.size(), 2u);
            EXPECT_EQ(pixel8(pics[0], 0, 0), 0);  // tile 1 pixel (0, 0)
            EXPECT_EQ(pixel8(pics[1], 0, 0), 7);
        }
        EXPECT_EQ(decode(put(all_empty), &pics), ERR_NOT_SUPPORTED) << mode;
    }
}

TEST_F(leaf_spr, two_slots_naming_one_record_give_two_equal_pictures) {
    std::vector<vmx::picture> pics;
    ASSERT_EQ(decode(put(make_spr({{1, 1, {1}}}, {0, 0})), &pics), ERR_OK);
    ASSERT_EQ(pics.size(), 2u);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) EXPECT_EQ(pixel8(pics[0], x, y), pixel8(pics[1], x, y));
}

TEST_F(leaf_spr, a_record_at_an_odd_offset_is_read_bytewise) {
    // One slot pointing at 9: a pad byte after the table, then the record.
    bytes b;
    put_u32le(b, 1);
    put_u32le(b, 9);
    put_u8(b, 0xEE);
    put_u16le(b, 2);
    put_u16le(b, 1);
    put_u32le(b, 0);
    put_u16le(b, 2);
    put_u16le(b, 0x0401);
    std::vector<vmx::picture> pics;
    ASSERT_EQ(decode(put(b), &pics), ERR_OK);
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_EQ(pixel8(pics[0], 3, 3), 7);
    EXPECT_EQ(pixel8(pics[0], 16 + 3, 0), 12);  // tile 1 mirrored: 16 * 0 + 15 - 3
}

// Record offsets and sizes are checked in 64 bits: each wrapping case below would pass a 32-bit test.
TEST_F(leaf_spr, slot_and_record_tests) {
    const spr_sprite one = {1, 1, {1}};
    auto with = [](bytes b, size_t at, uint32_t v, int width) {
        for (int i = 0; i < width; i++) b[at + i] = (uint8_t)(v >> (8 * i));
        return b;
    };
    const bytes good = make_spr({one}, {0});  // record at 8, 10 bytes; 18 bytes in all
    ASSERT_EQ(good.size(), 18u);
    struct row {
        const char* name;
        int mode;
        bytes spr;
        bytes cip;
        ERRCODE expected;
    } rows[] = {
        {"record ending at the end of the file", 0, good, cip, ERR_OK},
        {"8 bytes", 0, bytes(good.begin(), good.begin() + 8), cip, ERR_NOT_SUPPORTED},
        {"no slots", 0, with(good, 0, 0, 4), cip, ERR_NOT_SUPPORTED},
        {"slot table reaching the end", 0, with(good, 0, 4, 4), cip, ERR_NOT_SUPPORTED},
        {"slot count whose 4 N + 4 wraps to 4", 0, with(good, 0, 0x40000000, 4), cip, ERR_NOT_SUPPORTED},
        {"same in mode 1", 1, with(good, 0, 0x40000000, 4), cip, ERR_NOT_SUPPORTED},
        {"offset inside the slot table", 0, with(good, 4, 7, 4), cip, ERR_NOT_SUPPORTED},
        {"offset with offset + 8 at the end", 0, with(good, 4, 10, 4), cip, ERR_NOT_SUPPORTED},
        {"offset whose offset + 8 wraps", 1, with(good, 4, 0xFFFFFFFC, 4), cip, ERR_NOT_SUPPORTED},
        {"record one byte past the end", 0, bytes(good.begin(), good.end() - 1), cip, ERR_NOT_SUPPORTED},
        {"width 0", 0, with(good, 8, 0, 2), cip, ERR_NOT_SUPPORTED},
        {"height 0", 0, with(good, 10, 0, 2), cip, ERR_NOT_SUPPORTED},
        // 39650 x 54161 = 2^31 + 2, so 2 w h = 2^32 + 4 wraps to 4: the 32-bit test would take 10 bytes.
        {"words whose size wraps 32 bits", 1, with(with(good, 8, 39650, 2), 10, 54161, 2), cip, ERR_NOT_SUPPORTED},
        {"largest sprite in a small file", 1, with(with(good, 8, 0xFFFF, 2), 10, 0xFFFF, 2), cip, ERR_NOT_SUPPORTED},
        {"mode 0 word with bit 12", 0, with(good, 16, 0x1001, 2), cip, ERR_NOT_SUPPORTED},
        {"mode 0 index past the tiles", 0, with(good, 16, 3, 2), cip, ERR_NOT_SUPPORTED},
        {"mode 1 index past the tiles", 1, with(good, 16, 3, 2), cip, ERR_OK},
        {"1500 tiles, mode 0", 0, good, make_cip(std::vector<leaf_tile>(1500, solid_tile(1))), ERR_NOT_SUPPORTED},
        {"1500 tiles, mode 1", 1, good, make_cip(std::vector<leaf_tile>(1500, solid_tile(1))), ERR_OK},
        {"1500 tiles, mode 2", 2, good, make_cip(std::vector<leaf_tile>(1500, solid_tile(1))), ERR_OK},
    };
    for (const row& r : rows) {
        reg.set_mode(r.mode);
        cip = r.cip;
        std::vector<vmx::picture> pics;
        EXPECT_EQ(decode(put(r.spr), &pics), r.expected) << r.name;
    }
}

// Mode 0 tests every tile word of every record, and many slots may name one record or records that overlap: the
// verdict is the one each record gets alone. Offsets below count from the end of the slot table; tile 3 is past
// the two tiles of the .CIP.
TEST_F(leaf_spr, records_named_many_times_or_overlapping_are_judged_by_every_word) {
    auto file = [](const std::vector<uint32_t>& slots, const bytes& records) {
        bytes b;
        put_u32le(b, (uint32_t)slots.size());
        for (uint32_t at : slots) put_u32le(b, 4 + 4 * (uint32_t)slots.size() + at);
        b.insert(b.end(), records.begin(), records.end());
        return b;
    };
    auto record = [](uint16_t w, uint16_t h, uint32_t unread, const std::vector<uint16_t>& words) {
        bytes b;
        put_u16le(b, w);
        put_u16le(b, h);
        put_u32le(b, unread);
        for (uint16_t v : words) put_u16le(b, v);
        return b;
    };
    std::vector<uint16_t> tiles(64, 1);
    const bytes shared = record(8, 8, 0, tiles);
    tiles.back() = 3;
    const bytes shared_bad = record(8, 8, 0, tiles);
    // The record at 2 takes w 1 from the first one's h and h 6 from its unread field: its words run from 10 to 22,
    // past the first record's end at 16.
    const bytes inner = record(4, 1, 6, {1, 1, 1, 1, 1, 1, 1});
    const bytes inner_bad = record(4, 1, 6, {1, 1, 1, 1, 1, 1, 3});
    // Words 0x400 (tile 0 mirrored) are bytes 00 04; the record at 9 reads w 4 and h 4 from them, and its 16
    // words at odd offsets are 0x0004 each, tile 4.
    const bytes across = record(32, 1, 0, std::vector<uint16_t>(32, 0x400));
    struct row {
        const char* name;
        bytes spr;
        ERRCODE expected;
    } rows[] = {
        {"1000 slots naming one record", file(std::vector<uint32_t>(1000, 0), shared), ERR_OK},
        {"1000 slots naming one record whose last word is tile 3", file(std::vector<uint32_t>(1000, 0), shared_bad),
         ERR_NOT_SUPPORTED},
        {"a record starting inside another and running past it", file({0, 2}, inner), ERR_OK},
        {"the same with tile 3 past the first record", file({0, 2}, inner_bad), ERR_NOT_SUPPORTED},
        {"the first record alone, tile 3 after it", file({0}, inner_bad), ERR_OK},
        {"a record of mirrored empty tiles", file({0}, across), ERR_OK},
        {"a record at an odd offset inside it", file({0, 9}, across), ERR_NOT_SUPPORTED},
    };
    for (const row& r : rows) {
        std::vector<vmx::picture> pics;
        EXPECT_EQ(decode(put(r.spr), &pics), r.expected) << r.name;
    }
}

// A file's pictures together stay within 2 GiB - 1 bytes. Cells of tile 0 are never drawn, so the blocks made
// cost no memory: 1023 slots naming a record of 8192 x 1 tiles (2 MiB a picture) and one naming a record of
// 1 x 8191 make 2 GiB - 256; a record of 1 x 8192 instead passes the total by a byte. (Two tests, each in a
// process of its own: the C library keeps freed blocks of this size for later ones, and would write to them.)
bytes sprites_totalling(uint16_t last_height) {
    std::vector<int> slots(1023, 0);
    slots.push_back(1);
    return make_spr({{8192, 1, std::vector<uint16_t>(8192, 0)}, {1, last_height, std::vector<uint16_t>(last_height, 0)}},
                    slots);
}

TEST_F(leaf_spr, hands_out_pictures_of_2_gib_less_256_bytes) {
    std::vector<vmx::picture> pics;
    ASSERT_EQ(decode(put(sprites_totalling(8191)), &pics), ERR_OK);
    ASSERT_EQ(pics.size(), 1024u);
    expect_plain_header(pics[0], 131072, 16, 8, 0);
    expect_plain_header(pics[1023], 16, 131056, 8, 0);
}

TEST_F(leaf_spr, refuses_pictures_of_2_gib_as_out_of_memory) {
    const std::string file = put(sprites_totalling(8192));
    EXPECT_EQ(p->is_supported(file, 0, h.cb()), ERR_OK);
    std::vector<vmx::picture> pics;
    EXPECT_EQ(p->get_multi_picture(file, 0, h.cb(), &pics), ERR_NO_MEMORY);
    EXPECT_TRUE(pics.empty());
}

// A file that changes while it is read (one being written, one on a share): the slot table is looked at, then
// the whole file copied, and the decode must rest on the copy alone. A writer flips the second slot between
// empty, far past the end and a second sprite while the reader runs, long enough to land between the two reads.
TEST_F(leaf_spr, a_file_changing_while_it_is_read_is_judged_by_the_copy_it_decodes) {
    reg.set_mode(1);
    const bytes stable = make_spr({{1, 1, {1}}}, {0, -1});
    const std::string file = put(stable);
    std::vector<vmx::picture> want;
    ASSERT_EQ(decode(file, &want), ERR_OK);
    ASSERT_EQ(want.size(), 1u);
    const uint32_t first = stable[4] | stable[5] << 8 | stable[6] << 16 | (uint32_t)stable[7] << 24;
    const uint32_t second_slot[] = {0, 0xFFFFFFF0u, first};

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
        for (uint32_t k = 0; !stop; k++) {
            const uint32_t v = second_slot[k % 3];
            if (pwrite(fd, &v, 4, 8) != 4) break;
        }
        close(fd);
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int decoded = 0;
    bool sound = true;
    while (sound && std::chrono::steady_clock::now() < until) {
        std::vector<vmx::picture> pics;
        const ERRCODE r = p->get_multi_picture(file, 0, h.cb(), &pics);
        sound = r == ERR_OK || r == ERR_NOT_SUPPORTED;
        EXPECT_TRUE(sound) << vmx::errcode_name(r);
        if (r != ERR_OK) continue;
        decoded++;
        sound = pics.size() == 1 || pics.size() == 2;
        EXPECT_TRUE(sound) << pics.size() << " pictures";
        for (const vmx::picture& pic : pics) {
            sound = sound && pic.info() && pic.bits() && memcmp(pic.info(), want[0].info(), sizeof(_pixelinfo)) == 0 &&
                    memcmp(pic.bits(), want[0].bits(), 16 * 16) == 0;
            EXPECT_TRUE(sound) << "a picture unlike the sprite";
        }
    }
    stop = true;
    writer.join();
    EXPECT_GT(decoded, 0);
}

TEST_F(leaf_spr, missing_or_unopenable_companions) {
    const std::string file = dir.write("lone.SPR", make_spr({{1, 1, {1}}}, {0}));
    std::vector<vmx::picture> pics;
    EXPECT_EQ(decode(file, &pics), ERR_NOT_SUPPORTED);
    dir.write("lone.C16", c16);
    EXPECT_EQ(decode(file, &pics), ERR_NOT_SUPPORTED);
    dir.write("lone.CIP", cip);
    EXPECT_EQ(decode(file, &pics), ERR_OK);

    h.cb()->find_companion = &scripted_find_companion;
    g_companions = {};
    g_companions.answers = {{".C16", dir.file("lone.C16")}, {".CIP", dir.file("nowhere.CIP")}};
    EXPECT_EQ(decode(file, &pics), ERR_OPEN);
    g_companions = {};
}

TEST_F(leaf_spr, progress_runs_over_all_tile_rows_and_a_cancel_frees_what_was_made) {
    const spr_sprite tall = {1, 20, std::vector<uint16_t>(20, 2)};
    const std::string file = put(make_spr({tall}, {0, 0}));
    std::vector<std::pair<int, int>> reports;
    h.progress_observer = [&](int done, int total) {
        reports.push_back({done, total});
        return 0;
    };
    std::vector<vmx::picture> pics;
    ASSERT_EQ(p->get_multi_picture(file, 0, h.cb(), &pics), ERR_OK);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, 40}, {16, 40}, {32, 40}, {40, 40}}));

    h.progress_observer = [](int done, int) { return done == 32 ? 1 : 0; };
    EXPECT_EQ(p->get_multi_picture(file, 0, h.cb(), &pics), ERR_CANCELLED);
}

}  // namespace
