// Shortcut round trips as a viewer makes them: an archive plug-in writes shortcut texts, a picture plug-in
// opens one, its stream asks the host's shortcut_reader, and the host calls the archive plug-in's
// ExtractShortcut (packed members) or the stream opens a window into the archive (stored members). Through
// the host library and through the vmx tool.
#include "archive_samples.h"
#include "archive_test_util.h"
#include "gencszpak_writer.h"
#include "low_writer.h"
#include "vmx_tool.h"

namespace {

// The bitmap reader of the round trips: bbm-pic reads plain "BM" files.
const char* const READER = "bbm-pic";

class roundtrip : public archive_test {
protected:
    void SetUp() override {
        if (!plugin_built(READER)) GTEST_SKIP() << READER << " is not built";
        reader = plugin(READER);
        ASSERT_TRUE(reader);
        bmp8 = sample_bitmap_8bit();
        bmp24 = sample_bitmap_24bit();
        original8 = dir.write("sunset.bmp", bmp8);
        original24 = dir.write("leaves.bmp", bmp24);
        // Type A, B and C members and a stored one, with an empty slot between.
        packed = dir.write("BOX.DAT", gencszpak_archive({gencszpak_member(gencszpak_kind::type_a, bmp8), {},
                                                         gencszpak_member(gencszpak_kind::type_b, bmp24),
                                                         gencszpak_member(gencszpak_kind::type_c, bmp8),
                                                         gencszpak_member(gencszpak_kind::stored, bmp24)}));
        stored = dir.write("PICS.LOW", low_archive(sample_members()));
    }

    vmx::picture decode(const std::string& file, ERRCODE expected = ERR_OK) {
        vmx::picture pic;
        EXPECT_EQ(reader->get_picture(file, 0, host.cb(), &pic), expected) << file;
        return pic;
    }

    vmx::plugin* reader = nullptr;
    bytes bmp8, bmp24;
    std::string original8, original24, packed, stored;
};

TEST_F(roundtrip, packed_members_open_through_their_shortcuts_as_the_pictures_they_hold) {
    vmx::plugin* arc = plugin("gencszpak-arc");
    ASSERT_TRUE(arc);
    const vmx::picture want8 = decode(original8), want24 = decode(original24);

    host.cb()->flags = CB_WRITE_SHORTCUTS;
    extraction shortcuts = extract_all(arc, packed);
    ASSERT_EQ(shortcuts.result, ERR_OK);
    ASSERT_EQ(shortcuts.files.size(), 4u);
    EXPECT_EQ(text_of(shortcuts.files["BOX-00001.BMP"]),
              shortcut_text(packed, 24, gencszpak_member(gencszpak_kind::type_a, bmp8).size(), "gencszpak",
                            "A\n" + std::to_string(bmp8.size()) + "\n"));
    host.cb()->flags = 0;
    extraction data = extract_all(arc, packed);
    ASSERT_EQ(data.result, ERR_OK);

    const char* const names[] = {"BOX-00001.BMP", "BOX-00002.BMP", "BOX-00003.BMP", "BOX-00004.BMP"};
    const vmx::picture* const wants[] = {&want8, &want24, &want8, &want24};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(reader->is_supported(shortcuts.out_dir + names[i], 0, host.cb()), ERR_OK);
        const vmx::picture through_shortcut = decode(shortcuts.out_dir + names[i]);
        expect_same_picture(through_shortcut, decode(data.out_dir + names[i]));
        expect_same_picture(through_shortcut, *wants[i]);
    }

    // Without the host's reader a tail cannot be served: the stream falls back to the packed bytes, which are no
    // picture. The stored member needs no reader.
    host.cb()->shortcut_reader = nullptr;
    decode(shortcuts.out_dir + names[0], ERR_NOT_SUPPORTED);
    expect_same_picture(decode(shortcuts.out_dir + names[3]), want24);
}

TEST_F(roundtrip, stored_members_open_through_shortcuts_without_a_tail_as_windows_into_the_archive) {
    vmx::plugin* arc = plugin("low-arc");
    ASSERT_TRUE(arc);
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    extraction shortcuts = extract_all(arc, stored);
    ASSERT_EQ(shortcuts.result, ERR_OK);
    // No tail: the text ends with the tag's line.
    const std::string text = text_of(shortcuts.files["SUNSET.BMP"]);
    EXPECT_EQ(text.substr(text.size() - 5), "\nlow\n");

    host.cb()->shortcut_reader = nullptr;  // a window needs no reader
    expect_same_picture(decode(shortcuts.out_dir + "SUNSET.BMP"), decode(original8));
    expect_same_picture(decode(shortcuts.out_dir + "LEAVES.BMP"), decode(original24));
    EXPECT_EQ(reader->is_supported(shortcuts.out_dir + "README.TXT", 0, host.cb()), ERR_NOT_SUPPORTED);

    // A shortcut whose archive has gone cannot be opened.
    remove(stored.c_str());
    decode(shortcuts.out_dir + "SUNSET.BMP", ERR_OPEN);
}

#ifdef VMX_TOOL

class roundtrip_cli : public roundtrip {
protected:
    tool_run vmx(const std::vector<std::string>& args) { return run_with_plugins(args, dir.path()); }
    vmx::image png(const std::string& path) {
        vmx::image img;
        std::string error;
        EXPECT_TRUE(vmx::read_png(path, &img, &error)) << path << ": " << error;
        return img;
    }
    void expect_same_png(const std::string& a, const std::string& b) {
        vmx::image x = png(a), y = png(b);
        EXPECT_EQ(x.width, y.width);
        EXPECT_EQ(x.height, y.height);
        EXPECT_EQ(x.channels, y.channels);
        EXPECT_TRUE(x.pixels == y.pixels);
        EXPECT_GT(x.width, 0u);
    }
};

TEST_F(roundtrip_cli, the_tool_decodes_shortcuts_of_packed_and_stored_members_like_the_pictures_themselves) {
    ASSERT_EQ(vmx({"extract", packed, "-d", "packed", "--shortcuts"}).code, 0);
    ASSERT_EQ(vmx({"extract", stored, "-d", "stored", "--shortcuts", "--plugin", "low-arc"}).code, 0);
    const std::string text = text_of(read_file(dir.file("packed/BOX-00001.BMP")));
    EXPECT_NE(text.find("\ngencszpak\nA\n" + std::to_string(bmp8.size()) + "\n"), std::string::npos);

    // The pictures themselves, by the bitmap reader and by whichever reader the tool picks.
    ASSERT_EQ(vmx({"decode", original8, "-o", "want8.png", "--plugin", READER}).code, 0);
    ASSERT_EQ(vmx({"decode", original24, "-o", "want24.png", "--plugin", READER}).code, 0);
    ASSERT_EQ(vmx({"decode", original8, "-o", "chosen8.png"}).code, 0);
    ASSERT_EQ(vmx({"decode", original24, "-o", "chosen24.png"}).code, 0);
    struct {
        const char* shortcut;
        int depth;  // which picture it holds
    } rows[] = {
        {"packed/BOX-00001.BMP", 8},   // type A
        {"packed/BOX-00002.BMP", 24},  // type B
        {"packed/BOX-00003.BMP", 8},   // type C
        {"packed/BOX-00004.BMP", 24},  // stored, read as a window
        {"stored/SUNSET.BMP", 8},
        {"stored/LEAVES.BMP", 24},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shortcut);
        const std::string n = std::to_string(r.depth);
        tool_run d = vmx({"decode", r.shortcut, "-o", "got.png", "--plugin", READER});
        EXPECT_EQ(d.code, 0) << d.err;
        expect_same_png(dir.file("got.png"), dir.file("want" + n + ".png"));
        // Chosen by the tool itself, as a viewer chooses.
        d = vmx({"decode", r.shortcut, "-o", "chosen.png"});
        EXPECT_EQ(d.code, 0) << d.err;
        expect_same_png(dir.file("chosen.png"), dir.file("chosen" + n + ".png"));
    }

    // One member, by its numbered name, as data.
    ASSERT_EQ(vmx({"extract", packed, "-d", "one", "--member", "box-00002.bmp"}).code, 0);
    EXPECT_EQ(list_files(dir.file("one")), std::vector<std::string>{"box-00002.bmp"});
    EXPECT_EQ(read_file(dir.file("one/box-00002.bmp")), bmp24);
}

#endif

}  // namespace
