// What a stranger's archive or shortcut text can reach, through the built plug-ins: members are never written
// through a link that stands in the output folder, ':' is an ordinary character of a member name on Linux, and
// a shortcut text that names a network path or a device is read as the text it is, its path never opened.
#include <sys/inotify.h>

#include <algorithm>

#include "archive_samples.h"
#include "archive_test_util.h"
#include "gencszpak_writer.h"
#include "low_writer.h"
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

enum class standing { file_link, dir_link, hard_link, plain_file };

// What stands at a name in the output folder before the extraction.
void place(standing what, const std::string& at, const std::string& outside_file, const std::string& outside_dir) {
    switch (what) {
    case standing::file_link: ASSERT_EQ(symlink(outside_file.c_str(), at.c_str()), 0); break;
    case standing::dir_link: ASSERT_EQ(symlink(outside_dir.c_str(), at.c_str()), 0); break;
    case standing::hard_link: ASSERT_EQ(link(outside_file.c_str(), at.c_str()), 0); break;
    case standing::plain_file: write_file(at, text_bytes("old contents of the output folder")); break;
    }
}

struct link_case {
    const char* what;
    standing at_second_member;
    ERRCODE expected;  // of extracting all members, and of extracting the second alone
};

const link_case link_cases[] = {
    {"a link to a file elsewhere fails the member", standing::file_link, ERR_WRITE},
    {"a link to a folder elsewhere fails the member", standing::dir_link, ERR_WRITE},
    {"a hard link is replaced, its other name keeps its bytes", standing::hard_link, ERR_OK},
    {"a file of the output folder is replaced", standing::plain_file, ERR_OK},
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
