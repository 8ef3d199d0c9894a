// The packed-member pieces on their own, as other archives call them: the size tail both ways, and
// ExtractShortcut over a member codec that is not this family's.
#include <gtest/gtest.h>

#include <cstring>

#include "packed_member.h"
#include "test_files.h"

namespace {

TEST(size_tail, formats_unsigned_and_parses_its_own_form_only) {
    char buf[SIZE_TAIL_BUFFER];
    // 13 characters: the key and its newline, ten digits and a closing newline.
    EXPECT_EQ(format_size_tail(buf, 4294967295u), 13u);
    EXPECT_STREQ(buf, "C\n4294967295\n");
    uint32_t v = 0;
    // The length given includes the closing newline.
    EXPECT_TRUE(read_size_tail(buf, 13, 'C', &v));
    EXPECT_EQ(v, 4294967295u);
    // The rows show that the closing newline is optional and that 20 digits with leading zeros
    // still read as 7. They also show that 0 and a value past 32 bits are refused, and that the
    // key must be upper-case 'C' followed by a newline.
    struct {
        const char* tail;
        bool ok;
        uint32_t value;
    } rows[] = {
        {"C\n12\n", true, 12}, {"C\n12", true, 12},   {"C\n1", false, 0},     {"C\n0\n", false, 0},
        {"C\n00", false, 0},   {"C\n1\n\n", false, 0}, {"C\n1\nx", false, 0},  {"c\n12\n", false, 0},
        {"C 12\n", false, 0},  {"C\n1 2", false, 0},  {"C\n4294967296", false, 0},
        {"C\n00000000000000000007\n", true, 7},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tail);
        uint32_t got = 0;
        EXPECT_EQ(read_size_tail(r.tail, (uint32_t)strlen(r.tail), 'C', &got), r.ok);
        if (r.ok) {
            EXPECT_EQ(got, r.value);
        }
    }
    // A null tail is refused.
    EXPECT_FALSE(read_size_tail(nullptr, 5, 'C', &v));
}

// A codec of another archive: every stored byte unpacks to itself twice.
bool doubled_unpacks_to(bytestream&, uint32_t stored_size, uint32_t unpacked_size) {
    // Multiplied in 64 bits, so a stored size of 0x80000000 cannot wrap to 0 and match an unpacked
    // size of 0.
    return (uint64_t)stored_size * 2 == unpacked_size;
}
uint32_t doubled_unpack(bytestream& s, BYTE* block, uint32_t stored_size, uint32_t unpacked_size) {
    // The block must hold 2 x stored_size bytes.
    for (uint32_t i = 0; i < stored_size; i++) block[2 * i] = block[2 * i + 1] = s.read_byte();
    return block[0] == 0xEE ? 0 : unpacked_size;  // a first byte 0xEE stands for a broken member
}
const member_codec doubled = {doubled_unpacks_to, doubled_unpack};

TEST(packed_shortcut, decodes_with_the_codec_it_is_given) {
    temp_dir dir;
    // Seven bytes: two bytes of padding, then "abc", then 0xEE and 'd' for the broken member.
    const std::string archive = dir.write("A.PAK", bytes{'x', 'x', 'a', 'b', 'c', 0xEE, 'd'});
    // Offset and size pick the stored window, and the tail gives the unpacked size. 3 stored bytes
    // need "C\n6\n", and a window of 3 from 5 passes the 7-byte file's end.
    struct {
        const char* what;
        int offset, size;
        const char* tail;
        ERRCODE expected;
        bytes out;
    } rows[] = {
        {"three bytes at 2", 2, 3, "C\n6\n", ERR_OK, {'a', 'a', 'b', 'b', 'c', 'c'}},
        {"a claim the codec refuses", 2, 3, "C\n7\n", ERR_CORRUPT, {}},
        {"a member the codec finds broken", 5, 2, "C\n4\n", ERR_CORRUPT, {}},
        {"a window past the end", 5, 3, "C\n6\n", ERR_CORRUPT, {}},
        {"a bad tail", 2, 3, "C\n6\n6", ERR_BAD_SHORTCUT, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        BYTE* data = nullptr;
        int size = -1;
        EXPECT_EQ(extract_shortcut<packed_member_shortcut<doubled>>(archive.c_str(), r.offset, r.size, r.tail,
                                                                    (int)strlen(r.tail), nullptr, &data, &size),
                  r.expected);
        if (r.expected == ERR_OK) {
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(bytes(data, data + size), r.out);
        } else {
            // No buffer is handed back on any of these failures.
            EXPECT_EQ(data, nullptr);
        }
        heap_free(data);
    }
    BYTE* data = nullptr;
    int size = 0;
    // A missing archive gives ERR_OPEN rather than ERR_CORRUPT.
    EXPECT_EQ(extract_shortcut<packed_member_shortcut<doubled>>(dir.file("ABSENT.PAK").c_str(), 0, 1, "C\n2\n", 4, nullptr,
                                                                &data, &size),
              ERR_OPEN);
}

}  // namespace
