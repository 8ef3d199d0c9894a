// The unpack-on-open mechanism and the SZDD stream, opened directly in every way a plug-in opens them.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "szdd.h"
#include "szdd_writer.h"
#include "test_files.h"
#include "stream_test_access.h"

namespace {

// The 45-character phrase repeats without its terminator, because i % 45 stays inside it. This
// repeated text gives the packer matches to turn into references.
bytes text_bytes(size_t n) {
    bytes b;
    const char* words = "the quick brown fox jumps over the lazy dog; ";
    for (size_t i = 0; b.size() < n; i++) b.push_back((uint8_t)words[i % 45]);
    return b;
}

// Everything the stream lets a reader see, from position 0.
bytes contents(bytestream& s) {
    // The buffer is sized from s.size(), so this assumes the stream's size after opening is the
    // unpacked size whenever it unpacked.
    bytes out(s.size());
    s.seek(0, SEEK_FROM_START);
    // The read is skipped for an empty stream, so the empty vector's data pointer is never passed.
    if (!out.empty()) {
        EXPECT_EQ(s.read(out.data(), (uint32_t)out.size()), out.size());
    }
    return out;
}

// memory and file use the two resolving opens. handle and handle_auto open a read-only descriptor
// first and pass it cast to HANDLE.
enum class open_kind { memory, file, handle, handle_auto };

// Opens an SZDD stream on data with one of the four replaced opens.
class opener {
public:
    // The same bytes are written to a temporary file and kept in block_, so every open_kind sees
    // identical input.
    explicit opener(const bytes& data) : block_(data) { path_ = dir_.write("packed.bin", data); }
    // fd_ stays -1 for the memory and file kinds. The descriptor is closed in this body, before
    // dir_ and its file are destroyed.
    ~opener() {
        if (fd_ >= 0) close(fd_);
    }
    bool open(szdd_bytestream& s, open_kind kind) {
        switch (kind) {
        case open_kind::memory:
            // The memory open is given the same name as the file written in the constructor.
            return s.open_memory_resolve("packed.bin", block_.data(), (uint32_t)block_.size(), false, 0);
        case open_kind::file:
            return s.open_file_resolve(path_.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE);
        case open_kind::handle:
            fd_ = ::open(path_.c_str(), O_RDONLY);
            return s.open_handle_resolve(path_.c_str(), (HANDLE)(intptr_t)fd_, 0, 0);
        default:
            fd_ = ::open(path_.c_str(), O_RDONLY);
            return s.open_handle_auto(path_.c_str(), (HANDLE)(intptr_t)fd_, 0);
        }
    }

private:
    temp_dir dir_;
    std::string path_;
    bytes block_;
    int fd_ = -1;
};

// Each row of the test below runs once for every open_kind in the instantiation list.
class szdd_opens : public ::testing::TestWithParam<open_kind> {};

TEST_P(szdd_opens, unpack_szdd_and_pass_everything_else_through) {
    bytes plain = text_bytes(3000);
    struct row {
        const char* what;
        bytes input;
        bytes seen;
    };
    // Each variant breaks one rule of a well-formed pack: mode B, an announced size one off, or an
    // announced size of zero. Their rows expect the packed bytes back unchanged, while the two
    // well-formed packs read as plain.
    szdd_options mode_b;
    mode_b.mode = 'B';
    szdd_options one_more;
    one_more.announced = (int64_t)plain.size() + 1;
    szdd_options one_less;
    one_less.announced = (int64_t)plain.size() - 1;
    szdd_options zero;
    zero.announced = 0;
    bytes header_only = szdd_pack({});
    header_only.resize(14);
    const row rows[] = {
        {"packed", szdd_pack(plain), plain},
        {"packed without references", szdd_pack(plain, szdd_options{'A', '_', -1, true}), plain},
        {"not packed", plain, plain},
        {"mode B", szdd_pack(plain, mode_b), szdd_pack(plain, mode_b)},
        {"one byte more announced", szdd_pack(plain, one_more), szdd_pack(plain, one_more)},
        {"one byte less announced", szdd_pack(plain, one_less), szdd_pack(plain, one_less)},
        {"size 0", szdd_pack(plain, zero), szdd_pack(plain, zero)},
        {"header alone", header_only, header_only},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        opener o(r.input);
        szdd_bytestream s(nullptr);
        // After each open, the stream must report no error and stand at position 0 before contents
        // reads it.
        ASSERT_TRUE(o.open(s, GetParam()));
        EXPECT_EQ(s.error(), 0);
        EXPECT_EQ(s.tell(), 0);
        EXPECT_EQ(contents(s), r.seen);
        s.close();
    }
}

INSTANTIATE_TEST_SUITE_P(all, szdd_opens,
                         ::testing::Values(open_kind::memory, open_kind::file, open_kind::handle,
                                           open_kind::handle_auto));

// A flag byte of references only: 8 copies of 18 ring bytes (spaces) from 17 packed bytes, the most LZSS can give.
bytes szdd_of_longest_references(uint32_t announced) {
    // The first ten bytes end in mode 'A' and '_'. The announced size then follows as four
    // little-endian bytes, making a 14-byte header.
    bytes b = {0x53, 0x5A, 0x44, 0x44, 0x88, 0xF0, 0x27, 0x33, 'A', '_'};
    put_u32le(b, announced);
    // This flag byte of 0x00 makes all eight items that follow references.
    b.push_back(0x00);
    for (int i = 0; i < 8; i++) {
        b.push_back(0x00);  // ring position 0x000 (never written: spaces), length 15 + 3
        b.push_back(0x0F);
    }
    return b;
}

TEST(szdd_stream, unpacks_the_largest_size_its_data_can_reach_and_reads_a_larger_claim_unchanged) {
    szdd_bytestream s(nullptr);
    // 8 references of 18 bytes give 144 bytes, so this announced size is exactly what the data can
    // reach.
    bytes reach = szdd_of_longest_references(144);
    ASSERT_TRUE(s.open_memory_resolve("x", reach.data(), (uint32_t)reach.size(), false, 0));
    EXPECT_EQ(contents(s), bytes(144, 0x20));
    s.close();

    // Every claim here is at least one more than 144, so the data cannot fill it. The values run
    // up through the signed 32-bit limit to the unsigned maximum.
    for (uint32_t claim : {145u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(claim);
        bytes over = szdd_of_longest_references(claim);
        // Claims above what a block can be would fail the open for want of memory if they were allocated.
        ASSERT_TRUE(s.open_memory_resolve("x", over.data(), (uint32_t)over.size(), false, 0));
        EXPECT_EQ(s.error(), 0);
        EXPECT_EQ(contents(s), over);
        s.close();
    }
}

TEST(szdd_stream, unpacks_nested_containers_only_as_deep_as_the_nesting_limit) {
    bytes plain = text_bytes(200);
    // layers[i] is the plain text packed i times. With MAX_SHORTCUT_DEPTH + 2 entries, the last
    // one is one layer past the limit.
    bytes layers[MAX_SHORTCUT_DEPTH + 2];
    layers[0] = plain;
    for (int i = 1; i < MAX_SHORTCUT_DEPTH + 2; i++) layers[i] = szdd_pack(layers[i - 1]);

    szdd_bytestream s(nullptr);
    ASSERT_TRUE(s.open_memory_resolve("x", layers[2].data(), (uint32_t)layers[2].size(), false, 0));
    EXPECT_EQ(contents(s), plain);
    s.close();

    bytes& deepest = layers[MAX_SHORTCUT_DEPTH];
    ASSERT_TRUE(s.open_memory_resolve("x", deepest.data(), (uint32_t)deepest.size(), false, 0));
    EXPECT_EQ(contents(s), plain);
    s.close();

    // One layer more than the limit: the innermost container is left packed.
    bytes& too_deep = layers[MAX_SHORTCUT_DEPTH + 1];
    ASSERT_TRUE(s.open_memory_resolve("x", too_deep.data(), (uint32_t)too_deep.size(), false, 0));
    // Only the outer MAX_SHORTCUT_DEPTH layers are unpacked, so the text comes back still packed
    // once.
    EXPECT_EQ(contents(s), layers[1]);
    s.close();
}

TEST(szdd_stream, keeps_the_name_it_was_opened_with) {
    bytes packed = szdd_pack(text_bytes(100));
    szdd_bytestream s(nullptr);
    ASSERT_TRUE(s.open_memory_resolve("PICTURE.ZBM", packed.data(), (uint32_t)packed.size(), false, 0));
    EXPECT_STREQ(s.name(), "PICTURE.ZBM");
    // Even after unpacking into memory with base offset 0, the stream reports the name it was
    // opened under.
    EXPECT_EQ(s.base_offset(), 0);
    EXPECT_TRUE(stream_test_access::is_memory(s));
    s.close();
}

}  // namespace
