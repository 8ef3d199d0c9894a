// The shared Leaf code on its own: the ExpandMode reader, the companion files, the tile blitter and the
// LeafSPR2 / LeafGRP2 chain parsers, over memory streams and a registry file of the test's own.
#include <climits>
#include <cstring>
#include <functional>

#include "checked.h"
#include "leaf_test_util.h"
#include "leaf_tiles.h"
#include "leafchunks.h"

namespace {

// ---------------------------------------------------------------------------------------------------------
// ExpandMode

TEST(expand_mode, registry_states_read_as_the_mode_or_zero) {
    struct row {
        const char* name;
        std::string body;  // empty with no_file: no registry file at all
        bool no_file;
        int mode;
    } rows[] = {
        {"no registry file", "", true, 0},
        {"empty registry", "", false, 0},
        {"mode 1", expand_mode_registry("\"ExpandMode\"=dword:00000001"), false, 1},
        {"mode 2", expand_mode_registry("\"ExpandMode\"=dword:00000002"), false, 2},
        {"mode 0 stored", expand_mode_registry("\"ExpandMode\"=dword:00000000"), false, 0},
        {"value 3", expand_mode_registry("\"ExpandMode\"=dword:00000003"), false, 0},
        {"value 0x80000001", expand_mode_registry("\"ExpandMode\"=dword:80000001"), false, 0},
        {"string value", expand_mode_registry("\"ExpandMode\"=\"1\""), false, 0},
        {"key without the value", expand_mode_registry("\"Other\"=dword:00000001"), false, 0},
        {"key names compared without case",
         "[HKEY_CURRENT_USER\\SOFTWARE\\tessaroon\\LEAFPAK2-ARC]\n\"ExpandMode\"=dword:00000002\n", false, 2},
        {"another maker's key", "[HKEY_CURRENT_USER\\Software\\Other\\leafpak2-arc]\n\"ExpandMode\"=dword:1\n",
         false, 0},
        {"unparsable file", "[HKEY_CURRENT_USER\\Software\\Tessaroon\\leafpak2-arc\n\"ExpandMode\"=dword:zz\n", false,
         0},
    };
    // Each row gets its own registry_env, and mode starts at -1, which no row expects, so every
    // row shows that read_expand_mode writes a mode in every state. Only stored dwords 1 and 2
    // come back as themselves. A missing file or key, a stored 0, 3 or 0x80000001, a string value,
    // another maker's key or an unparsable file all read as 0. The key path matches regardless of
    // case.
    for (const row& r : rows) {
        registry_env reg;
        if (!r.no_file) reg.write(r.body);
        int mode = -1;
        read_expand_mode(&mode);
        EXPECT_EQ(mode, r.mode) << r.name;
    }
}

// One environment is changed between calls: the second call sees 1 after the first saw 2, and
// after removal the third reads 0, so no earlier result is carried over.
TEST(expand_mode, is_read_anew_on_every_call) {
    registry_env reg;
    int mode = -1;
    reg.set_mode(2);
    read_expand_mode(&mode);
    EXPECT_EQ(mode, 2);
    reg.set_mode(1);
    read_expand_mode(&mode);
    EXPECT_EQ(mode, 1);
    reg.remove();
    read_expand_mode(&mode);
    EXPECT_EQ(mode, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Tile words

TEST(tileset, mode_fields_and_the_mode_zero_word_test) {
    // Mode 0 with 5 tiles puts the orientation at bit 10, with a 10-bit index and a 12-bit word.
    // The rows show which words pass: 0 (no tile), index 5 equal to the count, and 0x0C05 with
    // both orientation bits set. Index 6 or 0x3FF, past the count, fails, and so do 0x1001 and
    // 0x8000, which have a bit above the word mask.
    tileset set;
    clear_tileset(&set);
    EXPECT_EQ(set.tiles, nullptr);
    EXPECT_EQ(set.tile_count, 0);
    init_tileset(&set, 0, 5);
    EXPECT_EQ(set.orientation_shift, 10);
    EXPECT_EQ(set.max_tiles, 1024);
    EXPECT_EQ(set.index_mask, 0x3FF);
    EXPECT_EQ(set.word_mask, 0xFFF);
    EXPECT_EQ(set.tile_count, 5);
    struct row {
        uint16_t word;
        bool valid;
    } rows[] = {{0x0000, true}, {0x0005, true}, {0x0C05, true}, {0x0006, false}, {0x1001, false},
                {0x8000, false}, {0x03FF, false}};
    for (const row& r : rows) EXPECT_EQ(tile_word_valid(&set, r.word), r.valid) << std::hex << r.word;

    // Modes 1 and 2 lay words out alike: the orientation sits at bit 14, with a 14-bit index and
    // the whole 16-bit word, so up to 0x4000 tiles.
    for (int mode : {1, 2}) {
        init_tileset(&set, mode, 7);
        EXPECT_EQ(set.orientation_shift, 14);
        EXPECT_EQ(set.max_tiles, 0x4000);
        EXPECT_EQ(set.index_mask, 0x3FFF);
        EXPECT_EQ(set.word_mask, 0xFFFF);
    }
}

// ---------------------------------------------------------------------------------------------------------
// blit_tiles

struct blit_target {
    // 64 bytes of 0xCD sit on each side of the picture; guards_intact checks them to show the
    // blitter wrote nothing outside its block.
    static constexpr size_t GUARD = 64;
    std::vector<uint8_t> memory;
    unsigned columns, rows;
    int stride;

    // There is one byte per pixel and 16 pixel rows per tile row, so c by r tiles make 16 c bytes
    // by 16 r rows. The block is zeroed so undrawn pixels read 0.
    blit_target(unsigned c, unsigned r) : columns(c), rows(r), stride((int)(16 * c)) {
        memory.assign(GUARD + (size_t)stride * 16 * r + GUARD, 0xCD);
        memset(block(), 0, (size_t)stride * 16 * r);
    }
    uint8_t* block() { return memory.data() + GUARD; }
    // The block is stored bottom-up: picture row y lies at memory row 16 rows - 1 - y, so picture
    // row 0 is the last row in memory, which is where the blit starts.
    uint8_t* top_row() { return block() + (size_t)stride * (16 * rows - 1); }
    uint8_t at(unsigned x, unsigned y) { return block()[(size_t)(16 * rows - 1 - y) * stride + x]; }
    bool guards_intact() const {
        for (size_t i = 0; i < GUARD; i++)
            if (memory[i] != 0xCD || memory[memory.size() - 1 - i] != 0xCD) return false;
        return true;
    }
};

// Words as little-endian byte pairs starting at an odd address, as sprite records may lie.
std::vector<uint8_t> odd_words(const std::vector<uint16_t>& words) {
    // The leading 0xEE makes data() + 1 odd, and each word follows low byte first.
    std::vector<uint8_t> b(1, 0xEE);
    for (uint16_t w : words) {
        b.push_back((uint8_t)w);
        b.push_back((uint8_t)(w >> 8));
    }
    return b;
}

// Tile 1 holds 16 y + x at each pixel, so each orientation shows in the numbers: 0 as stored, 1
// mirrored left to right, 2 flipped top to bottom, 3 both. In the second row, an empty word and an
// index past the two loaded tiles both leave 0, and solid tile 2 reads 0x77 in any orientation.
TEST(blit_tiles, draws_every_orientation_in_both_layouts_and_stays_in_its_block) {
    std::vector<uint8_t> tiles(2 * 256);
    for (int i = 0; i < 256; i++) tiles[i] = (uint8_t)i;  // tile 1: 16 y + x
    memset(tiles.data() + 256, 0x77, 256);                // tile 2: solid
    for (int mode : {0, 1}) {
        tileset set;
        clear_tileset(&set);
        init_tileset(&set, mode, 2);
        set.tiles = tiles.data();
        // Row 0: tile 1 in its four orientations; row 1: empty, tile 2, an index past the set, tile 2 mirrored.
        std::vector<uint16_t> words = {leaf_tile_word(mode, 1, 0), leaf_tile_word(mode, 1, 1),
                                       leaf_tile_word(mode, 1, 2), leaf_tile_word(mode, 1, 3),
                                       0, leaf_tile_word(mode, 2, 0), leaf_tile_word(mode, 3, 0),
                                       leaf_tile_word(mode, 2, 3)};
        std::vector<uint8_t> w = odd_words(words);
        blit_target t(4, 2);
        progress_reporter reporter;
        ASSERT_EQ(blit_tiles(t.top_row(), t.stride, &set, 4, 2, w.data() + 1, 0, &reporter), ERR_OK);
        for (unsigned y = 0; y < 16; y++) {
            for (unsigned x = 0; x < 16; x++) {
                EXPECT_EQ(t.at(x, y), 16 * y + x) << mode;
                EXPECT_EQ(t.at(16 + x, y), 16 * y + (15 - x)) << mode;
                EXPECT_EQ(t.at(32 + x, y), 16 * (15 - y) + x) << mode;
                EXPECT_EQ(t.at(48 + x, y), 16 * (15 - y) + (15 - x)) << mode;
                EXPECT_EQ(t.at(x, 16 + y), 0) << mode;
                EXPECT_EQ(t.at(16 + x, 16 + y), 0x77) << mode;
                EXPECT_EQ(t.at(32 + x, 16 + y), 0) << mode;
                EXPECT_EQ(t.at(48 + x, 16 + y), 0x77) << mode;
            }
        }
        EXPECT_TRUE(t.guards_intact()) << mode;
    }
}

// The words name valid indices, but with no tiles pointer set nothing is drawn and the call still
// returns ERR_OK.
TEST(blit_tiles, draws_nothing_from_an_unloaded_set) {
    tileset set;
    clear_tileset(&set);
    init_tileset(&set, 0, 3);
    std::vector<uint8_t> w = odd_words({1, 2, 3});
    blit_target t(3, 1);
    progress_reporter reporter;
    ASSERT_EQ(blit_tiles(t.top_row(), t.stride, &set, 3, 1, w.data() + 1, 0, &reporter), ERR_OK);
    for (unsigned y = 0; y < 16; y++)
        for (unsigned x = 0; x < 48; x++) ASSERT_EQ(t.at(x, y), 0);
    EXPECT_TRUE(t.guards_intact());
}

// Records every (done, total) the callback saw, in order. A report whose done equals cancel_at
// makes the callback return 1, which the second run below shows becoming a cancel.
struct progress_log {
    std::vector<std::pair<int, int>> reports;
    int cancel_at = -1;
};
// The callback is a plain function, so it logs to this global, which each test resets before use.
progress_log g_progress;
int log_progress(int done, int total, const _callbackinfo*) {
    g_progress.reports.push_back({done, total});
    return done == g_progress.cancel_at ? 1 : 0;
}

// First run: three tile rows, a reporter totalling 100 and a start of 40 give one report before
// each row, counting from the start (40, 41, 42). The reporter is scoped so that its end, which
// brings the log to 100 of 100, comes before the log is checked.
TEST(blit_tiles, reports_each_tile_row_from_the_first_step_and_stops_on_a_cancel) {
    std::vector<uint8_t> tiles(256, 9);
    tileset set;
    clear_tileset(&set);
    init_tileset(&set, 0, 1);
    set.tiles = tiles.data();
    _callbackinfo cb = {};
    cb.progress = &log_progress;
    std::vector<uint8_t> w = odd_words({1, 1, 1});

    g_progress = {};
    {
        blit_target t(1, 3);
        progress_reporter reporter(100, 1, &cb);
        EXPECT_EQ(blit_tiles(t.top_row(), t.stride, &set, 1, 3, w.data() + 1, 40, &reporter), ERR_OK);
    }
    EXPECT_EQ(g_progress.reports, (std::vector<std::pair<int, int>>{{40, 100}, {41, 100}, {42, 100}, {100, 100}}));

    g_progress = {};
    // Second run: report 1 comes after the first tile row and before the second. The cancel
    // therefore leaves row 0 drawn and row 1 empty, and the call returns ERR_CANCELLED. The target
    // lives outside the reporter's scope so it can still be read afterwards.
    g_progress.cancel_at = 1;
    blit_target t(1, 3);
    {
        progress_reporter reporter(3, 1, &cb);
        EXPECT_EQ(blit_tiles(t.top_row(), t.stride, &set, 1, 3, w.data() + 1, 0, &reporter), ERR_CANCELLED);
    }
    EXPECT_EQ(t.at(0, 0), 9);    // the first tile row was drawn
    EXPECT_EQ(t.at(0, 16), 0);   // the cancel came before the second
    EXPECT_EQ(g_progress.reports.back(), std::make_pair(3, 3));
    EXPECT_TRUE(t.guards_intact());
}

// A start of INT_MAX plus two tile rows would pass int's range; the last report stays clamped at
// INT_MAX of INT_MAX.
TEST(blit_tiles, clamps_a_running_row_count_past_int) {
    std::vector<uint8_t> tiles(256, 1);
    tileset set;
    clear_tileset(&set);
    init_tileset(&set, 0, 1);
    set.tiles = tiles.data();
    _callbackinfo cb = {};
    cb.progress = &log_progress;
    g_progress = {};
    std::vector<uint8_t> w = odd_words({1, 1});
    blit_target t(1, 2);
    progress_reporter reporter(INT_MAX, 1, &cb);
    EXPECT_EQ(blit_tiles(t.top_row(), t.stride, &set, 1, 2, w.data() + 1, INT_MAX, &reporter), ERR_OK);
    ASSERT_FALSE(g_progress.reports.empty());
    EXPECT_EQ(g_progress.reports.back(), std::make_pair(INT_MAX, INT_MAX));
}

// ---------------------------------------------------------------------------------------------------------
// Companion files over memory streams

ERRCODE c16_result(const bytes& data, int mode, _pixelinfo* info) {
    bytes copy = data;
    bytestream s(nullptr);
    s.open_memory("pal.C16", copy.data(), (uint32_t)copy.size(), false, 0);
    ERRCODE r = read_c16_palette(s, mode, info);
    // The stream must be closed after every read, whether the palette was accepted or refused.
    EXPECT_FALSE(s.is_open());
    return r;
}

// A C16 file is a 2-byte entry count followed by 4 bytes per entry, so one entry is 6 bytes and
// 256 entries are 1026. The size must match the count exactly, and a count of 0 is refused. 257
// entries are refused even though the size matches.
TEST(c16_palette, sizes_and_counts_decide) {
    struct row {
        const char* name;
        bytes data;
        ERRCODE expected;
    } rows[] = {
        {"one entry, 6 bytes", make_c16({{5, 1, 2, 3}}), ERR_OK},
        {"256 entries, 1026 bytes", make_c16(std::vector<c16_entry>(256, {1, 1, 1, 1})), ERR_OK},
        {"257 entries, 1030 bytes", make_c16(std::vector<c16_entry>(257, {1, 1, 1, 1})), ERR_NOT_SUPPORTED},
        {"8 bytes", [] { bytes b = make_c16({{5, 1, 2, 3}}); b.resize(8); return b; }(), ERR_NOT_SUPPORTED},
        {"count 2 in a one-entry file", [] { bytes b = make_c16({{5, 1, 2, 3}}); b[0] = 2; return b; }(),
         ERR_NOT_SUPPORTED},
        {"count 0", [] { bytes b = make_c16({{5, 1, 2, 3}}); b[0] = 0; return b; }(), ERR_NOT_SUPPORTED},
        {"2 bytes", bytes{0, 0}, ERR_NOT_SUPPORTED},
        {"empty", bytes{}, ERR_NOT_SUPPORTED},
    };
    // Each row is read once without an info and once with one, and the result must be the same.
    for (const row& r : rows) {
        EXPECT_EQ(c16_result(r.data, 0, nullptr), r.expected) << r.name;
        _pixelinfo info = {};
        EXPECT_EQ(c16_result(r.data, 0, &info), r.expected) << r.name;
    }
}

// Each entry is an index followed by three colour bytes. Mode 0 reads them as red, green, blue,
// and modes 1 and 2 read them in reverse: {5, 10, 20, 30} gives red 10 and blue 30 in mode 0, and
// red 30 and blue 10 otherwise. Of the two entries for index 7, the later one wins. Info starts
// filled with 0xAB, yet every unlisted entry, and every reserved byte, ends as 0.
TEST(c16_palette, colour_order_by_mode_later_entries_win_and_the_rest_is_black) {
    const bytes data = make_c16({{5, 10, 20, 30}, {7, 1, 2, 3}, {7, 40, 50, 60}, {255, 9, 8, 7}});
    for (int mode : {0, 1, 2}) {
        _pixelinfo info;
        memset(&info, 0xAB, sizeof(info));
        ASSERT_EQ(c16_result(data, mode, &info), ERR_OK);
        const bool rgb = mode == 0;
        EXPECT_EQ(info.palette[5].rgbRed, rgb ? 10 : 30) << mode;
        EXPECT_EQ(info.palette[5].rgbGreen, 20) << mode;
        EXPECT_EQ(info.palette[5].rgbBlue, rgb ? 30 : 10) << mode;
        EXPECT_EQ(info.palette[5].rgbReserved, 0) << mode;
        EXPECT_EQ(info.palette[7].rgbRed, rgb ? 40 : 60) << mode;
        EXPECT_EQ(info.palette[7].rgbBlue, rgb ? 60 : 40) << mode;
        EXPECT_EQ(info.palette[255].rgbRed, rgb ? 9 : 7) << mode;
        for (int i : {0, 1, 6, 8, 254}) {
            uint32_t q;
            memcpy(&q, &info.palette[i], 4);
            EXPECT_EQ(q, 0u) << mode << " entry " << i;
        }
    }
}

// A CIP file is a 2-byte tile count followed by 256 bytes per tile, so one tile is 258 bytes. A
// count that disagrees with the size, a count of 0, or one byte too many or too few is refused. A
// count above the caller's limit is refused too (1025 against 1024), while 1500 tiles fit under
// 0x4000.
TEST(cip_tiles, sizes_counts_and_limits_decide) {
    struct row {
        const char* name;
        bytes data;
        int mode;
        uint32_t limit;
        ERRCODE expected;
    } rows[] = {
        {"one tile, 258 bytes", make_cip({solid_tile(1)}), 0, 1024, ERR_OK},
        {"count 1 in 514 bytes", make_cip({solid_tile(1), solid_tile(2)}, 1), 0, 1024, ERR_NOT_SUPPORTED},
        {"count 0", make_cip({solid_tile(1)}, 0), 0, 1024, ERR_NOT_SUPPORTED},
        {"257 bytes", [] { bytes b = make_cip({solid_tile(1)}); b.pop_back(); return b; }(), 0, 1024,
         ERR_NOT_SUPPORTED},
        {"259 bytes", [] { bytes b = make_cip({solid_tile(1)}); b.push_back(0); return b; }(), 0, 1024,
         ERR_NOT_SUPPORTED},
        {"2 bytes", bytes{0, 0}, 0, 1024, ERR_NOT_SUPPORTED},
        {"1025 tiles over a 1024 limit", make_cip(std::vector<leaf_tile>(1025, solid_tile(3))), 1, 1024,
         ERR_NOT_SUPPORTED},
        {"1500 tiles, limit 0x4000", make_cip(std::vector<leaf_tile>(1500, solid_tile(3))), 1, 0x4000, ERR_OK},
    };
    for (const row& r : rows) {
        // Without loading, the file is only checked and tiles stays null. With loading, an
        // accepted file's tiles equal every byte after the count. Either way the stream ends
        // closed.
        for (bool load : {false, true}) {
            bytes copy = r.data;
            bytestream s(nullptr);
            s.open_memory("t.CIP", copy.data(), (uint32_t)copy.size(), false, 0);
            tileset set;
            clear_tileset(&set);
            EXPECT_EQ(read_cip_tiles(s, r.mode, r.limit, &set, load), r.expected) << r.name << " load " << load;
            EXPECT_FALSE(s.is_open());
            if (r.expected == ERR_OK && load) {
                ASSERT_NE(set.tiles, nullptr);
                EXPECT_EQ(memcmp(set.tiles, r.data.data() + 2, r.data.size() - 2), 0) << r.name;
            } else {
                EXPECT_EQ(set.tiles, nullptr) << r.name;
            }
            heap_free(set.tiles);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// open_companion: the wanted path and the found buffer

TEST(open_companion, asks_for_the_name_beside_the_input_and_ends_the_answer_at_259_bytes) {
    temp_dir dir;
    _callbackinfo cb = {};
    cb.find_companion = &scripted_find_companion;

    bytestream s(&cb);
    // Folders and names in UTF-8, whose characters may end in a lead byte of code page 932 ("ß" in 0x9F, "я" in
    // 0x8F, "像" in 0x8F): the '/' or '.' after one still separates.
    const struct {
        const char* input;
        const char* wanted;
    } rows[] = {
        {"C:\\games\\data\\MAP01.MPI", "C:\\games\\data\\MAP01.C16"},
        {"/x/y.z/noext", "/x/y.z/noext.C16"},
        {"/x/Spaß/MAP01.MPI", "/x/Spaß/MAP01.C16"},
        {"/x/Изображения/map01.mpi", "/x/Изображения/map01.C16"},
        {"/x/画像.MPI", "/x/画像.C16"},
        {"/x/a.画像/X", "/x/a.画像/X.C16"},
    };
    // The companion path replaces the input's extension, or adds one when the last name has none;
    // a dot in a folder name, as in y.z or a.画像, is not taken as the extension. With no scripted
    // answer the call returns ERR_NOT_SUPPORTED, but the wanted path is still recorded.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        g_companions = {};
        EXPECT_TRUE(companion_path_fits(row.input, ".C16"));
        EXPECT_EQ(open_companion(s, row.input, ".C16", &cb), ERR_NOT_SUPPORTED);
        EXPECT_EQ(g_companions.wanted, std::vector<std::string>{row.wanted});
    }

    // A companion whose path would pass the 259 bytes the host hands back (the input's own path is longer, or
    // only the companion's extension makes it so), or whose input has a folder part the path splitter cuts (more
    // than 255 bytes: cut, it loses its separator and names a file in the folder above), cannot be asked for:
    // ERR_OPEN, and the host is not asked.
    g_companions = {};
    const std::string long_input = "/" + std::string(300, 'a') + "/m.MPI";
    // just_fits is 1 + 251 + 5 = 257 bytes, and swapping .D for .C16 makes 259; its refused twin
    // with 252 letters would make 260.
    const std::string just_fits = "/" + std::string(251, 'a') + "/bc.D";  // 257 bytes, the companion's 259
    const std::string widest_folder = "/" + std::string(253, 'a') + "/.GRP";  // a folder of 255 bytes
    for (const std::string& input :
         {long_input, "/" + std::string(252, 'a') + "/bc.D", "/" + std::string(254, 'a') + "/.GR"}) {
        EXPECT_FALSE(companion_path_fits(input.c_str(), ".C16"));
        EXPECT_EQ(open_companion(s, input.c_str(), ".C16", &cb), ERR_OPEN);
    }
    EXPECT_TRUE(g_companions.wanted.empty());
    for (const std::string& input : {just_fits, widest_folder}) {
        EXPECT_TRUE(companion_path_fits(input.c_str(), ".C16"));
        EXPECT_EQ(open_companion(s, input.c_str(), ".C16", &cb), ERR_NOT_SUPPORTED);
    }
    // Only the two inputs that fit were asked for, in order.
    EXPECT_EQ(g_companions.wanted, (std::vector<std::string>{"/" + std::string(251, 'a') + "/bc.C16",
                                                             "/" + std::string(253, 'a') + "/.C16"}));

    // An answer that fills all 260 bytes without a NUL is taken as its first 259.
    std::string dir_path = dir.path();
    // The answer is padded with '/.' segments and repeated slashes to exactly 259 bytes that still
    // name tile.CIP in dir. Opening it gives the one-tile CIP of 258 bytes, so no byte past the
    // 259th became part of the path.
    std::string padded = dir_path;
    while (padded.size() + 2 + 8 < 259) padded += "/.";
    padded += std::string(259 - padded.size() - 8, '/') + "tile.CIP";
    ASSERT_EQ(padded.size(), 259u);
    dir.write("tile.CIP", make_cip({solid_tile(4)}));
    g_companions = {};
    g_companions.answers = {{".CIP", padded}};
    g_companions.fill_whole_buffer = true;
    ASSERT_EQ(open_companion(s, (dir_path + "/m.MPI").c_str(), ".CIP", &cb), ERR_OK);
    EXPECT_EQ(s.size(), 258u);
    s.close();

    // A named file that cannot be opened.
    g_companions = {};
    // A found path that does not open gives ERR_OPEN and leaves the stream closed.
    g_companions.answers = {{".CIP", dir_path + "/missing.CIP"}};
    EXPECT_EQ(open_companion(s, (dir_path + "/m.MPI").c_str(), ".CIP", &cb), ERR_OPEN);
    EXPECT_FALSE(s.is_open());

    // No record, or no callback in it.
    EXPECT_EQ(open_companion(s, (dir_path + "/m.MPI").c_str(), ".CIP", nullptr), ERR_NOT_SUPPORTED);
    _callbackinfo empty = {};
    EXPECT_EQ(open_companion(s, (dir_path + "/m.MPI").c_str(), ".CIP", &empty), ERR_NOT_SUPPORTED);
    // Reset so the global carries nothing into later tests.
    g_companions = {};
}

// ---------------------------------------------------------------------------------------------------------
// LeafSPR2 parser

struct spr2_parse {
    ERRCODE r;
    leafspr2_info info;
};

// Parses a copy of the bytes and closes the stream; callers free info with free_leafspr2_info only
// when the parse succeeded.
spr2_parse parse_spr2(const bytes& data) {
    bytes copy = data;
    bytestream s(nullptr);
    s.open_memory("s.LeafSPR2", copy.data(), (uint32_t)copy.size(), false, 0);
    spr2_parse out;
    out.r = parse_leafspr2(&s, &out.info);
    s.close();
    return out;
}

// A cell of w by h pixels, all of one rgb15 colour, at a signed position.
spr2_cell cell(int16_t x, int16_t y, uint16_t w, uint16_t h) {
    return {x, y, w, h, std::vector<uint16_t>((size_t)w * h, rgb15(1, 2, 3))};
}

// Frame starts are cell indices: they must begin at 0, never go back, and not pass the cell count.
// Consecutive starts bound each frame, and a frame with no cells does not appear: with 0 0 3 over
// 5 cells the empty first frame is gone, leaving cells 0-2 and 3-4. No starts, or no cells, is
// refused.
TEST(leafspr2_parse, frame_starts_group_the_cells) {
    struct row {
        const char* name;
        std::vector<uint16_t> starts;
        size_t cells;
        ERRCODE expected;
        std::vector<std::pair<int, int>> frames;  // first cell, cell count
    } rows[] = {
        {"0 0 3 over 5 cells", {0, 0, 3}, 5, ERR_OK, {{0, 3}, {3, 2}}},
        {"0 5 over 5 cells: the empty last frame is dropped", {0, 5}, 5, ERR_OK, {{0, 5}}},
        {"0 3 2 goes back", {0, 3, 2}, 5, ERR_NOT_SUPPORTED, {}},
        {"first start not 0", {1, 3}, 5, ERR_NOT_SUPPORTED, {}},
        {"a start beyond the cells", {0, 6}, 5, ERR_NOT_SUPPORTED, {}},
        {"no starts", {}, 2, ERR_NOT_SUPPORTED, {}},
        {"no cells", {0}, 0, ERR_NOT_SUPPORTED, {}},
        {"one frame per cell", {0, 1, 2}, 3, ERR_OK, {{0, 1}, {1, 1}, {2, 1}}},
    };
    for (const row& r : rows) {
        std::vector<spr2_cell> cells;
        for (size_t i = 0; i < r.cells; i++) cells.push_back(cell((int16_t)i, 0, 1, 1));
        spr2_parse p = parse_spr2(make_leafspr2(r.starts, cells));
        EXPECT_EQ(p.r, r.expected) << r.name;
        if (p.r != ERR_OK) continue;
        std::vector<std::pair<int, int>> got;
        for (uint32_t i = 0; i < p.info.frame_count; i++)
            got.push_back({p.info.frames[i].first_cell, p.info.frames[i].cell_count});
        EXPECT_EQ(got, r.frames) << r.name;
        free_leafspr2_info(&p.info);
    }
}

// A frame spans from the smallest cell position to the farthest cell edge, and positions become
// offsets from that smallest one. For example, cells at x -10 and 20, each 8 wide, span 28 - (-10)
// = 38 and sit at 0 and 30, and a negative smallest x leaves the frame's left at 0. Over the whole
// s16 range the height is 32767 + 1 + 32768 = 65536.
TEST(leafspr2_parse, frames_take_their_origin_and_extent_from_signed_positions) {
    struct row {
        const char* name;
        std::vector<spr2_cell> cells;
        int left, top, width, height;
        std::vector<std::pair<int, int>> positions;
    } rows[] = {
        {"negative and positive x", {cell(-10, 0, 8, 2), cell(20, 0, 8, 2)}, 0, 0, 38, 2, {{0, 0}, {30, 0}}},
        {"positive x", {cell(5, 3, 4, 4), cell(7, 4, 4, 4)}, 5, 3, 6, 5, {{0, 0}, {2, 1}}},
        {"the whole s16 range", {cell(-32768, -32768, 1, 1), cell(32767, 32767, 0x7FFF, 1)}, 0, 0, 65535 + 0x7FFF,
         65536, {{0, 0}, {65535, 65535}}},
    };
    for (const row& r : rows) {
        spr2_parse p = parse_spr2(make_leafspr2({0}, r.cells));
        ASSERT_EQ(p.r, ERR_OK) << r.name;
        ASSERT_EQ(p.info.frame_count, 1u);
        const leafspr2_frame& f = p.info.frames[0];
        EXPECT_EQ(f.left, r.left) << r.name;
        EXPECT_EQ(f.top, r.top) << r.name;
        EXPECT_EQ(f.width, r.width) << r.name;
        EXPECT_EQ(f.height, r.height) << r.name;
        for (size_t i = 0; i < r.positions.size(); i++) {
            EXPECT_EQ(p.info.cells[i].x, r.positions[i].first) << r.name;
            EXPECT_EQ(p.info.cells[i].y, r.positions[i].second) << r.name;
        }
        free_leafspr2_info(&p.info);
    }
}

TEST(leafspr2_parse, pixel_offsets_become_absolute) {
    bytes data = make_leafspr2({0}, {cell(0, 0, 2, 1), cell(0, 0, 1, 3)});
    spr2_parse p = parse_spr2(data);
    ASSERT_EQ(p.r, ERR_OK);
    // l1 is the index chunk for two cells and one frame start: 36 × 2 + 2 + 34 = 108. Pixels start
    // 36 bytes into the next chunk, and the second cell follows the first's two 2-byte pixels, 4
    // bytes on.
    const uint32_t l1 = 36 * 2 + 2 + 34;
    EXPECT_EQ(p.info.pixel_offset, l1 + 36);
    EXPECT_EQ(p.info.cells[0].offset, (uint32_t)(l1 + 36));
    EXPECT_EQ(p.info.cells[1].offset, (uint32_t)(l1 + 36 + 4));
    free_leafspr2_info(&p.info);
}

TEST(leafspr2_parse, structure_faults_are_refused) {
    const bytes good = make_leafspr2({0, 1}, {cell(0, 0, 2, 2), cell(3, 1, 1, 2)});
    // Here two cells and two frame starts give 36 × 2 + 2 × 2 + 34 = 110. The first cell record
    // begins at 38, and rec + 36 reaches the second record.
    const size_t l1 = 36 * 2 + 2 * 2 + 34;
    const size_t rec = 34 + 2 * 2;  // first cell record
    spr2_parse ok = parse_spr2(good);
    ASSERT_EQ(ok.r, ERR_OK);
    free_leafspr2_info(&ok.info);
    struct row {
        const char* name;
        std::function<void(bytes&)> change;
    } rows[] = {
        {"32 bytes", [](bytes& b) { b.resize(32); }},
        {"index length 32", [](bytes& b) { set_u32(b, 12, 32); }},
        {"index length past the file", [](bytes& b) { set_u32(b, 12, (uint32_t)b.size() + 1); }},
        {"index length not 36 C + 2 F + 34", [l1](bytes& b) { set_u32(b, 12, (uint32_t)l1 + 2); }},
        {"cell count after the starts differs", [](bytes& b) { set_u16(b, 32 + 4, 3); }},
        {"width 0", [rec](bytes& b) { set_u16(b, rec + 16, 0); }},
        {"width 0x8000", [rec](bytes& b) { set_u16(b, rec + 16, 0x8000); }},
        {"height 0x8000", [rec](bytes& b) { set_u16(b, rec + 18, 0x8000); }},
        {"pixel chunk length off by one", [l1](bytes& b) { set_u32(b, l1 + 12, (uint32_t)(4 * 2 + 2 * 2 + 36 + 1)); }},
        {"pixel offset past D", [rec](bytes& b) { set_u32(b, rec + 36 + 24, 9); }},
        {"pixel offset wrapping 32 bits", [rec](bytes& b) { set_u32(b, rec + 36 + 24, 0xFFFFFFFE); }},
        {"21 bytes after the pixel chunk", [](bytes& b) { b.push_back(0); }},
        {"19 bytes after the pixel chunk", [](bytes& b) { b.pop_back(); }},
    };
    // Each row spoils one field of a file that parses; every one is refused with no cell or frame
    // array left behind. The good pixel chunk is 6 pixels × 2 + 36 = 48 bytes, and exactly 20
    // bytes must follow it.
    for (const row& r : rows) {
        bytes b = good;
        r.change(b);
        spr2_parse p = parse_spr2(b);
        EXPECT_EQ(p.r, ERR_NOT_SUPPORTED) << r.name;
        EXPECT_EQ(p.info.cells, nullptr) << r.name;
        EXPECT_EQ(p.info.frames, nullptr) << r.name;
    }
}

// ---------------------------------------------------------------------------------------------------------
// LeafGRP2 parser

TEST(leafgrp2_parse, chains_with_and_without_the_mask) {
    // Three by two pixels give a colour chunk of 2 w h + 40 = 52 bytes and a 20-byte end chunk, 72
    // bytes in all. In masked, a mask chunk of w h + 36 bytes starts at offset 52, between those
    // two chunks.
    const std::vector<uint16_t> colour(6, rgb15(1, 1, 1));
    const bytes mask(6, 7);
    const bytes plain = make_leafgrp2(3, 2, colour, nullptr);
    const bytes masked = make_leafgrp2(3, 2, colour, &mask);
    ASSERT_EQ(plain.size(), 2u * 3 * 2 + 60);
    struct row {
        const char* name;
        bytes data;
        ERRCODE expected;
        uint32_t count;
    } rows[] = {
        {"colour and end chunk", plain, ERR_OK, 1},
        {"with the mask", masked, ERR_OK, 2},
        {"21 bytes after the colour chunk", [&] { bytes b = plain; b.push_back(0); return b; }(), ERR_NOT_SUPPORTED, 0},
        {"36 bytes after the colour chunk", [&] { bytes b = plain; b.resize(b.size() + 16); return b; }(),
         ERR_NOT_SUPPORTED, 0},
        {"40 bytes", bytes(plain.begin(), plain.begin() + 40), ERR_NOT_SUPPORTED, 0},
        {"colour length 40", [&] { bytes b = plain; set_u32(b, 12, 40); return b; }(), ERR_NOT_SUPPORTED, 0},
        {"colour length not 2 w h + 40", [&] { bytes b = plain; set_u32(b, 12, 54); return b; }(), ERR_NOT_SUPPORTED,
         0},
        {"colour length past the file", [&] { bytes b = plain; set_u32(b, 12, 0xFFFFFFF0); return b; }(),
         ERR_NOT_SUPPORTED, 0},
        {"width 0", [&] { bytes b = plain; set_u16(b, 36, 0); return b; }(), ERR_NOT_SUPPORTED, 0},
        {"height 0x8000", [&] { bytes b = plain; set_u16(b, 38, 0x8000); return b; }(), ERR_NOT_SUPPORTED, 0},
        {"end chunk length 21", [&] { bytes b = plain; set_u32(b, b.size() - 8, 21); return b; }(), ERR_NOT_SUPPORTED,
         0},
        {"mask width differs", [&] { bytes b = masked; set_u16(b, 52 + 28, 2); return b; }(), ERR_NOT_SUPPORTED, 0},
        {"mask height differs", [&] { bytes b = masked; set_u16(b, 52 + 30, 3); return b; }(), ERR_NOT_SUPPORTED, 0},
        {"mask length not w h + 36", [&] { bytes b = masked; set_u32(b, 52 + 12, 43); return b; }(), ERR_NOT_SUPPORTED,
         0},
        {"mask length past the rest", [&] { bytes b = masked; set_u32(b, 52 + 12, 0xFFFFFFFF); return b; }(),
         ERR_NOT_SUPPORTED, 0},
    };
    // count is the number of picture chunks taken, 1 or 2, and stays 0 on refusal. After the
    // colour chunk only the end chunk may follow, or a mask chunk of the same size and then the
    // end chunk.
    for (const row& r : rows) {
        bytes copy = r.data;
        bytestream s(nullptr);
        s.open_memory("g.LeafGRP2", copy.data(), (uint32_t)copy.size(), false, 0);
        leafgrp2_info info = {};
        EXPECT_EQ(parse_leafgrp2(&s, &info), r.expected) << r.name;
        EXPECT_EQ(info.count, r.count) << r.name;
        if (r.expected == ERR_OK) {
            EXPECT_EQ(info.width, 3u);
            EXPECT_EQ(info.height, 2u);
            EXPECT_EQ((size_t)s.tell(), r.data.size()) << r.name;  // after the end chunk
        }
        s.close();
    }
}

}  // namespace
