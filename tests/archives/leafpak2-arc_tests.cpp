// The Leaf PAK2 archive and its settings through the built plug-in: the directory rules, stored and packed
// members in every mode, the LZSS faults, shortcut tails, the settings dialog driven headless (by this
// executable's driver and by the vmx tool) and what its setting changes in this and the earlier Leaf
// plug-ins, and a truncation and byte-flip sweep.
#include <dlfcn.h>

#include <functional>

#include "archive_samples.h"
#include "archive_plugin_test.h"
#include "leaf_tiles_writer.h"
#include "leafpak_writer.h"
#include "vmx_tool.h"

namespace {

// What the dialog driver of this executable does in the running test.
std::function<void(HWND, DLGPROC)> g_drive;
// Counts every driver call, so a test can prove that a request showed no dialog.
int g_driver_calls = 0;

// Points VEXILMORA_REGISTRY at a file of the test's own.
class registry_file {
public:
    // Every registry read and write by the plug-in in this process goes to this file while the
    // object lives.
    registry_file() : path_(dir_.file("registry.reg")) { setenv("VEXILMORA_REGISTRY", path_.c_str(), 1); }
    // Removed so that a later test does not reach a deleted file.
    ~registry_file() { unsetenv("VEXILMORA_REGISTRY"); }
    const std::string& path() const { return path_; }
    // An absent file reads as empty text, so the find() checks then report no key and no value.
    std::string text() const { return file_exists(path_) ? text_of(read_file(path_)) : ""; }
    // Writes the whole file afresh, with the mode as eight hex digits; for example, mode 2 becomes
    // dword:00000002.
    void set_mode(int mode) {
        char value[16];
        snprintf(value, sizeof(value), "%08x", mode);
        write_file(path_, text_bytes("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessaroon\\leafpak2-arc]\n"
                                     "\"ExpandMode\"=dword:" + std::string(value) + "\n"));
    }

private:
    // dir_ is declared before path_, so it is built first; path_'s initializer depends on it.
    temp_dir dir_;
    std::string path_;
};

// Runs the vmx tool with the test's registry.
tool_run run_vmx(const registry_file& reg, const std::vector<std::string>& args, const temp_dir& dir) {
    return run_with_plugins(args, dir.path(), {"VEXILMORA_REGISTRY=" + reg.path()});
}

bytes counting(size_t n, uint32_t seed) {
    bytes b(n);
    // A fixed sequence set by the seed; for example, with seed 3, i = 1 gives (37 + 3) ^ 0 = 40.
    for (size_t i = 0; i < n; i++) b[i] = (uint8_t)((i * 37 + seed) ^ (i >> 5));
    return b;
}

class leafpak2 : public archive_plugin_test {
protected:
    void SetUp() override {
        // The globals outlive each test, so the driver and its counter are reset before the test
        // runs.
        use_plugin("leafpak2-arc");
        g_drive = nullptr;
        g_driver_calls = 0;
    }
    // A driver lambda holds references to a finished test's locals, so it must not stay installed.
    void TearDown() override { g_drive = nullptr; }
    // Calls the Configure export with no parent window; the request number picks the action.
    int configure(int request) { return p->exports().Configure(nullptr, request); }

    // A member, so it is built before SetUp loads the plug-in, and the plug-in sees this test's
    // registry from the start.
    registry_file reg;
    const bytes picture = sample_bitmap_8bit();
    const bytes text = sample_text();
    // A packed bitmap, a record not in use, a stored text, a packed text.
    std::vector<leafpak2_record> records() const {
        return {{"SUNSET.BMP", leafpak2_member(leafpak2_code(picture), (uint32_t)picture.size()), 1},
                {"UNUSED.TXT", {}, 1},
                {"README.TXT", text, 0},
                {"AGAIN", leafpak2_member(leafpak2_code(text), (uint32_t)text.size()), 1}};
    }
};

}  // namespace

// Exported with C linkage and default visibility so the symbol can be found outside the executable
// under this exact name. It counts each call and forwards to g_drive if one is set.
extern "C" __attribute__((visibility("default"))) void vexilmora_dialog_driver(HWND dialog, DLGPROC proc) {
    ++g_driver_calls;
    if (g_drive) g_drive(dialog, proc);
}

namespace {

// The buttons checked when the dialog started, as the driver learns them from the layer.
std::vector<INT_PTR> checked_buttons(HWND dialog, DLGPROC proc) {
    std::vector<INT_PTR> ids;
    // Asks the layer for the next checked button at or after an id, until it answers negatively.
    // For example, if only 1001 is checked, 0 gives 1001, 1002 gives -1, and the result is {1001}.
    for (INT_PTR id = proc(dialog, VEXILMORA_DM_NEXT_CHECKED, 0, 0); id >= 0;
         id = proc(dialog, VEXILMORA_DM_NEXT_CHECKED, (WPARAM)id + 1, 0))
        ids.push_back(id);
    return ids;
}

TEST_F(leafpak2, the_information_export_makes_the_settings_key) {
    // The key, with no value in it.
    unlink(reg.path().c_str());
    char info[256];
    EXPECT_GT(p->exports().GetVexilmoraPluginInfo(info, sizeof(info)), 0);
    EXPECT_NE(reg.text().find("[HKEY_CURRENT_USER\\Software\\Tessaroon\\leafpak2-arc]"), std::string::npos) << reg.text();
    EXPECT_EQ(reg.text().find("ExpandMode"), std::string::npos);
}

TEST_F(leafpak2, writes_stored_and_packed_members_and_skips_records_not_in_use) {
    const std::vector<leafpak2_record> r = records();
    const std::string file = dir.write("DATA.PAK", leafpak2_archive(r));
    EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
    const extraction e = extract_all(p, file);
    EXPECT_EQ(e.result, ERR_OK);
    // The record not in use is skipped, and the three others come out unpacked or as stored.
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"SUNSET.BMP", picture}, {"README.TXT", text}, {"AGAIN", text}}));
    EXPECT_EQ(extract_one(p, file, "sunset.bmp").files, (std::map<std::string, bytes>{{"sunset.bmp", picture}}));
    // Records not in use cannot be extracted by name either.
    EXPECT_EQ(extract_one(p, file, "UNUSED.TXT").result, ERR_NO_MEMBER);

    host.cb()->flags = CB_WRITE_SHORTCUTS;
    const extraction s = extract_all(p, file);
    const auto text_at = [&](size_t i, const std::string& tail) {
        // The shortcut covers the record's stored bytes; packed members carry the "C\n" tail and
        // stored ones an empty tail.
        return text_bytes(shortcut_text(file, leafpak2_member_at(r, i), r[i].stored.size(), "leafpak2", tail));
    };
    EXPECT_EQ(s.files, (std::map<std::string, bytes>{
                           {"SUNSET.BMP", text_at(0, "C\n")}, {"README.TXT", text_at(2, "")}, {"AGAIN", text_at(3, "C\n")}}));
    bytes out;
    EXPECT_EQ(shortcut(file, (uint32_t)leafpak2_member_at(r, 0), (uint32_t)r[0].stored.size(), "C\n", &out), ERR_OK);
    EXPECT_EQ(out, picture);

    // A viewer opens the packed picture through its shortcut.
    expect_reader_sees("bbm-pic", s.out_dir + "SUNSET.BMP", picture);
}

TEST_F(leafpak2, directory_rules) {
    const auto named = [&](size_t i, const std::string& name) {
        std::vector<leafpak2_record> r = records();
        r[i].name = name;
        return leafpak2_archive(r);
    };
    // Overwrites a 32-bit word in record i. Records are 28 bytes after a 4-byte count, and at is
    // unsigned, so at = -4 wraps to the count word: 4 + 0 + (size_t)-4 = 0.
    const auto field = [&](size_t i, size_t at, uint32_t value) {
        bytes b = leafpak2_archive(records());
        set_u32(b, 4 + 28 * i + at, value);
        return b;
    };
    const bytes good = leafpak2_archive(records());
    // 116: the count word plus four 28-byte records; data may not begin before it.
    const uint32_t data_start = 4 + 28 * 4;
    // In "past 4 GiB", 0x0924924A * 28 = 4294967320, which is 24 in 32 bits, so the directory
    // length must not be checked in 32-bit arithmetic. Field 16 is the stored size, 20 the flag (0
    // stored, 1 packed, 2 refused) and 24 the offset. "A stored member marked packed" is accepted
    // here because only the directory is judged.
    expect_judged("RULES.PAK", {
        {"as built", good, ERR_OK},
        {"3 bytes", bytes(good.begin(), good.begin() + 3), ERR_NOT_SUPPORTED},
        {"no records", field(0, -4, 0), ERR_NOT_SUPPORTED},
        {"a directory as long as the archive", field(0, -4, (uint32_t)good.size() / 28 + 1), ERR_NOT_SUPPORTED},
        {"a directory past 4 GiB", field(0, -4, 0x0924924A), ERR_NOT_SUPPORTED},
        {"every record unused", leafpak2_archive({{"A", {}, 0}, {"B", {}, 1}}), ERR_NOT_SUPPORTED},
        {"an unused record with any name", named(1, ""), ERR_OK},
        {"an empty name", named(2, ""), ERR_NOT_SUPPORTED},
        {"two dots", named(2, "READ.ME.TXT"), ERR_NOT_SUPPORTED},
        {"a byte 0x1F", named(2, "READ\x1F.TXT"), ERR_NOT_SUPPORTED},
        {"a drive", named(2, "C:README.TXT"), ERR_NOT_SUPPORTED},
        {"a directory", named(2, "D/README.TXT"), ERR_NOT_SUPPORTED},
        {"12 characters", named(2, "README12.TXT"), ERR_OK},
        {"a flag of 2", field(2, 20, 2), ERR_NOT_SUPPORTED},
        {"a stored member marked packed", field(2, 20, 1), ERR_OK},
        {"a packed record of size 8", [&] {
             std::vector<leafpak2_record> r = records();
             r[2] = {"EIGHT", bytes(8, 0), 1};
             return leafpak2_archive(r);
         }(), ERR_NOT_SUPPORTED},
        {"an offset inside the directory", field(2, 24, data_start - 1), ERR_NOT_SUPPORTED},
        {"a member past the end", field(3, 16, (uint32_t)(good.size() - leafpak2_member_at(records(), 3) + 1)),
         ERR_NOT_SUPPORTED},
        {"a member through 4 GiB", field(3, 16, 0xFFFFFFFFu), ERR_NOT_SUPPORTED},
    });
    // The full 12 characters are the name.
    const extraction e = extract_all(p, dir.write("N.PAK", named(2, "README12.TXT")));
    // "README12.TXT" is all 12 characters, and it must come out whole with no byte cut off.
    EXPECT_EQ(e.files.count("README12.TXT"), 1u);
}

TEST_F(leafpak2, packed_members_that_do_not_unpack_exactly_are_corrupt) {
    const bytes code = leafpak2_code(text);
    const uint32_t u = (uint32_t)text.size();
    struct row {
        const char* what;
        bytes member;
        // The result of extracting the whole archive and of reading the member alone through its
        // shortcut. These differ only for a header size word that disagrees.
        ERRCODE extracted, through_shortcut;
    } rows[] = {
        {"as packed", leafpak2_member(code, u), ERR_OK, ERR_OK},
        {"one byte fewer than the header says", leafpak2_member(code, u + 1), ERR_CORRUPT, ERR_CORRUPT},
        {"one byte more than the header says", leafpak2_member(code, u - 1), ERR_CORRUPT, ERR_CORRUPT},
        {"a code byte left over", [&] { bytes c = code; c.push_back(0x41); return leafpak2_member(c, u); }(),
         ERR_CORRUPT, ERR_CORRUPT},
        {"a size word that disagrees", [&] { bytes m = leafpak2_member(code, u); set_u32(m, 0, 9); return m; }(),
         ERR_CORRUPT, ERR_NOT_SUPPORTED},
        {"more than the code can give", leafpak2_member(code, 88 * (uint32_t)code.size() + 1), ERR_CORRUPT, ERR_CORRUPT},
        {"a reference to a ring position not yet filled", leafpak2_member({0x00, 0x10, 0x00}, 3), ERR_CORRUPT,
         ERR_CORRUPT},
        {"a reference cut short", leafpak2_member({0x01, 'a', 0x00}, 4), ERR_CORRUPT, ERR_CORRUPT},
        {"a long length without its byte", leafpak2_member({0x01, 'a', 0x0F, 0x00}, 30), ERR_CORRUPT, ERR_CORRUPT},
        {"a lone flag byte at the end", leafpak2_member({0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xFF}, 9),
         ERR_CORRUPT, ERR_CORRUPT},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // A stored member comes first, so a fault in the second shows whether earlier output is
        // kept.
        const std::vector<leafpak2_record> recs = {{"FIRST.TXT", text, 0}, {"X.TXT", r.member, 1}};
        const std::string file = dir.write("BAD.PAK", leafpak2_archive(recs));
        EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
        const extraction e = extract_all(p, file);
        EXPECT_EQ(e.result, r.extracted);
        if (r.extracted != ERR_OK) {
            EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"FIRST.TXT", text}}));  // what came before stays
        }
        bytes out;
        // The shortcut covers the damaged member's whole stored form.
        EXPECT_EQ(shortcut(file, (uint32_t)leafpak2_member_at(recs, 1), (uint32_t)r.member.size(), "C\n", &out),
                  r.through_shortcut);
    }
    // A copy wraps to ring position 0 where the filled part ends: "ab" then 5 bytes from position 0.
    const bytes wraps = leafpak2_member({0x03, 'a', 'b', 0x02, 0x00}, 7);
    const std::string file = dir.write("WRAP.PAK", leafpak2_archive({{"W", wraps, 1}}));
    EXPECT_EQ(extract_all(p, file).files, (std::map<std::string, bytes>{{"W", text_bytes("abababa")}}));
}

TEST_F(leafpak2, the_mode_chooses_the_ring_and_is_read_afresh) {
    // 2100 literals, then five bytes from ring position 10: in a 4096-byte ring that is byte 10, in a 2048-byte
    // one byte 2058, written over it.
    const bytes head = counting(2100, 3);
    bytes code;
    // 262 groups, each a flag 0xFF (eight literals) and eight bytes, cover bytes 0 to 2095.
    for (size_t i = 0; i < 2096; i += 8) {
        code.push_back(0xFF);
        code.insert(code.end(), head.begin() + (long)i, head.begin() + (long)i + 8);
    }
    code.push_back(0x0F);  // four literals, then the reference
    code.insert(code.end(), head.begin() + 2096, head.end());
    code.push_back(10 << 4 | 2);  // R = (10 << 4) | 2: ring position 10, five bytes
    code.push_back(0);
    // The 2100 literals plus the five copied bytes.
    const uint32_t u = 2105;
    const std::vector<leafpak2_record> recs = {{"RING.DAT", leafpak2_member(code, u), 1}};
    const std::string file = dir.write("RING.PAK", leafpak2_archive(recs));
    bytes by_4096 = head, by_2048 = head;
    by_4096.insert(by_4096.end(), head.begin() + 10, head.begin() + 15);
    // In a 2048-byte ring, byte 2058 has replaced position 10, because 2058 - 2048 = 10.
    by_2048.insert(by_2048.end(), head.begin() + 2058, head.begin() + 2063);
    // Modes 0 and 1 both use the 4096-byte ring, and only mode 2 uses the 2048-byte one.
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        // The mode changes between extractions in the same loaded plug-in, so the setting must be
        // read at each extraction.
        reg.set_mode(mode);
        EXPECT_EQ(extract_all(p, file).files, (std::map<std::string, bytes>{{"RING.DAT", mode == 2 ? by_2048 : by_4096}}));
        bytes out;
        EXPECT_EQ(shortcut(file, (uint32_t)leafpak2_member_at(recs, 0), (uint32_t)recs[0].stored.size(), "C\n", &out), ERR_OK);
        EXPECT_EQ(out, mode == 2 ? by_2048 : by_4096);
    }
    // Packed for the large ring, a position past 2048 cannot be read from the small one.
    const bytes long_text = counting(3000, 5);
    bytes repeated = long_text;
    repeated.insert(repeated.end(), long_text.begin() + 2500, long_text.begin() + 2600);
    const std::string large = dir.write("LARGE.PAK", leafpak2_archive({{"L", leafpak2_member(leafpak2_code(repeated, 1), 3100), 1}}));
    reg.set_mode(1);
    EXPECT_EQ(extract_all(p, large).files, (std::map<std::string, bytes>{{"L", repeated}}));
    reg.set_mode(2);
    // Mode 2 refuses the member rather than unpack it from the wrong ring.
    EXPECT_EQ(extract_all(p, large).result, ERR_NOT_SUPPORTED);
}

TEST_F(leafpak2, extract_shortcut_takes_only_its_tail_and_windows_inside_the_archive) {
    const std::vector<leafpak2_record> r = records();
    const bytes archive = leafpak2_archive(r);
    const std::string file = dir.write("DATA.PAK", archive);
    // Record 3 is the packed text, "AGAIN"; rows that succeed must give the sample text.
    const uint32_t at = (uint32_t)leafpak2_member_at(r, 3), size = (uint32_t)r[3].stored.size();
    // Only the exact two bytes "C\n" are a tail. A window too small for a packed member, or a
    // stored member read as packed, is refused as unsupported, while a window outside the file is
    // corrupt.
    expect_shortcuts(file, {
        {"its tail", at, size, "C\n", ERR_OK},
        {"three bytes", at, size, "C\n\n", ERR_BAD_SHORTCUT},
        {"one byte", at, size, "C", ERR_BAD_SHORTCUT},
        {"another letter", at, size, "L\n", ERR_BAD_SHORTCUT},
        {"a size of 8", at, 8, "C\n", ERR_NOT_SUPPORTED},
        {"a size of 4", at, 4, "C\n", ERR_NOT_SUPPORTED},
        {"a stored member", (uint32_t)leafpak2_member_at(r, 2), (uint32_t)text.size(), "C\n", ERR_NOT_SUPPORTED},
        {"a window past the end", at, (uint32_t)(archive.size() - at + 1), "C\n", ERR_CORRUPT},
        {"a window beyond the file", (uint32_t)archive.size() + 4, 20, "C\n", ERR_CORRUPT},
    }, text);
}

// The dialog through this executable's driver: the stored mode checks its button, OK stores the choice, Cancel
// and the close box keep the old one.
TEST_F(leafpak2, the_settings_dialog_shows_and_stores_the_mode) {
    struct row {
        const char* what;
        int stored;                 // -1: the key without a value, -2: no key at all
        std::vector<INT_PTR> checked_at_start;
        std::vector<int> clicks;
        int stored_after;           // -1: no value
    } rows[] = {
        {"nothing stored, OK", -1, {1000}, {1}, 0},
        {"no key: OK stores nothing", -2, {1000}, {1002, 1}, -1},
        {"mode 1 shown, 1002 and OK", 1, {1001}, {1002, 1}, 2},
        {"mode 2 shown, 1000 and OK", 2, {1002}, {1000, 1}, 0},
        {"mode 7 shows mode 0, OK", 7, {1000}, {1}, 0},
        {"Cancel keeps the value", 1, {1001}, {1000, 2}, 1},
        {"the close box keeps the value", 2, {1002}, {1001}, 2},
        {"other controls change nothing", 1, {1001}, {-1, 999, 1003, 1}, 1},
    };
    // Each row first sets the registry to a value, a bare key or no file, then drives the dialog
    // once.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.stored == -1)
            write_file(reg.path(), text_bytes("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessaroon\\leafpak2-arc]\n"));
        else if (r.stored == -2)
            unlink(reg.path().c_str());
        else
            reg.set_mode(r.stored);
        std::vector<INT_PTR> checked;
        // Captures the row and checked by reference; it only runs inside the configure(1) call
        // below.
        g_drive = [&](HWND dialog, DLGPROC proc) {
            checked = checked_buttons(dialog, proc);
            // Each click is a WM_COMMAND whose wParam is the control id, with 1 as OK and 2 as
            // Cancel, as the rows show.
            for (int id : r.clicks) proc(dialog, WM_COMMAND, (WPARAM)id, 0);
        };
        EXPECT_EQ(configure(1), 0);
        EXPECT_EQ(checked, r.checked_at_start);
        char want[32];
        // For a negative stored_after this text is not used; only the absence of the value is
        // checked.
        snprintf(want, sizeof(want), "\"ExpandMode\"=dword:%08x", r.stored_after);
        if (r.stored_after < 0) {
            EXPECT_EQ(reg.text().find("ExpandMode"), std::string::npos);
        } else {
            EXPECT_NE(reg.text().find(want), std::string::npos) << reg.text();
        }
    }
    // Request 2 shows nothing.
    g_driver_calls = 0;
    EXPECT_EQ(configure(2), -1);
    EXPECT_EQ(configure(0), -1);
    // Neither request reached the driver, so no dialog was shown.
    EXPECT_EQ(g_driver_calls, 0);
}

// The dialog procedure on its own: the messages it answers.
TEST_F(leafpak2, the_dialog_procedure_answers_its_buttons_only) {
    // Loaded directly so that the dialog procedure can be called without the host or the layer.
    void* module = dlopen(plugin_path("leafpak2-arc").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module);
    auto proc = (DLGPROC)dlsym(module, "DlgWndProc");
    ASSERT_TRUE(proc);
    // The three mode buttons answer 1; any other id, high bits or message answers 0.
    for (WPARAM id : {(WPARAM)1000, (WPARAM)1001, (WPARAM)1002}) EXPECT_EQ(proc(nullptr, WM_COMMAND, id, 0), 1);
    EXPECT_EQ(proc(nullptr, WM_COMMAND, 1003, 0), 0);
    EXPECT_EQ(proc(nullptr, WM_COMMAND, 0x10000 | 1000, 0), 0);  // compared on the whole wParam
    EXPECT_EQ(proc(nullptr, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(proc(nullptr, 0x0200, 1000, 0), 0);
    dlclose(module);
}

// End to end through the vmx tool: the command prints the stored choice, and the mode it stores changes this
// plug-in's unpacking and the pictures of the earlier Leaf plug-ins.
TEST_F(leafpak2, vmx_configure_sets_the_mode_for_every_leaf_plugin) {
    temp_dir work;
    // With no clicks, the tool reports the starting button and stores no value.
    tool_run r = run_vmx(reg, {"configure", "leafpak2-arc"}, work);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("leafpak2-arc: checked when the dialog started: 1000"), std::string::npos) << r.out;
    EXPECT_EQ(reg.text().find("ExpandMode"), std::string::npos);

    // A tile map whose .C16 palette gives entry 1 the bytes (10, 20, 30): red, green, blue in mode 0, blue,
    // green, red in the others.
    leaf_tile tile{};
    // Every pixel of the tile uses palette entry 1, so the first pixel shows the channel order.
    tile.fill(1);
    // A 2 by 1 map, with both cells referring to the same tile.
    const std::string map = work.write("map.MPI", make_mpi(2, 1, {leaf_tile_word(0, 1, 0), leaf_tile_word(0, 1, 0)}));
    work.write("map.C16", make_c16({{1, 10, 20, 30}}));
    work.write("map.CIP", make_cip({tile}));
    // Decodes the map through the tool into a PNG and returns its first three pixel bytes, or an
    // empty vector if there are fewer.
    const auto top_left = [&] {
        const tool_run d = run_vmx(reg, {"decode", map, "-o", work.file("map.png")}, work);
        EXPECT_EQ(d.code, 0) << d.err;
        vmx::image img;
        std::string error;
        EXPECT_TRUE(vmx::read_png(work.file("map.png"), &img, &error)) << error;
        return img.pixels.size() >= 3 ? std::vector<uint8_t>(img.pixels.begin(), img.pixels.begin() + 3)
                                      : std::vector<uint8_t>();
    };
    EXPECT_EQ(top_left(), (std::vector<uint8_t>{10, 20, 30}));

    // The same member packed for the large ring extracts in mode 1 and is refused in mode 2.
    const bytes long_text = counting(3000, 9);
    bytes repeated = long_text;
    repeated.insert(repeated.end(), long_text.begin() + 2500, long_text.begin() + 2600);
    // The same large-ring member as in the ring test, but written for the tool run.
    const std::string pak = work.write("RING.PAK", leafpak2_archive({{"L", leafpak2_member(leafpak2_code(repeated, 1), 3100), 1}}));

    // Button 1001 and then OK store mode 1, which swaps the palette channels and still unpacks the
    // large-ring member.
    r = run_vmx(reg, {"configure", "leafpak2-arc", "--click", "1001", "--click", "1"}, work);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(reg.text().find("\"ExpandMode\"=dword:00000001"), std::string::npos) << reg.text();
    EXPECT_EQ(top_left(), (std::vector<uint8_t>{30, 20, 10}));
    r = run_vmx(reg, {"extract", pak, "-d", work.file("one")}, work);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(work.file("one/L")), repeated);

    // Mode 2 is stored, and the dialog reports that it started with mode 1's button.
    r = run_vmx(reg, {"configure", "leafpak2-arc", "--click", "1002", "--click", "1"}, work);
    EXPECT_NE(r.out.find("checked when the dialog started: 1001"), std::string::npos) << r.out;
    EXPECT_NE(reg.text().find("\"ExpandMode\"=dword:00000002"), std::string::npos) << reg.text();
    r = run_vmx(reg, {"extract", pak, "-d", work.file("two")}, work);
    // The tool exits with 1 and prints the plug-in's refusal.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ERR_NOT_SUPPORTED"), std::string::npos) << r.err;

    // Cancel keeps mode 2.
    r = run_vmx(reg, {"configure", "leafpak2-arc", "--click", "1000", "--click", "2"}, work);
    EXPECT_NE(r.out.find("checked when the dialog started: 1002"), std::string::npos) << r.out;
    EXPECT_NE(reg.text().find("\"ExpandMode\"=dword:00000002"), std::string::npos) << reg.text();
}

TEST_F(leafpak2, truncated_or_damaged_archives_give_a_result_and_never_more) {
    const std::vector<leafpak2_record> small = {{"A.TXT", text_bytes("plain"), 0},
                                                {"B", leafpak2_member(leafpak2_code(text_bytes("abcabcabcabcx")), 13), 1}};
    // Member B's window stays the same for every damaged copy, so the shortcut reads whatever
    // those bytes now hold.
    const uint32_t at = (uint32_t)leafpak2_member_at(small, 1), size = (uint32_t)small[1].stored.size();
    sweep(p, leafpak2_archive(small), "CUT.PAK", {ERR_OK, ERR_NOT_SUPPORTED, ERR_CORRUPT}, 1,
          [&](const std::string& file) {
              bytes out;
              const ERRCODE r = shortcut(file, at, size, "C\n", &out);
              EXPECT_TRUE(r == ERR_OK || r == ERR_NOT_SUPPORTED || r == ERR_CORRUPT) << r;
          });
}

}  // namespace
