// Files, mappings, directories and the last error of the Win32 subset layer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "layer_internal.h"
#include "platform_test_util.h"
#include "win32_layer.h"

using platform_test::exists;
using platform_test::slurp;
using platform_test::spit;
using platform_test::temp_dir;

namespace {

// Fixes share mode and attributes so each test varies only access and disposition.
HANDLE open_file(const std::string& path, DWORD access, DWORD disposition) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Each byte equals its offset, so a read anywhere can be checked by value: the byte at offset 45
// is 45.
std::string hundred_bytes() {
    std::string s;
    for (int i = 0; i < 100; ++i) s.push_back(static_cast<char>(i));
    return s;
}

}  // namespace

TEST(platform_files, create_write_seek_read_and_size) {
    temp_dir dir;
    std::string path = dir.file("a.bin");
    HANDLE h = open_file(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A newly created file leaves ERROR_SUCCESS, which the dispositions test tells apart from
    // ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    std::string data = hundred_bytes();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, data.data(), 100, &written, nullptr));
    EXPECT_EQ(written, 100u);

    // Preloaded with junk so the test proves GetFileSize writes 0 into the high part for a file
    // under 4 GiB.
    DWORD high = 0xDEAD;
    EXPECT_EQ(GetFileSize(h, &high), 100u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(GetFileSize(h, nullptr), 100u);

    // A handle whose file pointer stands at an offset.
    EXPECT_EQ(SetFilePointer(h, 40, nullptr, FILE_BEGIN), 40u);
    char buf[16] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, buf, 10, &got, nullptr));
    ASSERT_EQ(got, 10u);
    EXPECT_EQ(0, memcmp(buf, data.data() + 40, 10));
    // Reading 10 bytes from 40 leaves the pointer at 50; -5 from there gives 45, and -10 from the
    // end of 100 bytes gives 90.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 50u);
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_CURRENT), 45u);
    ASSERT_TRUE(ReadFile(h, buf, 1, &got, nullptr));
    EXPECT_EQ(buf[0], 45);
    EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_END), 90u);

    // Reading across the end gives what is there; at the end, TRUE with nothing read.
    ASSERT_TRUE(ReadFile(h, buf, 16, &got, nullptr));
    // From 90 a 16-byte request gets only the last 10 bytes, 90 to 99.
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(buf[0], 90);
    ASSERT_TRUE(ReadFile(h, buf, 16, &got, nullptr));
    EXPECT_EQ(got, 0u);

    // Before the start: fails, the position stays.
    EXPECT_EQ(SetFilePointer(h, -101, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    // -101 from the end of 100 bytes would be -1, so the seek fails and the pointer keeps its 100
    // from the read to the end.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 100u);
    // 7 is no move method, so it fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    EXPECT_TRUE(CloseHandle(h));
    // After close the file holds exactly the 100 bytes written.
    EXPECT_EQ(slurp(path), data);
}

TEST(platform_files, sixty_four_bit_positions_and_sizes) {
    temp_dir dir;
    std::string path = dir.file("big.bin");
    spit(path, "x");
    // Extending to 0x100000005 bytes makes GetFileSize split the size into low part 5 and high
    // part 1.
    ASSERT_EQ(truncate(path.c_str(), 0x100000005LL), 0);  // sparse: 4 GiB + 5 bytes
    HANDLE h = open_file(path, GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD high = 0;
    EXPECT_EQ(GetFileSize(h, &high), 5u);
    EXPECT_EQ(high, 1u);

    LONG move_high = 1;
    // With high part 1 the target is 0x100000002: the low 2 is returned and move_high keeps 1.
    EXPECT_EQ(SetFilePointer(h, 2, &move_high, FILE_BEGIN), 2u);
    EXPECT_EQ(move_high, 1);
    // Without a high part the new position must fit 32 bits.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A low part of 0xFFFFFFFF with a high part is a position: last error 0.
    move_high = 0;
    // The return equals INVALID_SET_FILE_POINTER, so only GetLastError, here ERROR_SUCCESS, shows
    // that the seek to 0xFFFFFFFF worked.
    EXPECT_EQ(SetFilePointer(h, -1, &move_high, FILE_BEGIN), 0xFFFFFFFFu);
    EXPECT_EQ(move_high, 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Without the high part, -1 from the start is negative.
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_TRUE(CloseHandle(h));
}

TEST(platform_files, dispositions) {
    temp_dir dir;
    std::string path = dir.file("d.txt");

    // A missing file and a missing parent directory give different errors.
    EXPECT_EQ(open_file(path, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(open_file(dir.file("nodir/d.txt"), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // TRUNCATE_EXISTING never creates, so a missing file fails.
    EXPECT_EQ(open_file(path, GENERIC_WRITE, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    HANDLE h = open_file(path, GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // OPEN_ALWAYS creating a new file reports ERROR_SUCCESS, unlike the ERROR_ALREADY_EXISTS seen
    // further down.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // A null count of written bytes is accepted.
    ASSERT_TRUE(WriteFile(h, "hello", 5, nullptr, nullptr));
    CloseHandle(h);

    EXPECT_EQ(open_file(path, GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

    h = open_file(path, GENERIC_READ, OPEN_ALWAYS);  // exists: opened, not truncated
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileSize(h, nullptr), 5u);
    CloseHandle(h);

    h = open_file(path, GENERIC_WRITE, CREATE_ALWAYS);  // exists: truncated
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    ASSERT_TRUE(WriteFile(h, "abc", 3, nullptr, nullptr));
    CloseHandle(h);

    // Truncation needs write access: a read-only request fails with ERROR_INVALID_PARAMETER even
    // though the file exists.
    EXPECT_EQ(open_file(path, GENERIC_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    h = open_file(path, GENERIC_WRITE, TRUNCATE_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);

    // 99 is no disposition; null and empty names fail as well.
    EXPECT_EQ(open_file(path, GENERIC_READ, 99), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA("", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

TEST(platform_files, access_direction) {
    temp_dir dir;
    std::string path = dir.file("w.txt");
    HANDLE h = open_file(path, GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char c;
    // Preloaded with nonzero values so the test proves a refused read or write sets the count to
    // 0.
    DWORD got = 123;
    EXPECT_FALSE(ReadFile(h, &c, 1, &got, nullptr));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(h);

    h = open_file(path, GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 7;
    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(h);
}

TEST(platform_files, invalid_handles) {
    char c;
    DWORD got;
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &c, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A handle value this test never opened: reads, size, seek and close on it all fail with
    // ERROR_INVALID_HANDLE.
    HANDLE closed = reinterpret_cast<HANDLE>(static_cast<intptr_t>(1000000));
    EXPECT_FALSE(ReadFile(closed, &c, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileSize(closed, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SetFilePointer(closed, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_FALSE(CloseHandle(closed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(platform_files, regular_files_only) {
    temp_dir dir;
    std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading blocks on POSIX until a writer appears; the time check catches an
    // open that waited instead of refusing.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(open_file(fifo, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);  // must not wait for a writer
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(open_file(fifo, GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(open_file(fifo, GENERIC_READ, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Directories and device files are refused the same way, with ERROR_ACCESS_DENIED.
    EXPECT_EQ(open_file(dir.path(), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(open_file("/dev/null", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(platform_files, separator_conversion) {
    using vmx_layer::posix_path;
    // Backslashes become '/', and '/' already present is left as it is.
    EXPECT_EQ(posix_path("C:\\dir\\file.txt"), "C:/dir/file.txt");
    EXPECT_EQ(posix_path("a/b\\c"), "a/b/c");
    // 0x95 0x5C is one double-byte character: its 0x5C stays.
    EXPECT_EQ(posix_path("dir\\\x95\x5C\\x"), "dir/\x95\x5C/x");
    // 0xA0 is no lead byte, so the 0x5C after it is a separator; a lead byte at the very end stays alone.
    EXPECT_EQ(posix_path("\xA0\\x"), "\xA0/x");
    EXPECT_EQ(posix_path("x\\\x95"), "x/\x95");

    temp_dir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0777), 0);
    // The temp directory's POSIX prefix with backslash separators after it must reach the file
    // system as sub/a.txt.
    std::string windows_name = dir.path() + "\\sub\\a.txt";
    HANDLE h = open_file(windows_name, GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(exists(dir.file("sub/a.txt")));

    // A directory named by one double-byte character whose trail byte is 0x5C, and a file in it.
    std::string dbcs_dir = "\x83\x5C";  // CP932 "so"
    // CreateDirectoryA, CreateFileA and GetFileAttributesA must all keep the trail 0x5C inside the
    // name instead of splitting the path there.
    ASSERT_TRUE(CreateDirectoryA((dir.path() + "\\" + dbcs_dir).c_str(), nullptr));
    EXPECT_TRUE(exists(dir.path() + "/" + dbcs_dir));
    h = open_file(dir.path() + "\\" + dbcs_dir + "\\\x95\x5C.txt", GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(exists(dir.path() + "/" + dbcs_dir + "/\x95\x5C.txt"));
    EXPECT_EQ(GetFileAttributesA((dir.path() + "\\" + dbcs_dir).c_str()), FILE_ATTRIBUTE_DIRECTORY);
}

TEST(platform_files, mapping_a_whole_file) {
    temp_dir dir;
    std::string path = dir.file("m.bin");
    std::string data = hundred_bytes();
    spit(path, data);
    HANDLE h = open_file(path, GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A size of 0,0 maps the whole file, and a view length of 0 runs to its end.
    HANDLE map = CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(map, nullptr);
    const void* view = MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(0, memcmp(view, data.data(), data.size()));
    // The mapping object is no descriptor: CloseHandle tells them apart; the view outlives both handles.
    EXPECT_TRUE(CloseHandle(map));
    EXPECT_TRUE(CloseHandle(h));
    // Byte 99 is still readable after both handles are closed.
    EXPECT_EQ(static_cast<const unsigned char*>(view)[99], 99);
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The view is already released, so a second unmap fails with ERROR_INVALID_ADDRESS.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST(platform_files, mapping_refusals) {
    temp_dir dir;
    std::string empty = dir.file("empty.bin");
    spit(empty, "");
    HANDLE h = open_file(empty, GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // An empty file cannot be mapped at its own size of 0.
    EXPECT_EQ(CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    CloseHandle(h);

    std::string path = dir.file("m.bin");
    spit(path, hundred_bytes());
    h = open_file(path, GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A maximum of 101 bytes exceeds the 100-byte file, and INVALID_HANDLE_VALUE gives no file to
    // map.
    EXPECT_EQ(CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 101, nullptr), nullptr);  // beyond the file
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    HANDLE map = CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(map, nullptr);
    // A 101-byte view exceeds the mapping; an offset of 4096 past the 100 bytes is refused with
    // ERROR_MAPPED_ALIGNMENT.
    EXPECT_EQ(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 101), nullptr);
    EXPECT_EQ(MapViewOfFile(map, FILE_MAP_READ, 0, 4096, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
    EXPECT_EQ(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0), nullptr);  // a file handle is no mapping
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A mapping handle is no file handle.
    char c;
    DWORD got;
    EXPECT_FALSE(ReadFile(map, &c, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(map));
    // A mapping handle closes once; the second close fails.
    EXPECT_FALSE(CloseHandle(map));
    CloseHandle(h);
}

TEST(platform_files, directories) {
    temp_dir dir;
    // Backslash separators work for CreateDirectoryA as for CreateFileA.
    std::string sub = dir.path() + "\\made";
    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_TRUE(exists(dir.file("made")));
    // Creating it again fails with ERROR_ALREADY_EXISTS, and a missing parent with
    // ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryA((dir.path() + "\\no\\such").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    EXPECT_EQ(GetFileAttributesA(sub.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    std::string file = dir.file("f.txt");
    spit(file, "x");
    // Attributes follow the permission bits: 0644 reads as normal, 0444 without write bits as
    // read-only.
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_NORMAL);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_READONLY);
    // A missing leaf gives ERROR_FILE_NOT_FOUND, a missing parent ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetFileAttributesA(dir.file("missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA(dir.file("missing/x").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(platform_files, last_error_is_per_thread) {
    // A new thread starts with last error 0, and setting it here leaves other threads unchanged.
    SetLastError(1234);
    DWORD other = 99;
    std::thread t([&] { other = GetLastError(); });
    t.join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
}
