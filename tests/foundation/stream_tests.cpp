// The input stream in all four modes: one contract run against each, then the rules particular to each mode.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "bytestream.h"
#include "checked.h"
#include "test_files.h"
#include "stream_test_access.h"

namespace {

HANDLE as_handle(int fd) { return (HANDLE)(intptr_t)fd; }

// An open descriptor closed at the end of a test.
struct fd_guard {
    int fd;
    explicit fd_guard(const std::string& path) : fd(::open(path.c_str(), O_RDONLY)) {}
    ~fd_guard() {
        if (fd >= 0) ::close(fd);
    }
    HANDLE handle() const { return as_handle(fd); }
};

bytes pattern(size_t n) {
    bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = (uint8_t)(i * 7 + (i >> 8));
    return b;
}

enum class mode { file, handle, mapped, memory };

const char* mode_name(mode m) {
    switch (m) {
    case mode::file: return "file";
    case mode::handle: return "handle";
    case mode::mapped: return "mapped";
    default: return "memory";
    }
}

// Opens a stream of each mode on `data` with a window starting at `offset`.
struct opened {
    temp_dir dir;
    std::string path;
    std::unique_ptr<fd_guard> fd;
    bytes block;
    bytestream s{nullptr};

    opened(mode m, const bytes& data, uint32_t offset, uint32_t size = 0) : block(data) {
        path = dir.write("data.bin", data);
        bool ok = false;
        switch (m) {
        case mode::file: ok = s.open_file(path.c_str(), GENERIC_READ, OPEN_EXISTING, offset, size ? size : WHOLE_FILE); break;
        case mode::handle:
            fd.reset(new fd_guard(path));
            ok = stream_test_access::open_handle(s, path.c_str(), fd->handle(), offset, size);
            break;
        case mode::mapped:
            fd.reset(new fd_guard(path));
            ok = stream_test_access::open_mapped(s, path.c_str(), fd->handle(), offset);
            break;
        case mode::memory: ok = s.open_memory("block", block.data(), (uint32_t)block.size(), false, offset); break;
        }
        EXPECT_TRUE(ok) << mode_name(m);
    }
    ~opened() { s.close(); }
};

class stream_contract : public ::testing::TestWithParam<mode> {};

TEST_P(stream_contract, reads_window_in_every_width_and_order) {
    bytes data = pattern(100000);
    opened o(GetParam(), data, 10);
    bytestream& s = o.s;
    EXPECT_EQ(s.size(), 100000u - 10);
    EXPECT_EQ(s.base_offset(), 10);
    EXPECT_EQ(s.tell(), 0);
    EXPECT_EQ(s.read_byte(), data[10]);
    EXPECT_EQ(s.read_u16le(), data[11] | data[12] << 8);
    EXPECT_EQ(s.read_u16be(), data[13] << 8 | data[14]);
    EXPECT_EQ(s.read_u32le(), (uint32_t)(data[15] | data[16] << 8 | data[17] << 16 | (uint32_t)data[18] << 24));
    EXPECT_EQ(s.read_u32be(), (uint32_t)((uint32_t)data[19] << 24 | data[20] << 16 | data[21] << 8 | data[22]));
    EXPECT_EQ(s.tell(), 13);
    EXPECT_EQ(s.remaining(), 100000 - 10 - 13);
    EXPECT_EQ(s.error(), 0);

    // A read across the end of the internal buffer, then the rest of the window.
    bytes got(50000);
    EXPECT_EQ(s.read(got.data(), 50000), 50000u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 23));
    EXPECT_EQ(s.tell(), 50013);
    bytes rest(60000);
    EXPECT_EQ(s.read(rest.data(), 60000), 100000u - 10 - 50013);
    EXPECT_EQ(s.remaining(), 0);
    EXPECT_EQ(s.error(), 0);
}

TEST_P(stream_contract, end_of_window_reads_zero_and_sets_read_error) {
    bytes data = {1, 2, 3, 4, 0xFF, 6, 7};
    opened o(GetParam(), data, 4);
    bytestream& s = o.s;
    ASSERT_EQ(s.size(), 3u);
    // Three bytes left: a 32-bit read keeps them in its low 24 bits.
    EXPECT_EQ(s.read_u32le(), 0x0706FFu);
    EXPECT_EQ(s.error(), ERR_READ);
    EXPECT_EQ(s.seek(0, SEEK_FROM_START), 0);
    EXPECT_EQ(s.error(), 0);
    EXPECT_EQ(s.get_char(), 255);  // 0xFF is a byte, not the end
    s.seek(0, SEEK_FROM_END);
    EXPECT_EQ(s.get_char(), -1);
    EXPECT_EQ(s.error(), ERR_READ);
    EXPECT_EQ(s.read_byte(), 0);
    EXPECT_EQ(s.tell(), 3);
    uint8_t b;
    EXPECT_EQ(s.read(&b, 1), 0u);
}

TEST_P(stream_contract, seek_clamps_to_the_window) {
    bytes data = pattern(300);
    opened o(GetParam(), data, 0);
    bytestream& s = o.s;
    s.read_u32le();
    EXPECT_EQ(s.seek(-4, SEEK_FROM_CURRENT), 0);
    EXPECT_EQ(s.read_byte(), data[0]);
    EXPECT_EQ(s.seek(301, SEEK_FROM_START), 300);
    EXPECT_EQ(s.error(), ERR_READ);
    EXPECT_EQ(s.seek(0, SEEK_FROM_START), 0);
    EXPECT_EQ(s.error(), 0);
    EXPECT_EQ(s.seek(-50, SEEK_FROM_START), 0);
    EXPECT_EQ(s.error(), 0);
    EXPECT_EQ(s.seek(10, SEEK_FROM_END), 290);
    EXPECT_EQ(s.read_byte(), data[290]);
    EXPECT_EQ(s.seek(5, SEEK_FROM_CURRENT), 296);
    EXPECT_EQ(s.read_byte(), data[296]);
    EXPECT_EQ(s.seek(-100, SEEK_FROM_CURRENT), 197);
    EXPECT_EQ(s.read_byte(), data[197]);
}

TEST_P(stream_contract, seek_from_the_start_reaches_any_position_and_stops_at_the_end) {
    bytes data = pattern(300);
    opened o(GetParam(), data, 0);
    bytestream& s = o.s;
    s.read_byte();
    // Forward inside what a buffered read holds, backward, and to where the stream stands.
    for (int64_t position : {200, 3, 3, 299}) {
        EXPECT_EQ(s.seek(position, SEEK_FROM_START), position);
        EXPECT_EQ(s.error(), 0) << position;
        EXPECT_EQ(s.tell(), position);
        EXPECT_EQ(s.read_byte(), data[position]) << position;
    }
    // A position that no 32-bit distance could name stops at the end.
    EXPECT_EQ(s.seek(0x100000000ll + 5, SEEK_FROM_START), 300);
    EXPECT_EQ(s.tell(), 300);
    EXPECT_EQ(s.error(), ERR_READ);
    EXPECT_EQ(s.seek(300, SEEK_FROM_START), 300);
    EXPECT_EQ(s.error(), 0);
}

TEST_P(stream_contract, advance_base_drops_the_start_of_the_window) {
    bytes data = pattern(64);
    opened o(GetParam(), data, 4);
    bytestream& s = o.s;
    s.read_byte();
    // A file, a handle or a view places its window in the named file; a block's positions are its own.
    EXPECT_EQ(s.positions_in_file(), GetParam() != mode::memory);
    EXPECT_EQ(s.advance_base(8), 0);
    EXPECT_EQ(s.positions_in_file(), GetParam() != mode::memory);
    EXPECT_EQ(s.base_offset(), 12);
    EXPECT_EQ(s.size(), 64u - 12);
    EXPECT_EQ(s.read_byte(), data[12]);
}

TEST_P(stream_contract, closed_stream_reads_nothing) {
    bytes data = pattern(16);
    opened o(GetParam(), data, 0);
    o.s.close();
    o.s.close();  // twice is harmless
    EXPECT_EQ(o.s.seek(0, SEEK_FROM_START), -1);
    EXPECT_EQ(o.s.read_byte(), 0);
    EXPECT_EQ(o.s.error(), ERR_READ);
    EXPECT_STREQ(o.s.name(), "");
    EXPECT_FALSE(o.s.positions_in_file());
}

INSTANTIATE_TEST_SUITE_P(all_modes, stream_contract,
                         ::testing::Values(mode::file, mode::handle, mode::mapped, mode::memory),
                         [](const auto& info) { return std::string(mode_name(info.param)); });

TEST(stream_buffered, window_shorter_than_file_never_reads_past_it) {
    bytes data = pattern(0x9000);
    opened o(mode::file, data, 0x100, 0x8100);
    bytestream& s = o.s;
    bytes got(0x9000);
    EXPECT_EQ(s.read(got.data(), 0x10), 0x10u);
    EXPECT_EQ(s.read(got.data(), 0x9000), 0x8100u - 0x10);
    EXPECT_EQ(s.read_byte(), 0);
    EXPECT_EQ(s.error(), ERR_READ);
    // Byte-wise reads across a refill stop at the window end too.
    s.seek(0x80FF, SEEK_FROM_START);
    EXPECT_EQ(s.read_byte(), data[0x100 + 0x80FF]);
    EXPECT_EQ(s.get_char(), -1);
}

TEST(stream_buffered, seek_reaches_positions_past_two_gibibytes) {
    // Sparse files of 3 GiB and of 4 GiB - 1 bytes, whose size GetFileSize answers with the value that also
    // means failure: only the bytes written take room on disk.
    temp_dir dir;
    std::string path = dir.file("big");
    const uint64_t far = 0xA0000010ull;
    for (uint64_t size : {0xC0000000ull, 0xFFFFFFFFull}) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, (off_t)size), 0);
        ASSERT_EQ(pwrite(fd, "AB", 2, (off_t)far), 2);
        ASSERT_EQ(pwrite(fd, "YZ", 2, (off_t)(size - 2)), 2);
        ::close(fd);
        fd_guard g(path);
        for (bool by_handle : {false, true}) {
            SCOPED_TRACE(std::string(by_handle ? "handle, " : "file, ") + std::to_string(size));
            bytestream s(nullptr);
            ASSERT_TRUE(by_handle ? stream_test_access::open_handle(s, path.c_str(), g.handle(), 0, 0)
                                  : s.open_file(path.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE));
            ASSERT_EQ(s.size(), (uint32_t)size);
            EXPECT_EQ(s.seek((int64_t)far, SEEK_FROM_START), (int64_t)far);
            EXPECT_EQ(s.error(), 0);
            EXPECT_EQ(s.tell(), (int64_t)far);
            EXPECT_EQ(s.remaining(), (int64_t)(size - far));
            EXPECT_EQ(s.read_byte(), 'A');
            EXPECT_EQ(s.read_byte(), 'B');
            EXPECT_EQ(s.tell(), (int64_t)far + 2);
            EXPECT_EQ(s.seek(-2, SEEK_FROM_CURRENT), (int64_t)far);
            EXPECT_EQ(s.read_byte(), 'A');
            EXPECT_EQ(s.seek(2, SEEK_FROM_END), (int64_t)size - 2);
            EXPECT_EQ(s.read_u16be(), 'Y' << 8 | 'Z');
            EXPECT_EQ(s.seek((int64_t)size + 1, SEEK_FROM_START), (int64_t)size);
            EXPECT_EQ(s.error(), ERR_READ);
            s.close();
            // A window that starts past 2 GiB, and one moved there.
            ASSERT_TRUE(by_handle ? stream_test_access::open_handle(s, path.c_str(), g.handle(), (uint32_t)far, 4)
                                  : s.open_file(path.c_str(), GENERIC_READ, OPEN_EXISTING, (uint32_t)far, 4));
            EXPECT_EQ(s.base_offset(), (uint32_t)far);
            EXPECT_EQ(s.read_byte(), 'A');
            EXPECT_EQ(s.advance_base(1), 0);
            EXPECT_EQ(s.base_offset(), (uint32_t)far + 1);
            EXPECT_EQ(s.remaining(), 3);
            EXPECT_EQ(s.read_byte(), 'B');
            s.close();
        }
        // A host's handle of such a file is read through the buffer, whole.
        bytestream s(nullptr);
        ASSERT_TRUE(s.open_handle_auto(path.c_str(), g.handle(), 0));
        EXPECT_FALSE(stream_test_access::is_memory(s));
        EXPECT_EQ(s.size(), (uint32_t)size);
        s.close();
    }
}

TEST(stream_buffered, moves_the_borrowed_handle_and_never_closes_it) {
    temp_dir dir;
    bytes data = pattern(100);
    std::string path = dir.write("f", data);
    fd_guard fd(path);
    {
        bytestream s(nullptr);
        ASSERT_TRUE(stream_test_access::open_handle(s, path.c_str(), fd.handle(), 10, 20));
        EXPECT_EQ(s.size(), 20u);
        s.read_byte();
        s.close();
    }
    EXPECT_GE(lseek(fd.fd, 0, SEEK_CUR), 10);
    EXPECT_NE(fcntl(fd.fd, F_GETFD), -1);  // still open
}

TEST(stream_buffered, open_handle_rules) {
    temp_dir dir;
    std::string path = dir.write("f", pattern(100));
    fd_guard fd(path);
    bytestream s(nullptr);
    EXPECT_FALSE(stream_test_access::open_handle(s, path.c_str(), INVALID_HANDLE_VALUE, 0, 0));
    EXPECT_EQ(s.error(), ERR_OPEN);
    // The file is shorter than offset + size.
    EXPECT_FALSE(stream_test_access::open_handle(s, path.c_str(), fd.handle(), 90, 11));
    EXPECT_EQ(s.error(), ERR_OPEN);
    EXPECT_TRUE(stream_test_access::open_handle(s, path.c_str(), fd.handle(), 90, 10));
    // Offset 0xFFFFFFFF: wherever the handle stands.
    lseek(fd.fd, 40, SEEK_SET);
    EXPECT_TRUE(stream_test_access::open_handle(s, path.c_str(), fd.handle(), CURRENT_POSITION, 0));
    EXPECT_EQ(s.base_offset(), 40);
    EXPECT_EQ(s.size(), 60u);
    s.close();
    EXPECT_FALSE(s.open_file(dir.file("missing").c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE));
    EXPECT_EQ(s.error(), ERR_OPEN);
    s.close();
}

TEST(stream_mapped, rejects_empty_files_and_offsets_past_the_end) {
    temp_dir dir;
    std::string empty = dir.write("empty", {});
    std::string four = dir.write("four", {1, 2, 3, 4});
    fd_guard e(empty), f(four);
    bytestream s(nullptr);
    EXPECT_FALSE(stream_test_access::open_mapped(s, empty.c_str(), e.handle(), 0));
    EXPECT_EQ(s.error(), ERR_OPEN);
    EXPECT_FALSE(stream_test_access::open_mapped(s, four.c_str(), f.handle(), 4));
    EXPECT_EQ(s.error(), ERR_PAST_END);
    EXPECT_FALSE(s.open_handle_auto(empty.c_str(), e.handle(), 0));
    s.close();
}

TEST(stream_auto, maps_below_ten_mebibytes_and_buffers_from_there) {
    temp_dir dir;
    struct {
        uint32_t size;
        bool mapped;
    } cases[] = {{0x9FFFFF, true}, {0xA00000, false}};
    for (auto& c : cases) {
        std::string path = dir.file("big");
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(ftruncate(fd, c.size), 0);
        pwrite(fd, "Q", 1, c.size - 1);
        bytestream s(nullptr);
        ASSERT_TRUE(s.open_handle_auto(path.c_str(), as_handle(fd), 0));
        EXPECT_EQ(stream_test_access::is_memory(s), c.mapped) << c.size;
        EXPECT_EQ(s.handle() == INVALID_HANDLE_VALUE, c.mapped);
        s.seek(1, SEEK_FROM_END);
        EXPECT_EQ(s.read_byte(), 'Q');
        s.close();
        ::close(fd);
    }
}

TEST(stream_memory, owned_block_is_freed_at_close) {
    BYTE* block = heap_alloc(32);
    for (int i = 0; i < 32; i++) block[i] = (BYTE)(0x40 + i);
    bytestream s(nullptr);
    ASSERT_TRUE(s.open_memory("owned", block, 32, true, 8));
    EXPECT_EQ(s.size(), 24u);
    EXPECT_EQ(s.base_offset(), 8);
    EXPECT_EQ(s.tell(), 0);
    EXPECT_EQ(s.read_byte(), 0x48);
    // The stream reads the block itself, not a copy: a byte changed after the open is read as changed.
    block[9] = 0xA5;
    block[31] = 0x5A;
    EXPECT_EQ(s.read_byte(), 0xA5);
    EXPECT_EQ(s.seek(1, SEEK_FROM_END), 23);
    EXPECT_EQ(s.read_byte(), 0x5A);
    s.close();  // the sanitizer build reports a leak if this did not free it
    // Reopening a stream on the very block it owns keeps the block alive.
    block = heap_alloc(4);
    ASSERT_TRUE(s.open_memory("a", block, 4, true, 0));
    ASSERT_TRUE(s.open_memory("b", block, 4, true, 0));
    EXPECT_EQ(s.read_u32le(), 0u);
    s.close();
}

TEST(stream, open_member_plain_reads_a_shortcut_text_as_bytes) {
    temp_dir dir;
    std::string target = dir.write("target", pattern(64));
    bytes member;
    put_str(member, "Vexilmora Archive Shortcut 2\n" + target + "\n0\n64\n\n");
    bytes archive = pattern(10);
    archive.insert(archive.end(), member.begin(), member.end());
    std::string path = dir.write("arc", archive);
    for (bool memory : {false, true}) {
        bytestream a(nullptr), m(nullptr);
        if (memory)
            ASSERT_TRUE(a.open_memory("arc", archive.data(), (uint32_t)archive.size(), false, 0));
        else
            ASSERT_TRUE(a.open_file(path.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE));
        ASSERT_TRUE(open_member_plain(m, a, 10, (uint32_t)member.size()));
        EXPECT_EQ(m.size(), member.size());
        bytes got(member.size());
        EXPECT_EQ(m.read(got.data(), (uint32_t)got.size()), got.size());
        EXPECT_EQ(got, member);
        EXPECT_FALSE(open_member_plain(m, a, 10, (uint32_t)member.size() + 1));
        m.close();
        a.close();
    }
}

// Linux opens paths longer than 259 bytes: a stream keeps such a name whole, as the name of its file and as the
// input the host named, and a member stream opened from it is named alike.
TEST(stream, keeps_a_name_longer_than_259_bytes_whole) {
    temp_dir dir;
    std::string folder = dir.path();
    for (char c : {'p', 'q'}) {
        folder += "/" + std::string(150, c);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    const std::string path = folder + "/a.arc";
    write_file(path, pattern(64));
    ASSERT_GT(path.size(), 300u);
    bytestream s(nullptr), m(nullptr);
    ASSERT_TRUE(s.open_file_resolve(path.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE));
    EXPECT_STREQ(s.name(), path.c_str());
    ASSERT_TRUE(s.input_path());
    EXPECT_STREQ(s.input_path(), path.c_str());
    EXPECT_TRUE(s.positions_in_file());
    ASSERT_TRUE(open_member_plain(m, s, 8, 8));
    EXPECT_STREQ(m.name(), path.c_str());
    m.close();
    s.close();
}

// A member stream reads the archive's own handle: a file put at the archive's name since it was opened changes
// nothing, the two streams' reads interleave without either moving the other, and closing the member leaves the
// archive open.
TEST(stream, open_member_plain_reads_the_file_the_archive_stream_holds) {
    temp_dir dir;
    const bytes data = pattern(0x12000);
    const std::string path = dir.write("arc", data);
    bytestream a(nullptr), m(nullptr);
    ASSERT_TRUE(a.open_file(path.c_str(), GENERIC_READ, OPEN_EXISTING, 0x100, WHOLE_FILE));
    EXPECT_EQ(a.read_byte(), data[0x100]);
    ASSERT_EQ(::rename(path.c_str(), dir.file("moved").c_str()), 0);
    dir.write("arc", bytes(data.size(), 0xEE));

    ASSERT_TRUE(open_member_plain(m, a, 0x10000, 0x1800));
    EXPECT_EQ(m.size(), 0x1800u);
    EXPECT_STREQ(m.name(), path.c_str());
    EXPECT_EQ(m.base_offset(), 0x10100u);
    bytes got(0x1000);
    ASSERT_EQ(m.read(got.data(), 0x1000), 0x1000u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 0x10100));
    // The archive's buffer runs out and refills after the member moved the file pointer, and the other way round.
    a.seek(0x7FF0, SEEK_FROM_START);
    bytes far(0x20);
    ASSERT_EQ(a.read(far.data(), 0x20), 0x20u);
    EXPECT_TRUE(std::equal(far.begin(), far.end(), data.begin() + 0x80F0));
    ASSERT_EQ(m.read(got.data(), 0x800), 0x800u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 0x800, data.begin() + 0x11100));
    EXPECT_EQ(m.read_byte(), 0);
    EXPECT_EQ(m.error(), ERR_READ);
    ASSERT_EQ(a.read(far.data(), 0x20), 0x20u);
    EXPECT_TRUE(std::equal(far.begin(), far.end(), data.begin() + 0x8110));

    // An empty member is an empty window, not the rest of the file.
    ASSERT_TRUE(open_member_plain(m, a, 0x20, 0));
    EXPECT_EQ(m.size(), 0u);
    m.close();
    EXPECT_EQ(a.seek(0, SEEK_FROM_START), 0);
    EXPECT_EQ(a.read_byte(), data[0x100]);
    a.close();
}

}  // namespace
