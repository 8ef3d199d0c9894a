// leafmpi-pic through the reference host: tile maps drawn from companion tiles and palettes in each ExpandMode
// layout, the companion lookup, and the map, tile and palette tests.
#include <cstring>

#include "leaf_test_util.h"

namespace {

// Fixture for each test: an ExpandMode registry environment, a temporary directory, a host over
// the plugin directory and the leafmpi-pic plugin loaded from it.
class leaf_mpi : public ::testing::Test {
protected:
    // The loops below change the setting between decodes through one loaded plugin and expect the
    // new layout, so a change takes effect without reloading.
    registry_env reg;
    temp_dir dir;
    vmx::host h{{VMX_PLUGIN_DIR}};
    // Initialised from h, so it must stay declared after h: members are built in declaration
    // order.
    vmx::plugin* p = load_plugin(h, "leafmpi-pic");

    // Writes <base>.MPI and whichever companions are given; returns the map's path.
    std::string put(const std::string& base, const bytes& mpi, const bytes* c16, const bytes* cip) {
        // Companions are written before the map; a null pointer leaves that companion absent for
        // tests that supply it by a shortcut or a callback instead.
        if (c16) dir.write(base + ".C16", *c16);
        if (cip) dir.write(base + ".CIP", *cip);
        return dir.write(base + ".MPI", mpi);
    }

    // IsSupported and GetPicture must agree; the picture on ERR_OK.
    ERRCODE decode(const std::string& file, vmx::picture* out, _callbackinfo* cb) {
        // Both calls get the same path and callback record, which may be null; a mismatch fails
        // the test, but GetPicture's code is the one returned.
        ERRCODE is = p->is_supported(file, 0, cb);
        ERRCODE got = p->get_picture(file, 0, cb, out);
        EXPECT_EQ(is, got) << file;
        return got;
    }
    // The usual form, with the host's own callback record, whose find_companion and progress
    // observer some tests replace.
    ERRCODE decode(const std::string& file, vmx::picture* out) { return decode(file, out, h.cb()); }
};

// Each mode builds its words with the same layout it sets, so the drawn picture must come out
// identical in all four passes.
TEST_F(leaf_mpi, draws_every_orientation_in_each_mode_with_its_colour_order) {
    // Entries are index then three colour bytes: index 5 holds (10, 20, 30) and index 255 holds
    // (1, 2, 3).
    const bytes c16 = make_c16({{5, 10, 20, 30}, {255, 1, 2, 3}});
    // Tile words count from 1, so tile 1 is the numbered tile and tile 2 is solid 5, while word 0
    // leaves its cell at 0.
    const bytes cip = make_cip({numbered_tile(), solid_tile(5)});
    for (int mode : {-1, 0, 1, 2}) {  // -1: no registry file
        if (mode < 0)
            reg.remove();
        else
            reg.set_mode(mode);
        // With no registry file the plugin reads mode 0, so the words are built in mode 0's
        // layout.
        const int m = mode < 0 ? 0 : mode;
        // Row 0: tile 1 as stored, mirrored left-right, top-bottom, both; row 1: empty, tile 2, tile 2 mirrored,
        // empty.
        const bytes mpi = make_mpi(4, 2, {leaf_tile_word(m, 1, 0), leaf_tile_word(m, 1, 1), leaf_tile_word(m, 1, 2),
                                          leaf_tile_word(m, 1, 3), 0, leaf_tile_word(m, 2, 0),
                                          leaf_tile_word(m, 2, 3), 0});
        vmx::picture pic;
        ASSERT_EQ(decode(put("map", mpi, &c16, &cip), &pic), ERR_OK) << mode;
        // Four by two tiles of 16 x 16 pixels give a 64 x 32 picture at 8 bits.
        expect_plain_header(pic, 64, 32, 8, 0);
        EXPECT_EQ(pic.info()->left, 0);
        EXPECT_EQ(pic.info()->top, 0);
        // At x = 0, y = 0 the four top tiles read 0, 15, 240 and 255: stored, mirrored left-right,
        // top-bottom, and both.
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                ASSERT_EQ(pixel8(pic, x, y), 16 * y + x) << mode;
                ASSERT_EQ(pixel8(pic, 16 + x, y), 16 * y + 15 - x) << mode;
                ASSERT_EQ(pixel8(pic, 32 + x, y), 16 * (15 - y) + x) << mode;
                ASSERT_EQ(pixel8(pic, 48 + x, y), 16 * (15 - y) + 15 - x) << mode;
                ASSERT_EQ(pixel8(pic, x, 16 + y), 0) << mode;
                ASSERT_EQ(pixel8(pic, 16 + x, 16 + y), 5) << mode;
                ASSERT_EQ(pixel8(pic, 32 + x, 16 + y), 5) << mode;
                ASSERT_EQ(pixel8(pic, 48 + x, 16 + y), 0) << mode;
            }
        }
        // .C16 bytes (10, 20, 30): red, green, blue in mode 0, blue, green, red otherwise.
        const std::array<uint8_t, 3> bgr =
            m == 0 ? std::array<uint8_t, 3>{30, 20, 10} : std::array<uint8_t, 3>{10, 20, 30};
        EXPECT_EQ(palette_bgr(pic, 5), bgr) << mode;
        // Index 4 is not in the .C16 file, so its palette entry stays black.
        EXPECT_EQ(palette_bgr(pic, 4), (std::array<uint8_t, 3>{0, 0, 0})) << mode;
    }
}

// The setting decides the word layout: 0xC001 is tile 1 mirrored both ways in modes 1 and 2, and has bits the
// narrow layout forbids in mode 0. A missing key or value, or one out of range, reads as mode 0.
TEST_F(leaf_mpi, the_registry_setting_selects_the_layout_and_defaults_to_mode_zero) {
    // no_file removes the registry file instead of writing body; mode is what the plugin should
    // read from the setting.
    struct row {
        const char* name;
        std::string body;
        bool no_file;
        int mode;
    } rows[] = {
        {"no registry file", "", true, 0},
        {"no key", "[HKEY_CURRENT_USER\\Software\\Tessaroon]\n", false, 0},
        {"key without the value", expand_mode_registry("\"Other\"=dword:00000002"), false, 0},
        {"string value", expand_mode_registry("\"ExpandMode\"=\"2\""), false, 0},
        {"value 3", expand_mode_registry("\"ExpandMode\"=dword:00000003"), false, 0},
        {"value 1", expand_mode_registry("\"ExpandMode\"=dword:00000001"), false, 1},
        {"value 2", expand_mode_registry("\"ExpandMode\"=dword:00000002"), false, 2},
    };
    const bytes c16 = make_c16({{255, 200, 100, 50}});
    const bytes cip = make_cip({numbered_tile()});
    // Word 0xC001 followed by an empty cell: in modes 1 and 2 a 32 x 16 picture, in mode 0 a
    // refused word.
    const std::string file = put("map", make_mpi(2, 1, {0xC001, 0}), &c16, &cip);
    for (const row& r : rows) {
        if (r.no_file)
            reg.remove();
        else
            reg.write(r.body);
        vmx::picture pic;
        ERRCODE got = decode(file, &pic);
        // Every row expected to read as mode 0 must be refused, since 0xC001 carries bits the
        // narrow layout forbids.
        if (r.mode == 0) {
            EXPECT_EQ(got, ERR_NOT_SUPPORTED) << r.name;
            continue;
        }
        ASSERT_EQ(got, ERR_OK) << r.name;
        // Tile 1 mirrored both ways puts the numbered tile's last pixel, 255, at the top-left and
        // its first, 0, at (15, 15); the empty second cell is 0.
        EXPECT_EQ(pixel8(pic, 0, 0), 255) << r.name;
        EXPECT_EQ(pixel8(pic, 15, 15), 0) << r.name;
        EXPECT_EQ(pixel8(pic, 16, 0), 0) << r.name;
        EXPECT_EQ(palette_bgr(pic, 255), (std::array<uint8_t, 3>{200, 100, 50})) << r.name;
    }
}

// Each row sets a mode and writes a map with its two companions, then expects one code from both
// IsSupported and GetPicture.
TEST_F(leaf_mpi, map_tile_and_palette_tests) {
    const bytes c16 = make_c16({{1, 1, 1, 1}});
    const bytes cip1 = make_cip({solid_tile(1)});
    const bytes cip2 = make_cip({solid_tile(1), solid_tile(2)});
    // make_mpi stores the column count at byte 0 and the row count at byte 2, then the words, as
    // the zero-count rows below patch them.
    auto map_of = [](uint16_t c, uint16_t r, std::vector<uint16_t> words) { return make_mpi(c, r, words); };
    struct row {
        const char* name;
        int mode;
        bytes mpi;
        bytes c16;
        bytes cip;
        ERRCODE expected;
    } rows[] = {
        {"6-byte map of one tile", 0, map_of(1, 1, {1}), c16, cip1, ERR_NOT_SUPPORTED},
        {"8-byte map of two tiles", 0, map_of(2, 1, {1, 1}), c16, cip1, ERR_OK},
        {"zero columns", 0, [] { bytes b = make_mpi(2, 1, {1, 1}); b[0] = 0; return b; }(), c16, cip1,
         ERR_NOT_SUPPORTED},
        {"zero rows", 0, [] { bytes b = make_mpi(2, 1, {1, 1}); b[2] = 0; return b; }(), c16, cip1,
         ERR_NOT_SUPPORTED},
        {"one byte too many", 0, [] { bytes b = make_mpi(2, 1, {1, 1}); b.push_back(0); return b; }(), c16, cip1,
         ERR_NOT_SUPPORTED},
        {"one word too few", 0, map_of(3, 1, {1, 1}), c16, cip1, ERR_NOT_SUPPORTED},
        // 2 x 39650 x 54161 + 4 = 2^32 + 8: the 32-bit size test would take this 8-byte file for the whole map.
        {"size test wrapping 32 bits", 0, map_of(39650, 54161, {1, 1}), c16, cip1, ERR_NOT_SUPPORTED},
        {"same, in mode 1", 1, map_of(39650, 54161, {1, 1}), c16, cip1, ERR_NOT_SUPPORTED},
        {"mode 0 word with bit 12", 0, map_of(2, 1, {0x1001, 1}), c16, cip1, ERR_NOT_SUPPORTED},
        {"mode 0 word 0x0C01", 0, map_of(2, 1, {0x0C01, 1}), c16, cip1, ERR_OK},
        {"mode 0 index past the tiles", 0, map_of(2, 1, {3, 1}), c16, cip2, ERR_NOT_SUPPORTED},
        {"mode 1 index past the tiles", 1, map_of(2, 1, {3, 1}), c16, cip2, ERR_OK},
        {"1025 tiles, mode 0", 0, map_of(2, 1, {1, 1}), c16, make_cip(std::vector<leaf_tile>(1025, solid_tile(1))),
         ERR_NOT_SUPPORTED},
        {"1025 tiles, mode 1", 1, map_of(2, 1, {1, 1}), c16, make_cip(std::vector<leaf_tile>(1025, solid_tile(1))),
         ERR_NOT_SUPPORTED},
        {"1025 tiles, mode 2", 2, map_of(2, 1, {1, 1}), c16, make_cip(std::vector<leaf_tile>(1025, solid_tile(1))),
         ERR_NOT_SUPPORTED},
        {"1024 tiles, mode 2", 2, map_of(2, 1, {1, 1}), c16, make_cip(std::vector<leaf_tile>(1024, solid_tile(1))),
         ERR_OK},
        {".CIP count 1 in 514 bytes", 0, map_of(2, 1, {1, 1}), c16, make_cip({solid_tile(1), solid_tile(1)}, 1),
         ERR_NOT_SUPPORTED},
        {".C16 of 1030 bytes", 0, map_of(2, 1, {1, 1}), make_c16(std::vector<c16_entry>(257, {1, 1, 1, 1})), cip1,
         ERR_NOT_SUPPORTED},
        {".C16 of 8 bytes", 0, map_of(2, 1, {1, 1}),
         [] {
             bytes b = make_c16({{1, 1, 1, 1}});
             b.resize(8);
             return b;
         }(),
         cip1, ERR_NOT_SUPPORTED},
    };
    // Every row reuses the base name map, so each rewrites the three files of the row before it.
    for (const row& r : rows) {
        reg.set_mode(r.mode);
        vmx::picture pic;
        EXPECT_EQ(decode(put("map", r.mpi, &r.c16, &r.cip), &pic), r.expected) << r.name;
    }
}

// Mode 1 accepts tile indices beyond the tile count and leaves those cells at 0 instead of
// refusing the map.
TEST_F(leaf_mpi, an_index_past_the_tiles_draws_nothing_in_mode_one) {
    reg.set_mode(1);
    const bytes c16 = make_c16({{1, 1, 1, 1}});
    const bytes cip = make_cip({solid_tile(7), solid_tile(8)});
    vmx::picture pic;
    // Word 2 names the second tile (solid 8); 3 and 0x3FFF both pass the two tiles, so only the
    // first cell is drawn.
    ASSERT_EQ(decode(put("map", make_mpi(3, 1, {2, 3, 0x3FFF}), &c16, &cip), &pic), ERR_OK);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            EXPECT_EQ(pixel8(pic, x, y), 8);
            EXPECT_EQ(pixel8(pic, 16 + x, y), 0);
            EXPECT_EQ(pixel8(pic, 32 + x, y), 0);
        }
    }
}

// The companions differ from the map's name only in letter case, and the lookup still finds both.
TEST_F(leaf_mpi, the_reference_lookup_finds_companions_of_another_case) {
    dir.write("forest.c16", make_c16({{3, 9, 9, 9}}));
    dir.write("FOREST.cip", make_cip({solid_tile(3)}));
    // One column, two rows: word 1 draws the solid tile in the top 16 rows, and word 0 leaves rows
    // 16 to 31 at 0, as pixel (4, 20) checks.
    const std::string file = dir.write("forest.MPI", make_mpi(1, 2, {1, 0}));
    vmx::picture pic;
    ASSERT_EQ(decode(file, &pic), ERR_OK);
    EXPECT_EQ(pixel8(pic, 4, 4), 3);
    EXPECT_EQ(pixel8(pic, 4, 20), 0);
    EXPECT_EQ(palette_bgr(pic, 3), (std::array<uint8_t, 3>{9, 9, 9}));

    // Missing one or the other.
    const std::string lone = dir.write("lone.MPI", make_mpi(1, 2, {1, 0}));
    EXPECT_EQ(decode(lone, &pic), ERR_NOT_SUPPORTED);
    dir.write("lone.C16", make_c16({{3, 9, 9, 9}}));
    EXPECT_EQ(decode(lone, &pic), ERR_NOT_SUPPORTED);
    dir.write("lone.CIP", make_cip({solid_tile(3)}));
    EXPECT_EQ(decode(lone, &pic), ERR_OK);
}

TEST_F(leaf_mpi, a_host_callback_names_other_files_declines_or_names_what_cannot_be_opened) {
    temp_dir elsewhere;
    // The answers are arbitrary names with no companion extension, one holding a space, in a
    // directory apart from the map.
    const std::string pal = elsewhere.write("shared palette.bin", make_c16({{2, 4, 5, 6}}));
    const std::string tiles = elsewhere.write("tiles.dat", make_cip({solid_tile(2)}));
    const std::string file = dir.write("stage.MPI", make_mpi(1, 2, {1, 0}));
    // The scripted callback answers from g_companions.answers by extension and records each path
    // it is asked for in wanted.
    h.cb()->find_companion = &scripted_find_companion;

    g_companions = {};
    g_companions.answers = {{".C16", pal}, {".CIP", tiles}};
    vmx::picture pic;
    ASSERT_EQ(decode(file, &pic), ERR_OK);
    EXPECT_EQ(pixel8(pic, 0, 0), 2);
    EXPECT_EQ(palette_bgr(pic, 2), (std::array<uint8_t, 3>{6, 5, 4}));
    // Asked for the input's drive, directory and base name with the fixed extensions, per call.
    const std::string base = dir.path() + "/stage";
    // Four requests because decode runs IsSupported and then GetPicture, and each asks for the
    // .C16 before the .CIP.
    EXPECT_EQ(g_companions.wanted, (std::vector<std::string>{base + ".C16", base + ".CIP", base + ".C16",
                                                             base + ".CIP"}));

    // A declined lookup refuses the map; a name that cannot be opened, a directory among them,
    // gives ERR_OPEN; a file of the wrong kind is refused.
    struct row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> answers;
        ERRCODE expected;
    } rows[] = {
        {"declines both", {}, ERR_NOT_SUPPORTED},
        {"declines the tiles", {{".C16", pal}}, ERR_NOT_SUPPORTED},
        {"palette cannot be opened", {{".C16", elsewhere.file("gone.C16")}, {".CIP", tiles}}, ERR_OPEN},
        {"tiles cannot be opened", {{".C16", pal}, {".CIP", elsewhere.file("gone.CIP")}}, ERR_OPEN},
        {"tiles named by a directory", {{".C16", pal}, {".CIP", elsewhere.path()}}, ERR_OPEN},
        {"palette where the tiles should be", {{".C16", pal}, {".CIP", pal}}, ERR_NOT_SUPPORTED},
    };
    for (const row& r : rows) {
        g_companions = {};
        g_companions.answers = r.answers;
        EXPECT_EQ(decode(file, &pic), r.expected) << r.name;
    }
    // g_companions is global, so it is cleared to keep these answers out of later tests.
    g_companions = {};
}

TEST_F(leaf_mpi, an_answer_filling_the_whole_buffer_is_read_as_its_first_259_bytes) {
    const std::string file = put("edge", make_mpi(1, 2, {1, 0}), nullptr, nullptr);
    const std::string pal = dir.write("p.C16", make_c16({{1, 1, 2, 3}}));
    // The directory path is lengthened with "/." steps to 251 or 252 characters, then slashes fill
    // up to 254 so that "t.CIP" ends the name at exactly 259.
    std::string tiles = dir.path();
    while (tiles.size() + 2 + 6 < 259) tiles += "/.";
    tiles += std::string(259 - tiles.size() - 5, '/') + "t.CIP";
    ASSERT_EQ(tiles.size(), 259u);
    dir.write("t.CIP", make_cip({solid_tile(6)}));
    h.cb()->find_companion = &scripted_find_companion;
    g_companions = {};
    // The palette answer is padded with NUL bytes, so both answers are 259 characters long.
    g_companions.answers = {{".C16", pal + std::string(259 - pal.size(), '\0')}, {".CIP", tiles}};
    g_companions.fill_whole_buffer = true;
    vmx::picture pic;
    ASSERT_EQ(decode(file, &pic), ERR_OK);
    // Tile 6 at the origin shows the 259-character tiles name was opened as written.
    EXPECT_EQ(pixel8(pic, 0, 0), 6);
    g_companions = {};
}

TEST_F(leaf_mpi, a_companion_may_be_a_shortcut_into_an_archive) {
    // The tile file sits at offset 100 of an archive, between 100 and 50 bytes of 0xEE filler.
    bytes archive(100, 0xEE);
    const bytes cip = make_cip({solid_tile(4)});
    archive.insert(archive.end(), cip.begin(), cip.end());
    archive.resize(archive.size() + 50, 0xEE);
    const std::string arc = dir.write("DATA.PAK", archive);
    dir.write("hall.CIP", shortcut_text(arc, 100, (uint32_t)cip.size()));
    const bytes c16 = make_c16({{4, 1, 2, 3}});
    vmx::picture pic;
    // No .CIP is written beside the map, so the shortcut is the only source of tiles.
    ASSERT_EQ(decode(put("hall", make_mpi(1, 2, {1, 0}), &c16, nullptr), &pic), ERR_OK);
    EXPECT_EQ(pixel8(pic, 15, 15), 4);
}

// The archive's own DATA.C16 and DATA.CIP draw tile 9; getting 4 proves the companions are looked
// up beside hall.MPI, the shortcut, and not beside the archive.
TEST_F(leaf_mpi, a_map_given_as_a_shortcut_finds_its_companions_beside_the_shortcut) {
    // The map lies in an archive whose own companions hold other tiles; the host named the shortcut.
    bytes archive(100, 0xEE);
    const bytes map = make_mpi(1, 2, {1, 0});
    archive.insert(archive.end(), map.begin(), map.end());
    const std::string arc = dir.write("DATA.PAK", archive);
    const bytes wrong_c16 = make_c16({{9, 9, 9, 9}});
    const bytes wrong_cip = make_cip({solid_tile(9)});
    dir.write("DATA.C16", wrong_c16);
    dir.write("DATA.CIP", wrong_cip);
    const bytes c16 = make_c16({{4, 1, 2, 3}});
    const bytes cip = make_cip({solid_tile(4)});
    const std::string file = put("hall", shortcut_text(arc, 100, (uint32_t)map.size()), &c16, &cip);
    vmx::picture pic;
    ASSERT_EQ(decode(file, &pic), ERR_OK);
    EXPECT_EQ(pixel8(pic, 15, 15), 4);
}

// Both companions lie beside the map, yet a null callback record makes both calls refuse it.
TEST_F(leaf_mpi, without_a_callback_record_no_companion_is_found) {
    const bytes c16 = make_c16({{1, 1, 1, 1}});
    const bytes cip = make_cip({solid_tile(1)});
    const std::string file = put("map", make_mpi(1, 2, {1, 0}), &c16, &cip);
    vmx::picture pic;
    EXPECT_EQ(decode(file, &pic, nullptr), ERR_NOT_SUPPORTED);
}

TEST_F(leaf_mpi, reports_tile_rows_and_stops_when_the_host_cancels) {
    const bytes c16 = make_c16({{1, 1, 1, 1}});
    const bytes cip = make_cip({solid_tile(1)});
    // One column of 40 tile rows, each the solid tile 1.
    const std::string file = put("tall", make_mpi(1, 40, std::vector<uint16_t>(40, 1)), &c16, &cip);
    std::vector<std::pair<int, int>> reports;
    // Returning 0 lets decoding go on; any other value asks it to stop.
    h.progress_observer = [&](int done, int total) {
        reports.push_back({done, total});
        return 0;
    };
    vmx::picture pic;
    ASSERT_EQ(p->get_picture(file, 0, h.cb(), &pic), ERR_OK);
    // Reports come at 0, 16 and 32 of 40 tile rows, then one final report at 40 of 40.
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, 40}, {16, 40}, {32, 40}, {40, 40}}));

    reports.clear();
    h.progress_observer = [&](int done, int total) {
        reports.push_back({done, total});
        // Stopping at the report for 16 rows turns the result into ERR_CANCELLED.
        return done == 16 ? 1 : 0;
    };
    EXPECT_EQ(p->get_picture(file, 0, h.cb(), &pic), ERR_CANCELLED);
    // Even after a cancel, the last report the host sees is 40 of 40.
    EXPECT_EQ(reports.back(), std::make_pair(40, 40));
}

}  // namespace
