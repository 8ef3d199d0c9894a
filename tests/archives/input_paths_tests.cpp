// Inputs named as users have them. Every sample file of the build (archives, pictures and multi-pictures) reads
// from a path of over 300 bytes, as a game's folder deep below a home directory has, exactly as from a short one:
// the same members under the same names, the same pictures. A shortcut text holds 259 bytes of the archive's name,
// so from such a path the members are written as data; the plug-ins that read a file beside their input are
// handed at most 259 bytes of its path, and refuse a longer one at once. A file standing at the archive's path cut
// short is never read in its place, a name with a line feed (which would end a text's name line) or one the
// shortcut reader does not follow (a folder named like a device) gets no texts, and the texts the tool writes name
// the archive by its whole path, so they read back from any folder; where the tool cannot form that path, it hands
// the name as typed and asks for no texts. A file beside the input is looked for in the input's folder alone.
#include <set>

#include "archive_samples.h"
#include "archive_test_util.h"
#include "bmp_writer.h"
#include "leafpak_writer.h"
#include "low_writer.h"
#include "vmx_tool.h"

namespace {

// The plug-ins that read a file beside their input (a directory, a palette, tiles).
const std::set<std::string> READ_BESIDE = {"blackpkgdat-arc", "jastdat-arc", "leafgrp-multi", "leafmpi-pic",
                                           "leafspr-multi"};

const std::string SHORTCUT_MAGIC_LINE = "Vexilmora Archive Shortcut 2\n";

// A picture as a plug-in handed it out: its record, then its pixel rows.
bytes picture_bytes(const vmx::picture& pic) {
    const _pixelinfo* info = pic.info();
    const BITMAPINFOHEADER& h = info->header;
    const size_t stride = ((size_t)h.biWidth * h.biBitCount + 31) / 32 * 4;
    bytes b((const uint8_t*)info, (const uint8_t*)info + sizeof(_pixelinfo));
    b.insert(b.end(), pic.bits(), pic.bits() + stride * (size_t)h.biHeight);
    return b;
}

// The same names, and under each the same bytes.
void expect_same_files(const std::map<std::string, bytes>& got, const std::map<std::string, bytes>& want) {
    std::vector<std::string> got_names, want_names;
    for (const auto& f : got) got_names.push_back(f.first);
    for (const auto& f : want) want_names.push_back(f.first);
    ASSERT_EQ(got_names, want_names);
    for (const auto& [name, data] : want) EXPECT_TRUE(got.at(name) == data) << name << " differs";
}

class input_paths : public archive_test {
protected:
    // A folder below the test's own whose path passes 300 bytes.
    std::string deep_folder() {
        std::string folder = dir.path();
        for (char c : {'p', 'q'}) {
            folder += "/" + std::string(140, c);
            mkdir_p(folder);
        }
        return folder;
    }

    // What plug-in p makes of file: IsSupported, and the pictures it hands out or the members it writes as data
    // and, when asked, with shortcuts (which must answer as the data extraction does).
    struct reading {
        ERRCODE check = ERR_OK;
        ERRCODE result = ERR_OK;
        std::vector<bytes> pictures;
        std::map<std::string, bytes> members, with_shortcuts;
    };
    reading read_all(vmx::plugin* p, const std::string& file, bool shortcuts) {
        reading r;
        r.check = p->is_supported(file, 0, host.cb());
        if (p->info().kind == vmx::plugin_kind::archive) {
            const extraction data = extract_all(p, file);
            r.result = data.result;
            r.members = data.files;
            if (shortcuts) {
                host.cb()->flags = CB_WRITE_SHORTCUTS;
                const extraction links = extract_all(p, file);
                host.cb()->flags = 0;
                EXPECT_EQ(links.result, data.result);
                r.with_shortcuts = links.files;
            }
        } else if (p->info().kind == vmx::plugin_kind::picture) {
            vmx::picture pic;
            r.result = p->get_picture(file, 0, host.cb(), &pic);
            if (r.result == ERR_OK) r.pictures.push_back(picture_bytes(pic));
        } else {
            std::vector<vmx::picture> pics;
            r.result = p->get_multi_picture(file, 0, host.cb(), &pics);
            for (const vmx::picture& pic : pics) r.pictures.push_back(picture_bytes(pic));
        }
        return r;
    }

    // Copies the sample files of `plugin` into folder, made first.
    static void copy_samples(const std::string& plugin, const std::vector<std::string>& files,
                             const std::string& folder) {
        ASSERT_TRUE(mkdir_p(folder));
        for (const std::string& f : files)
            write_file(folder + "/" + f, read_file(std::string(VMX_SAMPLE_DIR) + "/" + plugin + "/" + f));
    }
};

TEST_F(input_paths, every_sample_reads_from_a_path_of_over_300_bytes_as_from_a_short_one) {
    const std::map<std::string, std::vector<std::string>> samples = sample_files();
    if (samples.empty()) GTEST_SKIP() << "no samples in " << VMX_SAMPLE_DIR;
    const std::string deep = deep_folder();
    int compared = 0, refused = 0;
    for (const auto& [name, files] : samples) {
        if (!plugin_built(name)) continue;
        SCOPED_TRACE(name);
        vmx::plugin* p = plugin(name);
        ASSERT_TRUE(p);
        const std::string near = dir.file(name), far = deep + "/" + name;
        copy_samples(name, files, near);
        copy_samples(name, files, far);
        for (const std::string& f : files) {
            SCOPED_TRACE(f);
            const std::string short_path = near + "/" + f, long_path = far + "/" + f;
            ASSERT_GT(long_path.size(), 300u);
            // A file read beside another (a companion directory, a palette) is not read on its own.
            if (p->is_supported(short_path, 0, host.cb()) != ERR_OK) continue;
            if (READ_BESIDE.count(name)) {
                // Refused at once, nothing written.
                const reading r = read_all(p, long_path, true);
                EXPECT_EQ(r.check, ERR_OPEN);
                EXPECT_EQ(r.result, ERR_OPEN);
                EXPECT_TRUE(r.members.empty() && r.with_shortcuts.empty() && r.pictures.empty());
                refused++;
                continue;
            }
            const reading want = read_all(p, short_path, false), got = read_all(p, long_path, true);
            EXPECT_EQ(want.result, ERR_OK);
            EXPECT_EQ(got.check, ERR_OK);
            EXPECT_EQ(got.result, want.result);
            expect_same_files(got.members, want.members);
            // No shortcut text holds the archive's name: the members themselves are written.
            expect_same_files(got.with_shortcuts, want.members);
            EXPECT_EQ(got.pictures.size(), want.pictures.size());
            EXPECT_TRUE(got.pictures == want.pictures) << "the pictures differ";
            EXPECT_FALSE(want.members.empty() && want.pictures.empty());
            compared++;
        }
    }
    EXPECT_GT(compared, 150);
    EXPECT_EQ(refused, (int)READ_BESIDE.size());
}

// The archive's path cut to 259 bytes names a file in the same folder, whose name is the archive's cut short. It
// is never read in the archive's place, with or without shortcuts.
TEST_F(input_paths, a_file_at_the_archive_path_cut_to_259_bytes_is_never_read) {
    if (!built_or_skipped("leafpak-arc")) return;
    std::string folder = dir.path() + "/";
    folder += std::string(220 - folder.size(), 'p');
    ASSERT_TRUE(mkdir_p(folder));
    const archive_members members = sample_members();
    const std::string archive = folder + "/" + std::string(80, 'a') + ".PAK";
    write_file(archive, leafpack_archive(members));
    write_file(archive.substr(0, 259), bytes(leafpack_archive(members).size(), 0x5A));
    for (const uint8_t flags : {uint8_t{0}, uint8_t{CB_WRITE_SHORTCUTS}}) {
        SCOPED_TRACE(flags ? "with shortcuts" : "as data");
        host.cb()->flags = flags;
        const extraction e = extract_all(plugin("leafpak-arc"), archive);
        host.cb()->flags = 0;
        EXPECT_EQ(e.result, ERR_OK);
        expect_same_files(e.files, as_files(members));
    }
}

// A shortcut text's name line ends at a line feed. An archive named "decoy", LF, "0", LF, "70", LF, ".LOW" would
// get texts naming the 70 bytes of the file "decoy" beside it: its members are written as data. A carriage
// return is read back as it is written, so such a name keeps its texts.
TEST_F(input_paths, a_name_with_a_line_feed_gets_its_members_as_data) {
    if (!built_or_skipped("low-arc") || !built_or_skipped("bbm-pic")) return;
    const archive_members members = sample_members();
    bmp_image decoy;
    decoy.width = decoy.height = 2;
    decoy.bit_count = 24;
    decoy.rows = {bytes(6, 0x11), bytes(6, 0x22)};
    ASSERT_EQ(make_bmp(decoy).size(), 70u);
    dir.write("decoy", make_bmp(decoy));
    const std::string broken = dir.write("decoy\n0\n70\n.LOW", low_archive(members));
    const std::string carried = dir.write("decoy\r.LOW", low_archive(members));
    vmx::plugin* low = plugin("low-arc");
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    const extraction data = extract_all(low, broken), texts = extract_all(low, carried);
    host.cb()->flags = 0;
    ASSERT_EQ(data.result, ERR_OK);
    ASSERT_EQ(texts.result, ERR_OK);
    expect_same_files(data.files, as_files(members));
    vmx::picture leaves;
    ASSERT_EQ(plugin("bbm-pic")->get_picture(data.out_dir + "LEAVES.BMP", 0, host.cb(), &leaves), ERR_OK);
    EXPECT_EQ(leaves.info()->header.biWidth, 24);
    EXPECT_EQ(leaves.info()->header.biHeight, 16);
    for (const archive_member& m : members) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(text_of(texts.files.at(m.name)).rfind(SHORTCUT_MAGIC_LINE + carried + "\n", 0), 0u);
        EXPECT_EQ(read_through_shortcut(texts.out_dir + m.name), m.data);
    }
}

// The tool hands plug-ins the input's whole path: texts written from an archive named in its own folder read back
// from another. From a path too long for the file a plug-in reads beside it, the tool says the path is too long,
// and writes nothing.
TEST_F(input_paths, the_tool_names_inputs_by_their_whole_path_and_says_when_one_is_too_long) {
    if (!file_exists(VMX_TOOL) || !built_or_skipped("low-arc") || !built_or_skipped("bbm-pic")) return;
    dir.write("pictures.LOW", low_archive(sample_members()));
    dir.write("sunset.bmp", sample_bitmap_8bit());
    tool_run r = run_with_plugins({"extract", "pictures.LOW", "-d", "out", "--shortcuts"}, dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(text_of(read_file(dir.file("out/SUNSET.BMP"))).rfind(SHORTCUT_MAGIC_LINE + dir.file("pictures.LOW"), 0),
              0u);
    r = run_with_plugins({"decode", "SUNSET.BMP", "--raw", "-o", "through.raw"}, dir.file("out"));
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(run_with_plugins({"decode", "sunset.bmp", "--raw", "-o", "want.raw"}, dir.path()).code, 0);
    EXPECT_EQ(read_file(dir.file("out/through.raw")), read_file(dir.file("want.raw")));

    const std::string deep = deep_folder();
    const struct {
        const char* plugin;
        const char* file;
        const char* command;
    } rows[] = {
        {"jastdat-arc", "DATA.DAT", "extract"},
        {"blackpkgdat-arc", "DATA.DAT", "extract"},
        {"leafmpi-pic", "garden.MPI", "decode"},
        {"leafspr-multi", "props.SPR", "identify"},
    };
    const std::map<std::string, std::vector<std::string>> samples = sample_files();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plugin);
        if (!plugin_built(row.plugin) || !samples.count(row.plugin)) continue;
        const std::string folder = deep + "/" + row.plugin;
        copy_samples(row.plugin, samples.at(row.plugin), folder);
        std::vector<std::string> args = {row.command, folder + "/" + row.file};
        if (args[0] == "extract") args.insert(args.end(), {"-d", dir.file("never")});
        if (args[0] == "decode") args.insert(args.end(), {"-o", dir.file("never.png")});
        r = run_with_plugins(args, dir.path());
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("ERR_OPEN"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" on " + folder + "/" + row.file + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("the path is too long"), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists(dir.file("never")) || file_exists(dir.file("never.png")));
    }
    // A file that no plug-in reads is not blamed on its path by a plug-in that reads other files' companions.
    write_file(deep + "/junk.bin", bytes(64, 0x55));
    r = run_with_plugins({"decode", deep + "/junk.bin"}, dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no plug-in reads " + deep + "/junk.bin"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("too long"), std::string::npos) << r.err;
}

// A text is written only where the shortcut reader follows the name it holds, from any folder. Folders named like
// Windows devices are ordinary on Linux, but the reader keeps strangers' texts away from a path with a device part:
// from such a folder (also below one named in UTF-8), or an archive so named, the members are written as data, and
// read back as themselves from any folder; so are the members of an archive that a stranger's text names by a
// relative path.
TEST_F(input_paths, texts_are_written_only_where_the_reader_follows_their_name) {
    if (!file_exists(VMX_TOOL) || !built_or_skipped("low-arc") || !built_or_skipped("bbm-pic")) return;
    const archive_members members = sample_members();
    dir.write("sunset.bmp", sample_bitmap_8bit());
    ASSERT_EQ(run_with_plugins({"decode", "sunset.bmp", "--raw", "-o", "want.raw"}, dir.path()).code, 0);
    const struct {
        const char* archive;
        bool texts;
    } rows[] = {
        {"aux/pictures.LOW", false},     {"con.d/pictures.LOW", false}, {"lpt1/pictures.LOW", false},
        {"nul.saves/pictures.LOW", false}, {"plain/AUX.LOW", false},   {"plain/pictures.LOW", true},
        {"Spaß/aux/pictures.LOW", false},  {"画像/pictures.LOW", true},
    };
    int k = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.archive);
        const std::string archive = row.archive, out = "out" + std::to_string(++k);
        for (size_t slash = archive.find('/'); slash != std::string::npos; slash = archive.find('/', slash + 1))
            mkdir_p(dir.file(archive.substr(0, slash)));
        dir.write(archive, low_archive(members));
        tool_run r = run_with_plugins({"extract", archive, "-d", out, "--shortcuts"}, dir.path());
        ASSERT_EQ(r.code, 0) << r.err;
        const std::map<std::string, bytes> written = files_below(dir.file(out));
        if (row.texts)
            EXPECT_EQ(text_of(written.at("SUNSET.BMP")).rfind(SHORTCUT_MAGIC_LINE + dir.file(archive) + "\n", 0), 0u);
        else
            expect_same_files(written, as_files(members));
        r = run_with_plugins({"decode", "SUNSET.BMP", "--raw", "-o", "through.raw"}, dir.file(out));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(read_file(dir.file(out + "/through.raw")), read_file(dir.file("want.raw")));
    }

    // A stranger's text naming its archive by a relative path, which the tool opens from its working folder: texts
    // naming that path would read back from that folder alone.
    mkdir_p(dir.file("arc"));
    mkdir_p(dir.file("texts"));
    const std::string archive = dir.write("arc/pictures.LOW", low_archive(members));
    dir.write("texts/pictures.LOW",
              text_bytes(shortcut_text("../arc/pictures.LOW", 0, read_file(archive).size(), "low")));
    tool_run r = run_with_plugins({"extract", "pictures.LOW", "-d", "../relative", "--shortcuts"}, dir.file("texts"));
    ASSERT_EQ(r.code, 0) << r.err;
    expect_same_files(files_below(dir.file("relative")), as_files(members));
}

// The tool hands a name as typed where it cannot make it whole: from a working folder that was removed, or one so
// deep that joined with the name it passes the longest path the system opens (which the name alone does not). The
// members are extracted as from any folder, and as data even when texts are asked for, since a text naming a
// relative path would read back from this folder alone.
TEST_F(input_paths, a_name_the_tool_cannot_make_whole_is_read_as_typed_and_gets_no_texts) {
    if (!file_exists(VMX_TOOL) || !built_or_skipped("low-arc")) return;
    const archive_members members = sample_members();
    dir.write("pictures.LOW", low_archive(members));
    std::string deep = dir.path(), up;
    for (int i = 0; i < 320; i++) {
        deep += "/ddddddddd";
        up += "../";
        ASSERT_TRUE(mkdir_p(deep));
    }
    // The folder itself opens; joined with the name, the path reaches PATH_MAX (4096 bytes with the NUL).
    ASSERT_LT(deep.size(), 4000u);
    ASSERT_GE(deep.size() + 1 + up.size() + strlen("pictures.LOW"), 4096u);
    const std::string removing = "sh -c 'rmdir ../gone && exec \"$0\" \"$@\"' ";
    const struct {
        const char* what;
        std::string cwd, archive, prefix;
    } rows[] = {
        {"a removed working folder", dir.file("gone"), "../pictures.LOW", removing},
        {"a working folder too deep to join", deep, up + "pictures.LOW", ""},
    };
    int k = 0;
    for (const auto& row : rows) {
        for (const bool shortcuts : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (shortcuts ? ", texts asked for" : ""));
            if (!row.prefix.empty()) {
                ASSERT_TRUE(mkdir_p(dir.file("gone")));
            }
            const std::string out = dir.file("out" + std::to_string(++k));
            std::vector<std::string> args = {"extract", row.archive, "-d", out, "--plugins", VMX_PLUGIN_DIR};
            if (shortcuts) args.push_back("--shortcuts");
            const tool_run r = run_tool(args, row.cwd, {}, row.prefix);
            ASSERT_EQ(r.code, 0) << r.err;
            EXPECT_FALSE(file_exists(dir.file("gone")));
            expect_same_files(files_below(out), as_files(members));
        }
    }
}

// A file beside the input is looked for in the input's own folder and nowhere else. A folder part of 256 bytes
// and more is one the path splitter cuts, dropping its separator, so that its companions would be looked for
// beside the folder itself: an input there is refused at once, even where files with those names stand beside the
// folder.
TEST_F(input_paths, a_companion_is_read_from_the_inputs_own_folder_only) {
    const std::map<std::string, std::vector<std::string>> samples = sample_files();
    int refused = 0;
    for (const std::string& name : READ_BESIDE) {
        if (!plugin_built(name) || !samples.count(name)) continue;
        SCOPED_TRACE(name);
        vmx::plugin* p = plugin(name);
        ASSERT_TRUE(p);
        const std::vector<std::string>& files = samples.at(name);
        copy_samples(name, files, dir.file(name));
        std::string folder = dir.file(name) + "/";
        folder += std::string(255 - folder.size(), 'f');
        ASSERT_TRUE(mkdir_p(folder));
        for (const std::string& f : files) {
            if (p->is_supported(dir.file(name + "/" + f), 0, host.cb()) != ERR_OK) continue;
            SCOPED_TRACE(f);
            // Named ".X", the input's companions cut this way would be the folder's name with their extension.
            const std::string input = folder + "/.X";
            write_file(input, read_file(dir.file(name + "/" + f)));
            for (const std::string& g : files)
                if (g != f) write_file(folder + g.substr(g.rfind('.')), read_file(dir.file(name + "/" + g)));
            const reading r = read_all(p, input, true);
            EXPECT_EQ(r.check, ERR_OPEN);
            EXPECT_EQ(r.result, ERR_OPEN);
            EXPECT_TRUE(r.members.empty() && r.with_shortcuts.empty() && r.pictures.empty());
            if (name == "leafgrp-multi" && file_exists(VMX_TOOL)) {
                const tool_run t = run_with_plugins(
                    {"decode", input, "--plugin", name, "-o", dir.file("never.png")}, dir.path());
                EXPECT_EQ(t.code, 1);
                EXPECT_NE(t.err.find("ERR_OPEN"), std::string::npos) << t.err;
                EXPECT_NE(t.err.find("the path is too long"), std::string::npos) << t.err;
                EXPECT_FALSE(file_exists(dir.file("never.png")) || file_exists(dir.file("never-1.png")));
            }
            refused++;
        }
    }
    EXPECT_EQ(refused, (int)READ_BESIDE.size());
}

// Folders and names in other languages, each beside an ASCII one of the same length in bytes. The last bytes of
// "ß" (C3 9F), "я" (D1 8F) and "像" (E5 83 8F) lie in code page 932's lead range; a '/' or '.' after one is still
// a separator or a dot.
struct foreign_name {
    const char* folder;
    const char* stem;  // the inputs' new names, "" to keep the samples' own
    const char* ascii_folder;
    const char* ascii_stem;
};
const foreign_name FOREIGN_NAMES[] = {
    {"Spaß", "", "Spass", ""},
    {"Изображения", "", "Izobrazheniya-pictures", ""},
    {"画像", "", "images", ""},
    {"a.画像", "", "a.images", ""},
    {"names", "画像", "ascii", "images"},
};

void PrintTo(const foreign_name& row, std::ostream* os) { *os << row.folder << "/" << row.stem; }

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

class foreign_names : public input_paths, public ::testing::WithParamInterface<foreign_name> {
protected:
    // The row's foreign spelling of a name, path or message, spelled in ASCII.
    std::string in_ascii(std::string s) const {
        const foreign_name& row = GetParam();
        s = replace_all(s, "/" + std::string(row.folder) + "/", "/" + std::string(row.ascii_folder) + "/");
        return row.stem[0] ? replace_all(s, row.stem, row.ascii_stem) : s;
    }

    // The sample files' names in one tree: lower-cased when asked, each stem the row's (with a number after the
    // first, which keeps the samples' companions together).
    static std::map<std::string, std::string> new_names(const std::vector<std::string>& files, const std::string& stem,
                                                        bool lower) {
        std::set<std::string> stems;
        for (const std::string& f : files) stems.insert(f.substr(0, f.rfind('.')));
        std::map<std::string, std::string> names;
        for (const std::string& f : files) {
            const size_t dot = f.rfind('.');
            std::string name = f;
            if (!stem.empty()) {
                const size_t k = (size_t)std::distance(stems.begin(), stems.find(f.substr(0, dot)));
                name = stem + (k ? std::to_string(k + 1) : "") + f.substr(dot);
            }
            if (lower)
                for (char& c : name) c = (char)tolower((unsigned char)c);
            names[f] = name;
        }
        return names;
    }

    // Copies the samples of plugin into folder under their new names. A ".HED" begins with its archive's name,
    // NUL-ended: renamed, it names the archive's new name.
    static void copy_renamed(const std::string& plugin, const std::map<std::string, std::string>& names,
                             const std::string& folder) {
        ASSERT_TRUE(mkdir_p(folder));
        for (const auto& [from, to] : names) {
            bytes data = read_file(std::string(VMX_SAMPLE_DIR) + "/" + plugin + "/" + from);
            const std::string archive = from.substr(0, from.rfind('.')) + ".DAT";
            if (from.size() > 4 && from.compare(from.size() - 4, 4, ".HED") == 0 && names.count(archive)) {
                const std::string own = names.at(archive);
                data.erase(data.begin(), std::find(data.begin(), data.end(), 0));
                data.insert(data.begin(), own.begin(), own.end());
            }
            write_file(folder + "/" + to, data);
        }
    }
};

// Every sample, copied into a folder named in another language and into an ASCII folder of the same length, or
// renamed "画像...", gives through the tool the same messages and exit statuses, writes the same members and
// pictures under the same names, texts that read back as the members, and the first member of each archive when it
// is asked for by name, apart from the folder and the name. The plug-ins that read a file beside their input find
// it there, also when every file name is in lower case.
TEST_P(foreign_names, every_sample_reads_as_from_an_ascii_folder_of_the_same_length) {
    const foreign_name& row = GetParam();
    ASSERT_EQ(strlen(row.folder), strlen(row.ascii_folder));
    ASSERT_EQ(strlen(row.stem), strlen(row.ascii_stem));
    if (!file_exists(VMX_TOOL)) GTEST_SKIP() << "the vmx tool is not built";
    const std::map<std::string, std::vector<std::string>> samples = sample_files();
    if (samples.empty()) GTEST_SKIP() << "no samples in " << VMX_SAMPLE_DIR;

    // The commands of one input, the same for every spelling but for the folder and the name.
    struct input {
        std::string plugin, folder, file;
        bool archive;
    };
    std::vector<input> inputs;
    std::string list;
    int lines = 0;
    const auto add = [&](const std::string& prefix, const std::vector<std::string>& args) {
        list += dir.file(prefix);
        for (const std::string& a : args) list += "\t" + a;
        list += "\n";
        lines++;
    };
    const auto commands = [&](const input& in, const std::string& tag) {
        const std::string path = in.folder + "/" + in.file, k = std::to_string(inputs.size());
        if (in.archive) {
            add("io/" + tag + k + "-data", {"extract", path, "-d", in.folder + "/data" + k});
            add("io/" + tag + k + "-texts", {"extract", path, "-d", in.folder + "/texts" + k, "--shortcuts"});
        } else {
            add("io/" + tag + k + "-decode", {"decode", path, "--raw", "-o", in.folder + "/picture" + k + ".raw"});
        }
    };
    for (const char* folder : {"io", "as-made", "lower"}) ASSERT_TRUE(mkdir_p(dir.file(folder)));
    for (const bool lower : {false, true}) {
        for (const auto& [plugin, files] : samples) {
            // Lower case tells only where a file is looked for by another's name without regard to case.
            if (!plugin_built(plugin) || (lower && !READ_BESIDE.count(plugin))) continue;
            const std::string tree = std::string(lower ? "lower" : "as-made") + "/" + plugin;
            ASSERT_TRUE(mkdir_p(dir.file(tree)));
            const std::map<std::string, std::string> names = new_names(files, row.stem, lower),
                                                     ascii_names = new_names(files, row.ascii_stem, lower);
            copy_renamed(plugin, names, dir.file(tree + "/" + row.folder));
            copy_renamed(plugin, ascii_names, dir.file(tree + "/" + row.ascii_folder));
            for (const std::string& f : files) {
                const input in = {plugin, tree + "/" + row.folder, names.at(f), plugin.ends_with("-arc")};
                commands(in, "f");
                commands({plugin, tree + "/" + row.ascii_folder, ascii_names.at(f), in.archive}, "a");
                inputs.push_back(in);
            }
        }
    }
    const std::vector<std::string> plugins = {"VEXILMORA_PLUGINS=" + std::string(VMX_PLUGIN_DIR)};
    write_file(dir.file("list"), bytes(list.begin(), list.end()));
    tool_run r = run_tool({"batch", dir.file("list")}, dir.path(), plugins);
    ASSERT_EQ(r.code, 0) << r.err;

    // The first member of each data extraction asked for by its name, in a second batch.
    list.clear();
    std::vector<std::pair<std::string, std::string>> singles;  // the member file written alone, and in the whole
    for (size_t k = 0; k < inputs.size(); k++) {
        const input& in = inputs[k];
        if (!in.archive) continue;
        const std::string data = in.folder + "/data" + std::to_string(k);
        if (!file_exists(dir.file(data))) continue;
        for (const auto& member : files_below(dir.file(data))) {
            const std::string& name = member.first;
            if (name.find('/') != std::string::npos) continue;
            const std::string n = std::to_string(singles.size()), one = in.folder + "/one" + n;
            for (const bool ascii : {false, true}) {
                const std::string path = ascii ? in_ascii("/" + in.folder + "/" + in.file).substr(1)
                                               : in.folder + "/" + in.file;
                add("io/" + std::string(ascii ? "a" : "f") + "one" + n,
                    {"extract", path, "-d", ascii ? in_ascii("/" + one).substr(1) : one, "--member",
                     ascii ? in_ascii(name) : name});
            }
            singles.push_back({one + "/" + name, data + "/" + name});
            break;
        }
    }
    write_file(dir.file("list"), bytes(list.begin(), list.end()));
    r = run_tool({"batch", dir.file("list")}, dir.path(), plugins);
    ASSERT_EQ(r.code, 0) << r.err;

    // Every command answered alike, in the same words.
    int succeeded = 0;
    std::set<std::string> beside_read;
    for (const std::string& f : list_files(dir.file("io"))) {
        if (f[0] != 'f' || !f.ends_with(".status")) continue;
        const std::string stem = f.substr(1, f.size() - 8);
        SCOPED_TRACE(stem);
        for (const char* what : {".status", ".out", ".err"}) {
            const bytes foreign = read_file(dir.file("io/f" + stem + what)), ascii = read_file(dir.file("io/a" + stem + what));
            EXPECT_EQ(in_ascii(text_of(foreign)), text_of(ascii)) << what;
        }
        if (text_of(read_file(dir.file("io/f" + stem + ".status"))) != "0\n") continue;
        succeeded++;
        if (stem.find("one") == std::string::npos) {
            const input& in = inputs.at(std::stoul(stem));
            if (READ_BESIDE.count(in.plugin)) beside_read.insert(in.folder);
        }
    }
    // The inputs of every plug-in that reads a file beside them read in every tree: 5 plug-ins, 2 cases.
    EXPECT_EQ(beside_read.size(), 2 * READ_BESIDE.size());
    EXPECT_GT(succeeded, 350);

    // The same files under the same names, texts naming the same archives; each text reads back as its member, and
    // each member written alone as in the whole.
    for (const char* tree : {"as-made", "lower"}) {
        for (const auto& [plugin, files] : samples) {
            const std::string folder = std::string(tree) + "/" + plugin + "/";
            if (!file_exists(dir.file(folder))) continue;
            SCOPED_TRACE(folder);
            std::map<std::string, bytes> foreign, ascii;
            for (const auto& [name, data] : files_below(dir.file(folder + row.ascii_folder)))
                if (name.find('/') != std::string::npos || name.rfind("picture", 0) == 0) ascii[name] = data;
            for (auto& [name, data] : files_below(dir.file(folder + row.folder))) {
                // What the tool wrote: the inputs' copies stand beside it.
                if (name.find('/') == std::string::npos && name.rfind("picture", 0) != 0) continue;
                if (text_of(data).rfind(SHORTCUT_MAGIC_LINE, 0) == 0) {
                    const size_t texts = name.find('/');
                    const std::string k = name.substr(5, texts - 5);
                    EXPECT_TRUE(read_through_shortcut(dir.file(folder + row.folder + "/" + name)) ==
                                read_file(dir.file(folder + row.folder + "/data" + k + name.substr(texts))))
                        << name << " does not read back";
                    data = text_bytes(in_ascii(text_of(data)));
                }
                foreign[in_ascii(name)] = data;
            }
            expect_same_files(foreign, ascii);
        }
    }
    for (const auto& [one, whole] : singles) EXPECT_TRUE(read_file(dir.file(one)) == read_file(dir.file(whole))) << one;
    EXPECT_GT(singles.size(), 60u);
}

INSTANTIATE_TEST_SUITE_P(folders, foreign_names, ::testing::ValuesIn(FOREIGN_NAMES),
                         [](const ::testing::TestParamInfo<foreign_name>& info) {
                             return "row" + std::to_string(info.index);
                         });

}  // namespace
