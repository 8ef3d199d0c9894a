// tacticsdat-arc through the host: the directory checks, numbered names with content extensions, extraction
// as data and as shortcuts, and decoding what it hands over with tacticsdats-pic.
#include <filesystem>

#include "bmp_writer.h"
#include "jpeg_expect.h"
#include "plugin_fixture.h"
#include "shortcut.h"
#include "tactics_writer.h"

namespace {

// A 4×3 24-bit bitmap whose rows are 12 bytes each (4 pixels × 3 bytes), all filled with 0x5A.
bytes small_bitmap() {
    bmp_image img;
    img.width = 4;
    img.height = 3;
    img.bit_count = 24;
    img.rows.assign(3, bytes(12, 0x5A));
    return make_bmp(img);
}

// Loads the archive plug-in and the picture plug-in. It builds one archive whose seven members
// each hit a different naming case. `extensions` runs parallel to `members` and gives the
// extension each should be written under.
class tactics_archive : public ::testing::Test {
protected:
    void SetUp() override {
        arc = load_plugin("tacticsdat-arc");
        pic = load_plugin("tacticsdats-pic");
        ASSERT_NE(arc, nullptr);
        ASSERT_NE(pic, nullptr);
        jpeg = make_jpeg(jpeg_test_image(24, 18, 3));
        bytes scrambled_head = tactics_scramble(jpeg);
        // Only the first 16 bytes of a scrambled JPEG. Member 6 expects this to get no extension.
        scrambled_head.resize(16);
        // A member that is itself a shortcut text naming a scrambled JPEG: looking at it must not follow it.
        std::string target = dir.write("target.bin", tactics_scramble(jpeg));
        // A shortcut text made of the magic, the target path, offset 0, the JPEG's size and a tag,
        // one per line. As member 7 it must be written out unchanged, with no extension.
        std::string text = std::string(SHORTCUT_MAGIC) + target + "\n0\n" + std::to_string(jpeg.size()) + "\ntag\n";
        members = {
            tactics_scramble(jpeg),                     // 1 .TacticsDATs
            tactics_disguise(jpeg),                     // 2 .TacticsDATs: "BM" but not a bitmap
            small_bitmap(),                             // 3 .BMP
            f0_rle_pack(small_bitmap()),                // 4 .TacticsDATs: packed, the bitmap check fails
            bytes(40, 0x77),                            // 5 no extension
            scrambled_head,                             // 6 no extension: only 16 bytes
            bytes(text.begin(), text.end()),            // 7 no extension
        };
        extensions = {".TacticsDATs", ".TacticsDATs", ".BMP", ".TacticsDATs", "", "", ""};
        archive = dir.write("GAME.DAT", make_ys_archive(members));
        out = dir.path() + "/out/";
        std::filesystem::create_directories(out);
    }
    // Numbered name from the archive's stem, the 1-based index in five digits and the content
    // extension. For example, i = 2 gives "GAME-00003.BMP".
    std::string member_name(size_t i) const {
        char buf[32];
        snprintf(buf, sizeof(buf), "GAME-%05zu", i + 1);
        return buf + extensions[i];
    }

    vmx::plugin* arc = nullptr;
    vmx::plugin* pic = nullptr;
    temp_dir dir;
    bytes jpeg;
    std::vector<bytes> members;
    std::vector<std::string> extensions;
    std::string archive, out;
};

TEST_F(tactics_archive, extracts_every_member_under_its_numbered_name) {
    ASSERT_EQ(arc->is_supported(archive, 0, nullptr), ERR_OK);
    ASSERT_EQ(arc->extract_files(archive, 0, out, test_host().cb()), ERR_OK);
    std::vector<std::string> want;
    for (size_t i = 0; i < members.size(); i++) want.push_back(member_name(i));
    // Sorted so the comparison does not depend on the order in which the members sit in the
    // archive.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(list_files(out), want);
    for (size_t i = 0; i < members.size(); i++) EXPECT_EQ(read_file(out + member_name(i)), members[i]) << i;

    // What it hands over as ".TacticsDATs" is what the picture reader takes.
    for (size_t i : {0, 1, 3}) {
        decoded d = decode_file(*pic, out + member_name(i));
        EXPECT_EQ(d.result, ERR_OK) << member_name(i);
    }
    decoded first = decode_file(*pic, out + member_name(0));
    ASSERT_EQ(first.result, ERR_OK);
    EXPECT_EQ(top_down_rows(first.pic), expected_jpeg_rows(jpeg));
}

TEST_F(tactics_archive, shortcuts_decode_through_the_picture_reader) {
    _callbackinfo* cb = test_host().cb();
    // The flag is cleared right after the call and before the assertion, so a failure cannot leave
    // shortcuts on in the shared host.
    cb->flags = CB_WRITE_SHORTCUTS;
    ERRCODE r = arc->extract_files(archive, 0, out, cb);
    cb->flags = 0;
    ASSERT_EQ(r, ERR_OK);
    bytes text = read_file(out + member_name(0));
    ASSERT_LT(text.size(), 400u);
    EXPECT_EQ(std::string(text.begin(), text.begin() + 29), std::string(SHORTCUT_MAGIC));
    // The callback is passed so the picture stream can resolve the shortcut back into the archive.
    decoded d = decode_file(*pic, out + member_name(0), cb);
    EXPECT_EQ(d.supported, ERR_OK);
    ASSERT_EQ(d.result, ERR_OK);
    EXPECT_EQ(top_down_rows(d.pic), expected_jpeg_rows(jpeg));
}

TEST_F(tactics_archive, extract_one_file_takes_the_names_extract_files_gives) {
    _callbackinfo* cb = test_host().cb();
    for (size_t i = 0; i < members.size(); i++) {
        ASSERT_EQ(arc->extract_one_file(archive, 0, out, member_name(i), cb), ERR_OK) << member_name(i);
        EXPECT_EQ(read_file(out + member_name(i)), members[i]) << i;
    }
    // Names match without regard to case. The lower-case copy is written under the name asked for.
    EXPECT_EQ(arc->extract_one_file(archive, 0, out, "game-00003.bmp", cb), ERR_OK);
    EXPECT_EQ(read_file(out + "game-00003.bmp"), members[2]);
    // A wrong extension, index 0, index 8 (one past seven), four digits, another stem and any path
    // part are each refused.
    for (const char* name : {"GAME-00003.TacticsDATs", "GAME-00005.BMP", "GAME-00000.BMP", "GAME-00008",
                             "GAME-0003.BMP", "OTHER-00001.TacticsDATs", "../GAME-00001.TacticsDATs",
                             "sub/GAME-00001.TacticsDATs"})
        EXPECT_EQ(arc->extract_one_file(archive, 0, out, name, cb), ERR_NO_MEMBER) << name;
    // The "../" request must not have written anything outside `out`.
    EXPECT_FALSE(file_exists(dir.path() + "/GAME-00001.TacticsDATs"));
}

TEST_F(tactics_archive, archive_inside_a_larger_file) {
    bytes padded(1000, 0xEE);
    bytes a = make_ys_archive(members);
    padded.insert(padded.end(), a.begin(), a.end());
    std::string path = dir.write("GAME2.DAT", padded);
    // The archive starts 1000 bytes into the file, and member names take the stem of that file,
    // GAME2.
    ASSERT_EQ(arc->is_supported(path, 1000, nullptr), ERR_OK);
    ASSERT_EQ(arc->extract_one_file(path, 1000, out, "GAME2-00001.TacticsDATs", test_host().cb()), ERR_OK);
    EXPECT_EQ(read_file(out + "GAME2-00001.TacticsDATs"), members[0]);
}

// Directory words: 10 count, 14 + 8i offset, 18 + 8i size.
TEST(tactics_archive_index, directory_checks) {
    vmx::plugin* arc = load_plugin("tacticsdat-arc");
    ASSERT_NE(arc, nullptr);
    temp_dir dir;
    bytes good = make_ys_archive({bytes(20, 1), bytes(30, 2)});
    // The header is 14 bytes with the count at 10, then 8 bytes per entry. With two entries, data
    // starts at d = 30, and the window is 30 + 20 + 30 = 80 bytes.
    uint32_t window = (uint32_t)good.size(), d = 14 + 16;
    // Overwrites u32 fields at the given offsets of a copy of the good archive.
    auto patched = [&](std::vector<std::pair<size_t, uint32_t>> fields) {
        bytes b = good;
        for (auto& f : fields) set_u32(b, f.first, f.second);
        return b;
    };
    const struct {
        const char* what;
        bytes file;
        ERRCODE result;
    } rows[] = {
        {"as made", good, ERR_OK},
        {"overlapping members in any order", patched({{14, d + 10}, {18, 20}, {22, d}, {26, 15}}), ERR_OK},
        {"wrong magic", [&] { bytes b = good; b[9] = '1'; return b; }(), ERR_NOT_SUPPORTED},
        {"fourteen bytes", bytes(good.begin(), good.begin() + 14), ERR_NOT_SUPPORTED},
        {"no members", patched({{10, 0}}), ERR_NOT_SUPPORTED},
        {"directory past the end", patched({{10, 100}}), ERR_NOT_SUPPORTED},
        // 8N wraps to 0 in 32 bits, which would put the directory's end at 14.
        {"count whose directory size wraps", patched({{10, 0x20000000}}), ERR_NOT_SUPPORTED},
        {"member inside the directory", patched({{14, d - 1}}), ERR_NOT_SUPPORTED},
        {"member at the end", patched({{14, window}}), ERR_NOT_SUPPORTED},
        {"empty member", patched({{18, 0}}), ERR_NOT_SUPPORTED},
        {"member past the end", patched({{18, 21 + 30}}), ERR_NOT_SUPPORTED},
        {"member size larger than the data", patched({{22, d}, {26, window - d + 1}}), ERR_NOT_SUPPORTED},
        {"offset plus size wrapping", patched({{22, d + 5}, {26, 0xFFFFFFFFu}}), ERR_NOT_SUPPORTED},
    };
    // Each row goes through both calls, and extract_files must return the same code that
    // is_supported gives.
    for (const auto& r : rows) {
        std::string path = dir.write("X.DAT", r.file);
        EXPECT_EQ(arc->is_supported(path, 0, nullptr), r.result) << r.what;
        std::string out = dir.path() + "/o";
        std::filesystem::create_directories(out);
        EXPECT_EQ(arc->extract_files(path, 0, out, test_host().cb()), r.result) << r.what;
    }
}

}  // namespace

namespace {

// Every cut and many single-byte changes of a small archive: the directory checks answer, extraction writes
// only numbered members inside the output directory, and nothing crashes under the sanitizers.
TEST(tactics_archive_index, damaged_archives_end_in_their_codes) {
    vmx::plugin* arc = load_plugin("tacticsdat-arc");
    ASSERT_NE(arc, nullptr);
    temp_dir dir;
    bytes scrambled = tactics_scramble(make_jpeg(jpeg_test_image(8, 8, 1)));
    // Three small members: a 40-byte scrambled JPEG head, a bitmap and plain bytes.
    bytes archive = make_ys_archive({bytes(scrambled.begin(), scrambled.begin() + 40), small_bitmap(), bytes(30, 7)});
    std::string path = dir.file("D.DAT");
    std::string out = dir.path() + "/out/";
    int failures = 0;
    auto run = [&](const bytes& b, const std::string& what) {
        // Stops checking after six failures so one fault does not flood the output.
        if (failures > 5) return;
        write_file(path, b);
        // Emptied before each run so the name check sees only what this run wrote.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        ERRCODE s = arc->is_supported(path, 0, nullptr);
        ERRCODE r = arc->extract_files(path, 0, out, test_host().cb());
        // Both calls must agree and give only OK or NOT_SUPPORTED.
        bool ok = (s == ERR_OK || s == ERR_NOT_SUPPORTED) && r == s;
        // Every written file must carry the "D-000" numbered prefix of D.DAT's stem and have no
        // path separator.
        for (const std::string& f : list_files(out)) ok = ok && f.rfind("D-000", 0) == 0 && f.find('/') == std::string::npos;
        if (!ok) {
            failures++;
            ADD_FAILURE() << what << ": IsSupported " << vmx::errcode_name(s) << ", ExtractFiles "
                          << vmx::errcode_name(r);
        }
    };
    archive_damage how;
    how.masks = BOUNDS_MASKS;
    sweep_damaged_archive(archive, how, run);
    // Beyond the files listed from `out`, the temporary directory may hold only D.DAT itself.
    EXPECT_EQ(list_files(dir.path()).size(), list_files(out).size() + 1) << "nothing written beside the output";
}

}  // namespace
