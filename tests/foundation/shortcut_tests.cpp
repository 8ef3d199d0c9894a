// Shortcut texts (resolution and rejection), WriteOneFile, the output-path check and numbered member names.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bytestream.h"
#include "checked.h"
#include "frames.h"
#include "shortcut.h"
#include "test_files.h"
#include "stream_test_access.h"

namespace {

bytes pattern(size_t n, int seed = 0) {
    bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = (uint8_t)(i * 13 + seed);
    return b;
}

std::string shortcut(const std::string& archive, const std::string& offset, const std::string& size,
                     const std::string& tag = "tag", const std::string& tail = "") {
    return "Vexilmora Archive Shortcut 2\n" + archive + "\n" + offset + "\n" + size + "\n" + tag + "\n" + tail;
}

bytes to_bytes(const std::string& s) { return bytes(s.begin(), s.end()); }

bytes read_all(bytestream& s) {
    bytes out(s.size());
    s.seek(0, SEEK_FROM_START);
    out.resize(s.read(out.data(), (uint32_t)out.size()));
    return out;
}

// What a host's shortcut_reader saw, and what it answers.
struct reader_log {
    int calls = 0;
    std::string archive, tag, tail;
    int offset = 0, size = 0;
    bytes answer;
    bool decline = false;
    // With decline: a block the host keeps, left in *data although it answers 0.
    BYTE* kept_block = nullptr;
};
reader_log* g_reader = nullptr;

int test_reader(const char* archive, int offset, int size, const char* tag, const void* tail, int tail_length,
                const _callbackinfo*, void** data, int* data_size) {
    reader_log& r = *g_reader;
    r.calls++;
    r.archive = archive;
    r.offset = offset;
    r.size = size;
    r.tag = tag;
    r.tail.assign((const char*)tail, (size_t)tail_length);
    if (r.decline) {
        if (r.kept_block) {
            *data = r.kept_block;
            *data_size = 4;
        }
        return 0;
    }
    void* block = malloc(r.answer.size() ? r.answer.size() : 1);
    memcpy(block, r.answer.data(), r.answer.size());
    *data = block;
    *data_size = (int)r.answer.size();
    return 1;
}

class shortcut_resolution : public ::testing::Test {
protected:
    temp_dir dir;
    bytes archive_data = pattern(5000);
    std::string archive = dir.write("game.arc", archive_data);
    _callbackinfo cb{};
    reader_log log;
    void SetUp() override {
        g_reader = &log;
        cb.shortcut_reader = test_reader;
    }
    // Opens a file holding `text` the way a picture plug-in opens its input.
    bool open(bytestream& s, const bytes& text) {
        std::string p = dir.write("member.txt", text);
        return s.open_file_resolve(p.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE);
    }
};

TEST_F(shortcut_resolution, window_case_opens_the_member_inside_the_archive) {
    bytestream s(&cb);
    ASSERT_TRUE(open(s, to_bytes(shortcut(archive, "1000", "300"))));
    EXPECT_STREQ(s.name(), archive.c_str());
    EXPECT_EQ(s.base_offset(), 1000);
    EXPECT_EQ(read_all(s), bytes(archive_data.begin() + 1000, archive_data.begin() + 1300));
    EXPECT_EQ(log.calls, 0);  // no tail: the host is not asked
    s.close();
}

TEST_F(shortcut_resolution, tail_case_reads_the_hosts_block) {
    log.answer = to_bytes("unpacked member data");
    bytestream s(&cb);
    ASSERT_TRUE(open(s, to_bytes(shortcut(archive, "7", "9", "lowtag", "L\n123"))));
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.archive, archive);
    EXPECT_EQ(log.offset, 7);
    EXPECT_EQ(log.size, 9);
    EXPECT_EQ(log.tag, "lowtag");
    EXPECT_EQ(log.tail, "L\n123");
    EXPECT_TRUE(stream_test_access::is_memory(s));
    EXPECT_EQ(s.base_offset(), 0);
    EXPECT_EQ(read_all(s), log.answer);
    s.close();
}

TEST_F(shortcut_resolution, declined_or_missing_reader_falls_back_to_the_stored_bytes) {
    bytes text = to_bytes(shortcut(archive, "10", "4", "t", "tail"));
    log.decline = true;
    {
        bytestream s(&cb);
        ASSERT_TRUE(open(s, text));
        EXPECT_EQ(read_all(s), bytes(archive_data.begin() + 10, archive_data.begin() + 14));
        s.close();
    }
    bytestream s(nullptr);
    ASSERT_TRUE(open(s, text));
    EXPECT_EQ(read_all(s), bytes(archive_data.begin() + 10, archive_data.begin() + 14));
    s.close();
}

TEST_F(shortcut_resolution, declining_reader_keeps_the_block_it_left_behind) {
    // Only a non-zero answer hands a block over; after a zero answer the pointer is the host's business.
    static BYTE host_owned[4] = {9, 8, 7, 6};
    log.decline = true;
    log.kept_block = host_owned;
    bytestream s(&cb);
    ASSERT_TRUE(open(s, to_bytes(shortcut(archive, "20", "6", "t", "tail"))));
    EXPECT_EQ(log.calls, 1);
    EXPECT_FALSE(stream_test_access::is_memory(s));
    EXPECT_EQ(read_all(s), bytes(archive_data.begin() + 20, archive_data.begin() + 26));
    s.close();
    EXPECT_EQ(host_owned[0], 9);
}

TEST_F(shortcut_resolution, malformed_texts_are_ordinary_files) {
    std::string long_line(260, 'a');
    const std::vector<std::string> texts = {
        shortcut(archive, "-10", "4"),
        shortcut(archive, " 10", "4"),
        shortcut(archive, "10\r", "4"),
        shortcut(archive, "10", "4x"),
        shortcut(archive, "4294967296", "4"),  // above 32 bits
        shortcut(long_line, "10", "4"),        // line 2 longer than a path
        shortcut(archive, "10", "4", long_line),
        "Vexilmora Archive Shortcut 2\n",  // the magic line alone
        "Vexilmora Archive Shortcut 2\n" + archive + "\n10\n4\n",  // no tag line
        "Vexilmora Archive Shortcut 3\n" + archive + "\n10\n4\n\n",
    };
    for (const std::string& t : texts) {
        bytestream s(&cb);
        ASSERT_TRUE(open(s, to_bytes(t))) << t;
        EXPECT_EQ(read_all(s), to_bytes(t));
        EXPECT_EQ(s.tell(), (int64_t)t.size());
        s.close();
    }
    EXPECT_EQ(log.calls, 0);
}

TEST(shortcut_paths, network_namespace_and_device_paths_are_not_followed) {
    struct {
        const char* path;
        bool followed;
    } cases[] = {
        {"C:\\games\\DATA.ARC", true},      {"/home/u/DATA.ARC", true},         {"DATA.ARC", true},
        {"sub\\DATA.ARC", true},            {"\\games\\DATA.ARC", true},        {"Z:DATA.ARC", true},
        {"C:\\NULL\\CONSOLE.ARC", true},    {"COM10", true},                    {"C:\\LPT\\x", true},
        {"\\\\192.0.2.1\\share\\x", false}, {"//192.0.2.1/share/x", false},     {"\\/host/x", false},
        {"/\\host\\x", false},              {"\\\\?\\C:\\x", false},            {"\\\\.\\pipe\\x", false},
        {"\\??\\UNC\\host\\x", false},      {"/?" "?/C:/x", false},             {"NUL", false},
        {"C:NUL", false},                   {"C:\\dir\\nul.arc", false},        {"dir/COM1:", false},
        {"dir/aux:1.txt", false},           {"dir/CON :x", false},              {"dir/lpt9 .x", false},
        {"dir/CONIN$", false},              {"dir/PRN/x.arc", false},
        // Here 0x81 0x5C is one character, as the layer reads it, so no part is a device; Windows, whose own code
        // page may split there, refuses these two. The superscript port numbers are Windows' alone.
        {"C:\\dir\\\x81\\COM1", true},     {"dir/\x81\\nul.arc", true},     {"C:\\dir\\COM\xB9", true},
        {"C:\\dir\\\x81\\\\COM1", false},  // a second separator after the character
        // A lead byte takes no '/': a folder named in UTF-8 ("ß" ends in 0x9F, "像" in 0x8F) is a part of its own.
        {"/home/u/Spaß/DATA.ARC", true},  {"/home/u/Spaß/aux/DATA.ARC", false}, {"画像/con.d/x", false},
        {"dir/\x81/nul.arc", false},
    };
    for (auto& c : cases) EXPECT_EQ(shortcut_path_is_followed(c.path), c.followed) << c.path;
}

TEST_F(shortcut_resolution, texts_naming_a_network_path_or_a_device_are_ordinary_files) {
    for (const char* path : {"//192.0.2.1/share/x", "\\\\.\\pipe\\x", "dir/nul.arc"}) {
        for (const char* tail : {"", "T\n1\n"}) {
            const std::string t = shortcut(path, "10", "4", "tag", tail);
            bytestream s(&cb);
            ASSERT_TRUE(open(s, to_bytes(t))) << t;
            EXPECT_EQ(read_all(s), to_bytes(t));
            s.close();
        }
    }
    EXPECT_EQ(log.calls, 0);
}

TEST_F(shortcut_resolution, numbers_up_to_32_bits_and_empty_sizes) {
    bytestream s(&cb);
    // The largest offset still parses (and then names a window past the end: an empty read).
    ASSERT_TRUE(open(s, to_bytes(shortcut(archive, "4294967295", "0"))));
    EXPECT_EQ(s.size(), 0u);
    ASSERT_TRUE(open(s, to_bytes(shortcut(archive, "", "0"))));
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.base_offset(), 0);
    s.close();
}

TEST_F(shortcut_resolution, missing_archive_fails_the_open) {
    bytestream s(&cb);
    EXPECT_FALSE(open(s, to_bytes(shortcut(dir.file("gone.arc"), "0", "1"))));
    EXPECT_EQ(s.error(), ERR_OPEN);
    s.close();
}

TEST_F(shortcut_resolution, shortcut_data_that_names_a_shortcut_stops_after_eight_levels) {
    // The host answers every request with another shortcut that has a tail: an endless chain.
    std::string again = shortcut(archive, "0", "1", "t", "again");
    log.answer = to_bytes(again);
    bytestream s(&cb);
    ASSERT_TRUE(open(s, to_bytes(again)));
    EXPECT_EQ(log.calls, MAX_SHORTCUT_DEPTH);
    EXPECT_EQ(read_all(s), log.answer);  // the last block is read as it is
    s.close();
}

TEST_F(shortcut_resolution, handle_input_resolves_like_a_named_file) {
    std::string p = dir.write("member.txt", to_bytes(shortcut(archive, "4000", "1000")));
    int fd = ::open(p.c_str(), O_RDONLY);
    bytestream s(&cb);
    ASSERT_TRUE(s.open_handle_auto(p.c_str(), (HANDLE)(intptr_t)fd, 0));
    EXPECT_EQ(read_all(s), bytes(archive_data.begin() + 4000, archive_data.end()));
    s.close();
    ::close(fd);
}

// ---------------------------------------------------------------------------------------------------------

struct progress_log {
    std::vector<int> done;
    int cancel_at = -1;
};
progress_log* g_progress = nullptr;

int record_progress(int done, int total, const _callbackinfo*) {
    EXPECT_EQ(total, 100);
    g_progress->done.push_back(done);
    return done == g_progress->cancel_at;
}

class write_one_file : public ::testing::Test {
protected:
    temp_dir dir;
    _callbackinfo cb{};
    progress_log progress;
    void SetUp() override {
        g_progress = &progress;
        cb.progress = record_progress;
        strcpy(cb.shortcut_tag, "testtag");
    }
};

TEST_F(write_one_file, writes_a_member_in_chunks_with_progress) {
    bytes data = pattern(0x100000 + 4096, 3);
    std::string arc = dir.write("a.arc", data);
    bytestream s(&cb);
    ASSERT_TRUE(s.open_file(arc.c_str(), GENERIC_READ, OPEN_EXISTING, 4096, WHOLE_FILE));
    std::string out = dir.file("out.bin");
    EXPECT_EQ(WriteOneFile(&s, 0, 0x100000, out.c_str(), &cb, true, false), ERR_OK);
    EXPECT_EQ(read_file(out), bytes(data.begin() + 4096, data.end()));
    std::vector<int> expected;
    for (int k = 0; k < 16; k++) expected.push_back(k * 100 / 16);
    expected.push_back(100);
    EXPECT_EQ(progress.done, expected);
    s.close();
}

TEST_F(write_one_file, shortcut_mode_writes_absolute_offset_and_unsigned_numbers) {
    std::string arc = dir.write("a.arc", pattern(5000));
    bytestream s(&cb);
    ASSERT_TRUE(s.open_file(arc.c_str(), GENERIC_READ, OPEN_EXISTING, 4096, WHOLE_FILE));
    cb.flags = CB_WRITE_SHORTCUTS;
    std::string out = dir.file("m.lnk");
    EXPECT_EQ(WriteOneFile(&s, 100, 50, out.c_str(), &cb, true, false), ERR_OK);
    EXPECT_EQ(read_file(out), to_bytes(shortcut(arc, "4196", "50", "testtag")));
    EXPECT_EQ(progress.done, (std::vector<int>{0, 100}));
    // A member past 2 GiB keeps a text that parses back.
    EXPECT_EQ(WriteOneFile(&s, (int)0x90000000u, (int)0x80000001u, out.c_str(), &cb, false, false), ERR_OK);
    EXPECT_EQ(read_file(out), to_bytes(shortcut(arc, std::to_string(0x90000000u + 4096), "2147483649", "testtag")));
    // force_data writes the bytes even in shortcut mode.
    EXPECT_EQ(WriteOneFile(&s, 0, 3, out.c_str(), &cb, false, true), ERR_OK);
    EXPECT_EQ(read_file(out).size(), 3u);
    s.close();
}

// A shortcut names a member by the archive's file and the member's place in it. An archive read through a
// shortcut as a window of its file still has both, and its members' texts name that file; one held in a memory
// block (the host's unpacked member, a block of the plug-in's own) has no place in a file, and one whose name is
// longer than a text's name line holds (259 bytes), holds a line feed (which ends that line), is relative to the
// working folder (from any other it names another file) or is one the reader does not follow (a part named like a
// device, also behind a folder named in UTF-8, two separators first) has no name a text gives back: their members
// are written as data, with the same progress.
TEST_F(write_one_file, shortcut_mode_writes_data_where_the_archive_is_no_window_of_its_file) {
    const bytes data = pattern(5000);
    const std::string arc = dir.write("a.arc", data);
    reader_log log;
    g_reader = &log;
    log.answer = pattern(300, 7);
    std::string folder = dir.path();
    for (int k = 0; k < 2; k++) {
        folder += "/" + std::string(150, (char)('p' + k));
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    const std::string far_arc = folder + "/a.arc";
    write_file(far_arc, data);
    const std::string longest = dir.path() + "/" + std::string(258 - dir.path().size(), 'n');
    ASSERT_EQ(longest.size(), 259u);
    write_file(longest, data);
    const std::string broken_line = dir.write("a\n0\n70\n.arc", data);
    for (const char* folder : {"aux", "con.d", "画像", "画像/aux"}) ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0);
    const std::string in_utf8_folder = dir.write("画像/a.arc", data);
    // The archive named from the working folder: up to the root, then down.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    std::string relative;
    for (const char* p = cwd; *p; p++) relative += *p == '/' ? "../" : "";
    relative += arc.substr(1);
    const struct {
        const char* what;
        std::string input;  // opened as a plug-in opens an archive
        bytes written;      // under CB_WRITE_SHORTCUTS, for the member at 100, 50 bytes
    } rows[] = {
        {"a window through a shortcut", dir.write("w.lnk", to_bytes(shortcut(arc, "1000", "3000"))),
         to_bytes(shortcut(arc, "1100", "50", "testtag"))},
        {"the host's block through a shortcut", dir.write("b.lnk", to_bytes(shortcut(arc, "1000", "3000", "t", "X"))),
         bytes(log.answer.begin() + 100, log.answer.begin() + 150)},
        {"a name of 259 bytes", longest, to_bytes(shortcut(longest, "100", "50", "testtag"))},
        {"a name longer than a text holds", far_arc, bytes(data.begin() + 100, data.begin() + 150)},
        {"a name with a line feed", broken_line, bytes(data.begin() + 100, data.begin() + 150)},
        {"a folder named like a device", dir.write("aux/a.arc", data), bytes(data.begin() + 100, data.begin() + 150)},
        {"a folder named like a device, with an extension", dir.write("con.d/a.arc", data),
         bytes(data.begin() + 100, data.begin() + 150)},
        {"an archive named like a device", dir.write("LPT1.ARC", data), bytes(data.begin() + 100, data.begin() + 150)},
        {"two separators first", "/" + arc, bytes(data.begin() + 100, data.begin() + 150)},
        {"a folder named in UTF-8", in_utf8_folder, to_bytes(shortcut(in_utf8_folder, "100", "50", "testtag"))},
        {"a folder named like a device below one named in UTF-8", dir.write("画像/aux/a.arc", data),
         bytes(data.begin() + 100, data.begin() + 150)},
        {"a relative name", relative, bytes(data.begin() + 100, data.begin() + 150)},
        {"a window through a shortcut naming a relative path",
         dir.write("r.lnk", to_bytes(shortcut(relative, "1000", "3000"))), bytes(data.begin() + 1100, data.begin() + 1150)},
    };
    cb.flags = CB_WRITE_SHORTCUTS;
    cb.shortcut_reader = test_reader;
    const std::string out = dir.file("m.bin");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        progress.done.clear();
        bytestream s(&cb);
        ASSERT_TRUE(s.open_file_resolve(r.input.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE));
        EXPECT_EQ(WriteOneFile(&s, 100, 50, out.c_str(), &cb, true, false), ERR_OK);
        EXPECT_EQ(read_file(out), r.written);
        EXPECT_EQ(progress.done, (std::vector<int>{0, 100}));
        s.close();
    }
    // A block of the plug-in's own; a writer that forms a shortcut text from it anyway is refused, writing nothing.
    bytes block = data;
    bytestream s(&cb);
    ASSERT_TRUE(s.open_memory(arc.c_str(), block.data(), (uint32_t)block.size(), false, 0));
    EXPECT_EQ(WriteOneFile(&s, 10, 5, out.c_str(), &cb, false, false), ERR_OK);
    EXPECT_EQ(read_file(out), bytes(data.begin() + 10, data.begin() + 15));
    EXPECT_FALSE(writes_shortcut(s, &cb));
    const std::string folder_path = dir.path() + "/";
    EXPECT_EQ(write_member_shortcut(s, 10, 5, folder_path.c_str(), "never.lnk", &cb, false, nullptr, 0), ERR_INTERNAL);
    EXPECT_FALSE(file_exists(dir.file("never.lnk")));
    s.close();
}

TEST_F(write_one_file, a_whole_path_keeps_its_folder_and_never_writes_through_a_link_at_its_name) {
    std::string arc = dir.write("a.arc", pattern(100));
    bytestream s(&cb);
    ASSERT_TRUE(s.open_file(arc.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE));
    const std::string outside = dir.write("outside.bin", to_bytes("keep"));
    ASSERT_EQ(symlink(outside.c_str(), dir.file("flink").c_str()), 0);
    EXPECT_EQ(WriteOneFile(&s, 0, 10, dir.file("flink").c_str(), &cb, false, false), ERR_WRITE);
    ASSERT_EQ(link(outside.c_str(), dir.file("hard").c_str()), 0);
    EXPECT_EQ(WriteOneFile(&s, 0, 10, dir.file("hard").c_str(), &cb, false, false), ERR_OK);
    EXPECT_EQ(read_file(dir.file("hard")), pattern(10));
    EXPECT_EQ(read_file(outside), to_bytes("keep"));
    // The folder of the path is the caller's, links and all.
    ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
    ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("dlink").c_str()), 0);
    EXPECT_EQ(WriteOneFile(&s, 0, 10, dir.file("dlink/m.bin").c_str(), &cb, false, false), ERR_OK);
    EXPECT_EQ(read_file(dir.file("real/m.bin")), pattern(10));
    s.close();
}

TEST_F(write_one_file, short_source_is_padded_with_zeros) {
    bytes data = pattern(0x10000 + 100, 9);
    std::string arc = dir.write("a.arc", data);
    bytestream s(&cb);
    ASSERT_TRUE(s.open_file(arc.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE));
    std::string out = dir.file("out.bin");
    // The member claims 0x20000 bytes; the archive ends after 0x10064.
    EXPECT_EQ(WriteOneFile(&s, 0, 0x20000, out.c_str(), &cb, false, false), ERR_OK);
    bytes got = read_file(out);
    ASSERT_EQ(got.size(), 0x20000u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + data.size(), got.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(progress.done.empty());
    s.close();
}

TEST_F(write_one_file, failures) {
    std::string arc = dir.write("a.arc", pattern(0x30000));
    bytestream s(&cb);
    ASSERT_TRUE(s.open_file(arc.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE));
    EXPECT_EQ(WriteOneFile(&s, 0, 10, dir.file("no/such/dir/x").c_str(), &cb, false, false), ERR_WRITE);
    // Cancelled at the second chunk: the first chunk stays on disk.
    progress.cancel_at = 33;
    std::string out = dir.file("c.bin");
    EXPECT_EQ(WriteOneFile(&s, 0, 0x30000, out.c_str(), &cb, true, false), ERR_CANCELLED);
    EXPECT_EQ(read_file(out).size(), 0x10000u);
    EXPECT_EQ(progress.done, (std::vector<int>{0, 33, 100}));
    // A null cb is a record with no flags and no callbacks.
    EXPECT_EQ(WriteOneFile(&s, 0, 0, out.c_str(), nullptr, true, false), ERR_OK);
    EXPECT_EQ(read_file(out).size(), 0u);
    s.close();
}

// ---------------------------------------------------------------------------------------------------------

TEST(member_paths, unsafe_names_are_refused) {
    struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"a.bmp", true},          {"dir/a.bmp", true},    {"dir\\sub\\a.bmp", true}, {"..a", true},
        {"a..b", true},           {"...", true},          {"", false},               {"..", false},
        {"../a", false},          {"a/../../b", false},   {"a\\..\\b", false},       {"/etc/x", false},
        {"\\x", false},           {"C:x", false},         {"c:\\x", false},          {"a/..", false},
        {"\x81\x5c..", true},  // the 0x5C is the second byte of a double-byte character: one part "<dbc>.."
        {"\x81\x5c/../x", false},
        // A lead byte takes no '/' or '.' after it: the ".." parts are seen.
        {"\x81/../x", false},    {"\x81/..", false},    {"Spaß/../../x", false},   {"a.あ/..", false},
        // ':' and device names are Windows' own: ordinary names here.
        {"ab:c", true},         {"COM1:", true},        {"NUL", true},             {"aux:1.txt", true},
    };
    for (auto& c : cases) EXPECT_EQ(member_name_is_safe(c.name), c.safe) << c.name;
    char out[PATH_BUFFER];
    EXPECT_EQ(member_output_path(out, "/tmp/o/", "../escape"), ERR_WRITE);
    EXPECT_EQ(member_output_path(out, "/tmp/o/", "a/b.txt"), ERR_OK);
    EXPECT_STREQ(out, "/tmp/o/a/b.txt");
    std::string long_name(250, 'n');
    EXPECT_EQ(member_output_path(out, "/tmp/output-dir/", long_name.c_str()), ERR_WRITE);
    EXPECT_EQ(member_output_path(out, "/tmp/", long_name.c_str()), ERR_OK);
}

TEST(bounded_format, refuses_what_does_not_fit) {
    char buf[8];
    EXPECT_TRUE(format_bounded(buf, sizeof buf, "%s", "1234567"));
    EXPECT_FALSE(format_bounded(buf, sizeof buf, "%s", "12345678"));
    EXPECT_STREQ(buf, "");
}

TEST(numbered_names, format_and_parse_back) {
    char out[PATH_BUFFER];
    EXPECT_EQ(numbered_member_name(out, "/o/", "C:\\dir\\DATA.ARC", 3, ".BMP"), ERR_OK);
    EXPECT_STREQ(out, "/o/DATA-00003.BMP");
    EXPECT_EQ(numbered_member_name(out, "/o/", "/x/DATA.ARC", 123456, ""), ERR_OK);
    EXPECT_STREQ(out, "/o/DATA-123456");
    EXPECT_EQ(numbered_member_name(out, "/o/", "/x/Spaß/DATA.ARC", 1, ".BMP"), ERR_OK);
    EXPECT_STREQ(out, "/o/DATA-00001.BMP");
    EXPECT_EQ(numbered_member_name(out, "/o/", "/x/画像.DAT", 2, ".BMP"), ERR_OK);
    EXPECT_STREQ(out, "/o/画像-00002.BMP");
    uint32_t index = 0;
    const char* extension = nullptr;
    EXPECT_EQ(parse_numbered_member_name("画像-00002.bmp", "/x/画像.DAT", nullptr, &index, &extension), ERR_OK);
    EXPECT_EQ(index, 2u);

    _callbackinfo insensitive{}, sensitive{};
    sensitive.flags = CB_CASE_SENSITIVE;
    struct {
        const char* name;
        const _callbackinfo* cb;
        ERRCODE r;
        uint32_t index;
        const char* ext;
    } cases[] = {
        {"DATA-00003.BMP", &insensitive, ERR_OK, 3, ".BMP"},
        {"data-00003.bmp", &insensitive, ERR_OK, 3, ".bmp"},
        {"data-00003.bmp", &sensitive, ERR_NO_MEMBER, 0, nullptr},
        {"DATA-00003", &sensitive, ERR_OK, 3, ""},
        {"DATA-0003.BMP", &insensitive, ERR_NO_MEMBER, 0, nullptr},
        {"DATA-00000.BMP", &insensitive, ERR_NO_MEMBER, 0, nullptr},
        {"X\\DATA-00003.BMP", &insensitive, ERR_NO_MEMBER, 0, nullptr},
        {"X/DATA-00003.BMP", &insensitive, ERR_NO_MEMBER, 0, nullptr},
        {"C:DATA-00003.BMP", &insensitive, ERR_NO_MEMBER, 0, nullptr},
        {"DATA_00003.BMP", &insensitive, ERR_NO_MEMBER, 0, nullptr},
        {"DATA-0000a.BMP", &insensitive, ERR_NO_MEMBER, 0, nullptr},
        {"DATA-123456.BMP", &insensitive, ERR_NO_MEMBER, 0, nullptr},
        {".BMP", &insensitive, ERR_NO_MEMBER, 0, nullptr},
    };
    for (auto& c : cases) {
        uint32_t index = 0;
        const char* ext = nullptr;
        EXPECT_EQ(parse_numbered_member_name(c.name, "C:\\dir\\DATA.ARC", c.cb, &index, &ext), c.r) << c.name;
        if (c.r == ERR_OK) {
            EXPECT_EQ(index, c.index);
            EXPECT_STREQ(ext, c.ext);
        }
    }
}

TEST(content_names, the_stored_base_and_the_extension_the_content_chose) {
    char out[PATH_BUFFER];
    EXPECT_EQ(content_member_name(out, "SUNSET.BMP", ".LeafGRP2"), ERR_OK);
    EXPECT_STREQ(out, "SUNSET.LeafGRP2");
    EXPECT_EQ(content_member_name(out, "AGAIN", ""), ERR_OK);
    EXPECT_STREQ(out, "AGAIN");
    EXPECT_EQ(content_member_name(out, "AGAIN", std::string(PATH_BUFFER, 'x').c_str()), ERR_WRITE);

    _callbackinfo sensitive{};
    sensitive.flags = CB_CASE_SENSITIVE;
    EXPECT_TRUE(member_base_equal("SUNSET.BMP", "sunset", nullptr));
    EXPECT_FALSE(member_base_equal("SUNSET.BMP", "sunset", &sensitive));
    EXPECT_TRUE(member_base_equal("SUNSET", "SUNSET", &sensitive));
    EXPECT_FALSE(member_base_equal("SUNSET.BMP", "SUNSET.BMP", nullptr));
}

// Every tail reader of the archives is this one: a number ends at its LF, which is passed over, or at the end.
TEST(tail_numbers, each_ends_at_its_lf_or_at_the_end_of_the_tail) {
    struct {
        const char* tail;
        tail_number_form form;
        bool ok;
        uint32_t value;
        uint32_t at_after;  // from 2
    } rows[] = {
        {"C\n12\nrest", TAIL_NUMBER_UNSIGNED, true, 12, 5},
        {"C\n12", TAIL_NUMBER_UNSIGNED, true, 12, 4},
        {"C\n\n", TAIL_NUMBER_UNSIGNED, true, 0, 3},
        {"C\n", TAIL_NUMBER_UNSIGNED, true, 0, 2},
        {"C\n4294967295\n", TAIL_NUMBER_UNSIGNED, true, 4294967295u, 13},
        {"C\n4294967296\n", TAIL_NUMBER_UNSIGNED, false, 0, 0},
        {"C\n00000000000000000007", TAIL_NUMBER_UNSIGNED, true, 7, 22},
        {"C\n1 2\n", TAIL_NUMBER_UNSIGNED, false, 0, 0},
        {"C\n12\r\n", TAIL_NUMBER_UNSIGNED, false, 0, 0},
        {"C\n-1\n", TAIL_NUMBER_UNSIGNED, false, 0, 0},
        {"C\n-1\n", TAIL_NUMBER_MAY_BE_NEGATIVE, true, 0xFFFFFFFFu, 5},
        {"C\n-2147483648", TAIL_NUMBER_MAY_BE_NEGATIVE, true, 0x80000000u, 13},
        {"C\n-\n", TAIL_NUMBER_MAY_BE_NEGATIVE, true, 0, 4},
        {"C\n--1\n", TAIL_NUMBER_MAY_BE_NEGATIVE, false, 0, 0},
        {"C\n1-\n", TAIL_NUMBER_MAY_BE_NEGATIVE, false, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tail);
        uint32_t at = 2, value = 99;
        EXPECT_EQ(read_tail_number(r.tail, (uint32_t)strlen(r.tail), &at, &value, r.form), r.ok);
        if (r.ok) {
            EXPECT_EQ(value, r.value);
            EXPECT_EQ(at, r.at_after);
        } else {
            EXPECT_EQ(at, 2u);
            EXPECT_EQ(value, 99u);
        }
    }
    // A tail is read up to its length, not to a terminator.
    uint32_t at = 2, value = 0;
    EXPECT_TRUE(read_tail_number("C\n12345", 4, &at, &value));
    EXPECT_EQ(value, 12u);
    EXPECT_EQ(at, 4u);
}

// The window a shortcut names: inside the file, cut short by it, or in a file that is not there.
TEST(member_windows, lie_inside_the_archive_file) {
    temp_dir dir;
    const std::string archive = dir.write("A.PAK", pattern(100));
    struct {
        uint32_t offset, size;
        ERRCODE r;
    } rows[] = {
        {0, 100, ERR_OK}, {90, 10, ERR_OK}, {100, 0, ERR_OK}, {90, 11, ERR_CORRUPT}, {101, 1, ERR_CORRUPT},
        {0xFFFFFFFFu, 2, ERR_CORRUPT},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.offset << " " << r.size);
        bytestream s(nullptr);
        EXPECT_EQ(open_member_window(s, archive.c_str(), r.offset, r.size), r.r);
        if (r.r == ERR_OK) {
            BYTE* block = nullptr;
            uint32_t length = 0;
            ASSERT_EQ(read_whole_window(s, &block, &length), ERR_OK);
            const bytes whole = pattern(100);
            EXPECT_EQ(bytes(block, block + length), bytes(whole.begin() + r.offset, whole.begin() + r.offset + r.size));
            heap_free(block);
        }
    }
    bytestream s(nullptr);
    EXPECT_EQ(open_member_window(s, dir.file("ABSENT.PAK").c_str(), 0, 1), ERR_OPEN);
}

TEST(member_names, comparison_follows_the_case_flag) {
    _callbackinfo sensitive{};
    sensitive.flags = CB_CASE_SENSITIVE;
    EXPECT_TRUE(member_names_equal("A.BIN", "a.bin", nullptr));
    EXPECT_FALSE(member_names_equal("A.BIN", "a.bin", &sensitive));
    // Double-byte characters compare whole: their trail bytes are not folded as letters.
    EXPECT_FALSE(member_names_equal("\x82\x61.bin", "\x82\x41.bin", nullptr));
    EXPECT_TRUE(member_names_equal("\x82\x61.BIN", "\x82\x61.bin", nullptr));
}

TEST(checked_sizes, refuse_what_a_32_bit_process_could_not_allocate) {
    uint64_t v;
    EXPECT_TRUE(size_mul(0x10000, 0x7FFF, &v));
    EXPECT_FALSE(size_mul(0x10000, 0x8000, &v));
    EXPECT_FALSE(checked_mul(UINT64_MAX / 2, 3, &v));
    EXPECT_FALSE(size_add(0x7FFFFFFF, 1, &v));
    EXPECT_TRUE(range_fits(10, 0, 10));
    EXPECT_FALSE(range_fits(11, 0, 10));
    EXPECT_FALSE(range_fits(4, 0xFFFFFFFFFFFFFFFFull, 10));
    BYTE* bits = nullptr;
    uint32_t stride = 0, size = 0;
    EXPECT_EQ(alloc_pixel_block(3, 2, 24, &bits, &stride, &size), ERR_OK);
    EXPECT_EQ(stride, 12u);
    EXPECT_EQ(size, 24u);
    heap_free(bits);
    EXPECT_EQ(alloc_pixel_block(65536, 65536, 24, &bits), ERR_NO_MEMORY);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(alloc_pixel_block(-1, 2, 8, &bits), ERR_NO_MEMORY);
    EXPECT_EQ(heap_alloc(0x80000000ull), nullptr);
}

// The blocks made while a total is open are charged to it; the charge stands in for gigabytes of pictures.
TEST(checked_sizes, an_open_picture_total_holds_the_blocks_made_to_what_is_left) {
    BYTE* bits[3] = {};
    {
        picture_total total;
        EXPECT_TRUE(picture_total::allows(MAX_PICTURE_TOTAL));
        picture_total::charge(MAX_PICTURE_TOTAL - 8);
        EXPECT_TRUE(picture_total::allows(8));
        EXPECT_FALSE(picture_total::allows(9));
        EXPECT_EQ(alloc_pixel_block(1, 1, 24, &bits[0]), ERR_OK);
        EXPECT_EQ(alloc_pixel_block(4, 1, 8, &bits[1]), ERR_OK);
        // Nothing is left: a block of no rows still fits, one more row does not, and a work block is no picture.
        EXPECT_EQ(alloc_pixel_block(1, 0, 8, &bits[2]), ERR_OK);
        heap_free(bits[2]);
        EXPECT_EQ(alloc_pixel_block(1, 1, 8, &bits[2]), ERR_NO_MEMORY);
        EXPECT_EQ(bits[2], nullptr);
        EXPECT_EQ(alloc_work_block(16, 16, 24, &bits[2]), ERR_OK);
        // A request on another thread is held by a total of its own, not this one.
        ERRCODE elsewhere = ERR_INTERNAL;
        std::thread([&] {
            BYTE* block = nullptr;
            elsewhere = alloc_pixel_block(16, 16, 8, &block);
            heap_free(block);
        }).join();
        EXPECT_EQ(elsewhere, ERR_OK);
    }
    // Closed, it holds nothing back: only a block's own limit is left.
    EXPECT_TRUE(picture_total::allows(MAX_PICTURE_TOTAL));
    EXPECT_FALSE(picture_total::allows(MAX_PICTURE_TOTAL + 1));
    for (BYTE* b : bits) heap_free(b);
}

}  // namespace

namespace {

TEST_F(write_one_file, member_past_two_gibibytes_is_copied_from_its_place) {
    // A sparse file: only the member's bytes take room on disk.
    std::string arc = dir.file("big.arc");
    int fd = ::open(arc.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const uint32_t at = 0x80000010u;
    bytes member = pattern(16, 5);
    ASSERT_EQ(pwrite(fd, member.data(), member.size(), (off_t)at), (ssize_t)member.size());
    ::close(fd);
    bytestream s(&cb);
    ASSERT_TRUE(s.open_file(arc.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE));
    std::string out = dir.file("m.bin");
    EXPECT_EQ(WriteOneFile(&s, (int)at, 16, out.c_str(), &cb, false, false), ERR_OK);
    EXPECT_EQ(read_file(out), member);
    s.close();
}

}  // namespace
