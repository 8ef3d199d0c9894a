// What a stranger's archive or shortcut text can reach, through the built plug-ins: members are never written
// through a link that stands in the output folder, members and their folders stay below the output folder
// whatever their names and whatever stands among their folders, ':' is an ordinary character of a member name on
// Linux, and a shortcut text that names a network path or a device is read as the text it is, its path never
// opened.
#include <dirent.h>
#include <sys/inotify.h>

#include <algorithm>

#include "archive_samples.h"
#include "archive_test_util.h"
#include "gencszpak_writer.h"
#include "low_writer.h"
#include "member_walk_cases.h"
#include "path_archive_writer.h"
#include "tglpak_writer.h"

namespace {

// Watches one path (a file, or a directory and the entries in it) for being opened or read.
class open_watch {
public:
    explicit open_watch(const std::string& path) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS), 0) << path;
    }
    ~open_watch() { close(fd_); }
    // Whether anything opened or read the path since the last call.
    bool touched() {
        alignas(inotify_event) char events[4096];
        bool any = false;
        while (read(fd_, events, sizeof events) > 0) any = true;
        return any;
    }

private:
    int fd_ = -1;
};

class untrusted : public archive_test {
protected:
    // A file outside every output folder, and a folder outside them; nothing may reach either.
    void SetUp() override {
        outside_file = dir.write("precious.txt", text_bytes("keep me"));
        outside_dir = dir.file("elsewhere");
        ASSERT_TRUE(mkdir_p(outside_dir));
    }
    void expect_outside_untouched() {
        EXPECT_EQ(text_of(read_file(outside_file)), "keep me");
        EXPECT_TRUE(list_files(outside_dir).empty());
    }

    std::string outside_file, outside_dir;
};

// ---------------------------------------------------------------------------------------------------------
// Links in the output folder.

// Makes what stands at `at` before an extraction (standing_kind of member_walk_cases.h): its links lead to a file
// and a folder elsewhere, and a hard link is a second name of that file.
void place(standing_kind what, const std::string& at, const std::string& file_elsewhere,
           const std::string& folder_elsewhere) {
    switch (what) {
    case standing_kind::folder: EXPECT_EQ(mkdir(at.c_str(), 0777), 0) << at; break;
    case standing_kind::file: write_file(at, text_bytes(WALK_OLD)); break;
    case standing_kind::folder_link: EXPECT_EQ(symlink(folder_elsewhere.c_str(), at.c_str()), 0) << at; break;
    case standing_kind::file_link: EXPECT_EQ(symlink(file_elsewhere.c_str(), at.c_str()), 0) << at; break;
    case standing_kind::hard_link: EXPECT_EQ(link(file_elsewhere.c_str(), at.c_str()), 0) << at; break;
    }
}

struct link_case {
    const char* what;
    standing_kind at_second_member;
    ERRCODE expected;  // of extracting all members, and of extracting the second alone
};

const link_case link_cases[] = {
    {"a link to a file elsewhere fails the member", standing_kind::file_link, ERR_WRITE},
    {"a link to a folder elsewhere fails the member", standing_kind::folder_link, ERR_WRITE},
    {"a hard link is replaced, its other name keeps its bytes", standing_kind::hard_link, ERR_OK},
    {"a file of the output folder is replaced", standing_kind::file, ERR_OK},
};

// Every case through each kind of writer: the archive's second member meets what the case placed, in data and in
// shortcut mode, with ExtractFiles and ExtractOneFile. Earlier members stay; nothing outside changes.
TEST_F(untrusted, members_are_never_written_through_a_link_in_the_output_folder) {
    struct writer {
        const char* plugin;
        std::string archive;
        const char* first;
        const char* second;
    } writers[] = {
        // The stored-member writer.
        {"low-arc", dir.write("links.LOW", low_archive(sample_members())), "SUNSET.BMP", "LEAVES.BMP"},
        // A plug-in's own writer of unpacked members.
        {"gencszpak-arc",
         dir.write("LINKS.DAT", gencszpak_archive({gencszpak_member(gencszpak_kind::type_a, sample_bitmap_8bit()),
                                                   gencszpak_member(gencszpak_kind::type_b, sample_text())})),
         "LINKS-00001.BMP", "LINKS-00002"},
    };
    for (const writer& w : writers) {
        vmx::plugin* p = plugin(w.plugin);
        ASSERT_TRUE(p);
        for (const link_case& c : link_cases) {
            for (uint8_t flags : {uint8_t{0}, uint8_t{CB_WRITE_SHORTCUTS}}) {
                SCOPED_TRACE(std::string(w.plugin) + ": " + c.what + (flags ? " (shortcuts)" : ""));
                host.cb()->flags = flags;
                extraction whole;
                whole.out_dir = new_out_dir();
                place(c.at_second_member, whole.out_dir + w.second, outside_file, outside_dir);
                whole.result = p->extract_files(w.archive, 0, whole.out_dir, host.cb());
                EXPECT_EQ(whole.result, c.expected);
                EXPECT_TRUE(file_exists(whole.out_dir + w.first));
                expect_outside_untouched();

                const std::string one = new_out_dir();
                place(c.at_second_member, one + w.second, outside_file, outside_dir);
                EXPECT_EQ(p->extract_one_file(w.archive, 0, one, w.second, host.cb()), c.expected);
                expect_outside_untouched();

                if (c.expected == ERR_OK) {
                    // The name now holds the member as a file of its own, the same as in a fresh folder.
                    struct stat st;
                    ASSERT_EQ(lstat((one + w.second).c_str(), &st), 0);
                    EXPECT_TRUE(S_ISREG(st.st_mode));
                    EXPECT_EQ(st.st_nlink, 1u);
                    extraction fresh = extract_all(p, w.archive);
                    EXPECT_EQ(read_file(one + w.second), fresh.files[w.second]);
                }
            }
        }
        host.cb()->flags = 0;
    }
}

TEST_F(untrusted, an_output_folder_that_is_itself_a_link_is_the_users_choice) {
    vmx::plugin* p = plugin("low-arc");
    ASSERT_TRUE(p);
    const std::string archive = dir.write("pictures.LOW", low_archive(sample_members()));
    const std::string target = new_out_dir();
    const std::string chosen = dir.file("chosen");
    ASSERT_EQ(symlink(target.c_str(), chosen.c_str()), 0);
    EXPECT_EQ(p->extract_files(archive, 0, chosen, host.cb()), ERR_OK);
    EXPECT_EQ(files_below(target), as_files(sample_members()));
    // A member's folders are made below it too.
    vmx::plugin* folders = plugin("egodat-arc");
    ASSERT_TRUE(folders);
    const std::string with_folders = dir.write("FOLDERS.DAT", egodat_archive({{"sub\\deep\\x.txt", {1, 2, 3}}}));
    EXPECT_EQ(folders->extract_files(with_folders, 0, chosen, host.cb()), ERR_OK);
    EXPECT_EQ(read_file(target + "sub/deep/x.txt"), (bytes{1, 2, 3}));
}

// ---------------------------------------------------------------------------------------------------------
// The walk below the output folder: every case of member_walk_cases.h through a file member and the directory
// members.

// Every entry below dir, '/' between levels: a folder, a link (never followed) or a file's text.
std::map<std::string, std::string> entries_below(const std::string& dir, const std::string& shown_as = "") {
    std::map<std::string, std::string> out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name, shown = shown_as + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            out[shown] = WALK_LINK;
        } else if (S_ISDIR(st.st_mode)) {
            out[shown] = WALK_FOLDER;
            out.merge(entries_below(path, shown + "/"));
        } else {
            out[shown] = text_of(read_file(path));
        }
    }
    closedir(d);
    return out;
}

// Each case extracted whole and by name into the output folder of a box of its own: the case's result, exactly the
// case's entries in the output folder, and beside it the folder elsewhere still empty and the file elsewhere with
// its bytes.
TEST_F(untrusted, members_and_their_folders_stay_below_the_output_folder) {
    for (const walk_writer& w : member_walk_writers()) {
        vmx::plugin* p = plugin(w.plugin);
        ASSERT_TRUE(p);
        for (const walk_case& c : member_walk_cases()) {
            const walk_outcome& want = w.makes_folders ? c.directory_member : c.file_member;
            const std::string archive = dir.write("walk.arc", w.archive(c.member));
            for (const bool by_name : {false, true}) {
                SCOPED_TRACE(std::string(w.plugin) + ": " + c.what + (by_name ? " (by name)" : ""));
                const std::string box = dir.file("box" + std::to_string(++outs));
                ASSERT_TRUE(mkdir_p(box) && mkdir_p(box + "/out") && mkdir_p(box + "/elsewhere"));
                write_file(box + "/precious.txt", text_bytes(WALK_KEPT));
                for (const standing_entry& e : c.standing)
                    place(e.kind, box + "/out/" + e.path, box + "/precious.txt", box + "/elsewhere");
                const ERRCODE r = by_name ? p->extract_one_file(archive, 0, box + "/out/", c.member, host.cb())
                                          : p->extract_files(archive, 0, box + "/out/", host.cb());
                EXPECT_EQ(r, want.result);
                std::map<std::string, std::string> expected = {
                    {"elsewhere", WALK_FOLDER}, {"out", WALK_FOLDER}, {"precious.txt", WALK_KEPT}};
                for (const auto& [name, shown] : want.entries)
                    if (!by_name || name != "ONE.TXT") expected["out/" + name] = shown;
                EXPECT_EQ(entries_below(box), expected);
            }
        }
    }
    // Nor did anything leave the boxes.
    for (const auto& [name, shown] : entries_below(dir.path())) {
        if (name.find('/') != std::string::npos) continue;
        EXPECT_TRUE(name.rfind("box", 0) == 0 || name == "walk.arc" || name == "precious.txt" || name == "elsewhere")
            << name;
    }
    expect_outside_untouched();
}

// ---------------------------------------------------------------------------------------------------------
// ':' in member names: an ordinary character on Linux (the Windows check shows it refused there).

TEST_F(untrusted, member_names_with_a_colon_are_ordinary_files_on_linux) {
    vmx::plugin* p = plugin("tglpak-arc");
    ASSERT_TRUE(p);
    const archive_members members = {{"ONE.TXT", {1}}, {"ab:c", {2}}, {"COM1:", {3}}, {"aux:1.txt", {4}},
                                      {"CON :x", {5}}, {"NUL:", {6}}};
    const std::string archive = dir.write("colons.pak", tglpak_archive(members));
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, as_files(members));
    e = extract_one(p, archive, "COM1:");
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"COM1:", {3}}}));
}

// ---------------------------------------------------------------------------------------------------------
// Shortcut texts that name a network path, a namespace path or a device.

int g_reader_calls = 0;
int counting_reader(const char*, int, int, const char*, const void*, int, const _callbackinfo*, void**, int*) {
    g_reader_calls++;
    return 0;
}

TEST_F(untrusted, shortcut_texts_naming_a_network_path_or_a_device_are_read_as_text) {
    if (!plugin_built("bbm-pic")) GTEST_SKIP() << "bbm-pic is not built";
    vmx::plugin* reader = plugin("bbm-pic");
    vmx::plugin* archives = plugin("low-arc");
    ASSERT_TRUE(reader && archives);
    // Real files at the places the texts lead to on Linux, so that following a text would find a picture or an
    // archive there; the watch shows that none is even opened.
    const bytes bmp = sample_bitmap_8bit();
    const bytes low = low_archive(sample_members());
    const std::string places = dir.file("places");
    ASSERT_TRUE(mkdir_p(places) && mkdir_p(places + "/LPT1"));
    for (const char* name : {"real", "nul.bmp", "com1:x", "CON ", "aux:1.txt", "LPT1/x"}) {
        bytes both = bmp;
        both.insert(both.end(), low.begin(), low.end());
        write_file(places + "/" + name, both);
    }
    auto text_to = [&](const std::string& path, size_t offset, size_t size, const std::string& tail) {
        return text_bytes(shortcut_text(path, offset, size, "tag", tail));
    };
    const std::string real = places + "/real";
    std::string backslashed = real;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    const std::vector<std::string> paths = {
        "/" + real,                        // //tmp/...: a share on Windows
        "\\" + backslashed,                // \\tmp\...
        "/" + backslashed,                 // /\tmp\...
        "\\\\?\\UNC\\192.0.2.1\\share\\x",  // the long-path forms
        "\\\\.\\pipe\\vexilmora",
        "\\??\\UNC\\192.0.2.1\\share\\x",
        places + "/nul.bmp",               // device names, with an extension, a colon, trailing spaces, as a folder
        places + "/com1:x",
        places + "/CON ",
        places + "/aux:1.txt",
        places + "/LPT1/x",
    };
    host.cb()->shortcut_reader = counting_reader;
    g_reader_calls = 0;
    open_watch watch(places), watch_folder(places + "/LPT1"), watch_real(real);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        for (const std::string& tail : {std::string(), std::string("A\n99\n")}) {
            // As a picture: the text is no bitmap.
            const std::string picture = dir.write("picture.bmp", text_to(path, 0, bmp.size(), tail));
            EXPECT_EQ(reader->is_supported(picture, 0, host.cb()), ERR_NOT_SUPPORTED);
            vmx::picture pic;
            EXPECT_EQ(reader->get_picture(picture, 0, host.cb(), &pic), ERR_NOT_SUPPORTED);
            // As an archive: the text is no LOW directory.
            const std::string archive = dir.write("archive.LOW", text_to(path, bmp.size(), low.size(), tail));
            EXPECT_EQ(archives->is_supported(archive, 0, host.cb()), ERR_NOT_SUPPORTED);
            EXPECT_EQ(archives->extract_files(archive, 0, new_out_dir(), host.cb()), ERR_NOT_SUPPORTED);
        }
        EXPECT_FALSE(watch.touched());
        EXPECT_FALSE(watch_folder.touched());
        EXPECT_FALSE(watch_real.touched());
    }
    EXPECT_EQ(g_reader_calls, 0);

    // The same texts naming the file by its plain path are followed: what the rows above refuse is the path.
    const std::string picture = dir.write("picture.bmp", text_to(real, 0, bmp.size(), ""));
    vmx::picture pic;
    EXPECT_EQ(reader->get_picture(picture, 0, host.cb(), &pic), ERR_OK);
    const std::string archive = dir.write("archive.LOW", text_to(real, bmp.size(), low.size(), ""));
    EXPECT_EQ(archives->extract_files(archive, 0, new_out_dir(), host.cb()), ERR_OK);
    EXPECT_TRUE(watch_real.touched());
}

}  // namespace
