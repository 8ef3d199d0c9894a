// Bit readers: the bit order of each class over known bytes, and the shared rules (zero-bit reads, dropping
// bits, aligned seeks, reading past the end).
#include <gtest/gtest.h>

#include <type_traits>

#include "bitstreams.h"
#include "codec_test_util.h"

namespace {

bytes b4_3c() { return {0xB4, 0x3C}; }

TEST(bit_readers, bitstream_most_significant_first) {
    bytes data = b4_3c();
    bitstream s(nullptr);
    open_bytes(s, data);
    EXPECT_EQ(s.read_bits(3), 5u);
    EXPECT_EQ(s.read_bits(7), 0x50u);
    EXPECT_EQ(s.read_bit(), 1u);
    EXPECT_EQ(s.read_bits(5), 0x1Cu);  // the rest of 3C: 11100
    EXPECT_EQ(s.error(), 0);
}

TEST(bit_readers, bitstream_reads_across_four_bytes) {
    bytes data = {0xB4, 0x3C, 0x5A, 0x96, 0x78};
    bitstream s(nullptr);
    open_bytes(s, data);
    EXPECT_EQ(s.read_bits(4), 0xBu);
    EXPECT_EQ(s.read_bits(32), 0x43C5A967u);
    EXPECT_EQ(s.read_bits(4), 0x8u);
}

TEST(bit_readers, lsb_bitstream_least_significant_first) {
    bytes data = b4_3c();
    lsb_bitstream s(nullptr);
    open_bytes(s, data);
    EXPECT_EQ(s.read_bits(3), 4u);
    EXPECT_EQ(s.read_bits(7), 0x16u);
    EXPECT_EQ(s.read_bit(), 1u);
    EXPECT_EQ(s.read_bits(5), 0x07u);  // bits 3-7 of 3C: 00111
}

TEST(bit_readers, lsb_bitstream_whole_word_across_bytes) {
    bytes data = {0xB4, 0x3C, 0x5A, 0x96, 0x78};
    lsb_bitstream s(nullptr);
    open_bytes(s, data);
    EXPECT_EQ(s.read_bits(4), 0x4u);
    EXPECT_EQ(s.read_bits(32), 0x8965A3C0u | 0xBu);  // high nibble of B4 lowest, low nibble of 78 highest
    EXPECT_EQ(s.read_bits(4), 0x7u);
}

TEST(bit_readers, dual_bitstream_both_orders) {
    bytes data = b4_3c();
    {
        dual_bitstream s(nullptr);
        open_bytes(s, data);
        EXPECT_EQ(s.read_bits_lsb(3), 4u);
        EXPECT_EQ(s.read_bits_lsb(7), 0x58u);
        EXPECT_EQ(s.read_bit_lsb(), 1u);  // bit 2 of 3C
        EXPECT_EQ(s.read_bits_lsb(5), 0x07u);
    }
    {
        // The most-significant order is the one of bitstream.
        dual_bitstream s(nullptr);
        open_bytes(s, data);
        EXPECT_EQ(s.read_bits(3), 5u);
        EXPECT_EQ(s.read_bits(7), 0x50u);
        EXPECT_EQ(s.read_bit(), 1u);
    }
    {
        dual_bitstream s(nullptr);
        open_bytes(s, data);
        const uint32_t lsb_bits[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        for (uint32_t expected : lsb_bits) EXPECT_EQ(s.read_bit_lsb(), expected);
        EXPECT_EQ(s.read_bits_lsb(8), 0x3Cu);
    }
    {
        // Sixteen bits in the low-end order: earlier bytes higher.
        dual_bitstream s(nullptr);
        open_bytes(s, data);
        EXPECT_EQ(s.read_bits_lsb(16), 0xB43Cu);
    }
}

TEST(bit_readers, dual_bitstream_mixed_orders_share_the_buffer) {
    bytes data = b4_3c();
    dual_bitstream s(nullptr);
    open_bytes(s, data);
    EXPECT_EQ(s.read_bits(3), 5u);  // leaves 10100 at the top of the byte
    // A low-end read takes bit 0 of what is left in the buffer (B4 << 3 = A0): 0.
    EXPECT_EQ(s.read_bit_lsb(), 0u);
    // Four bits remain, read from the top of what the shift left behind (0x50); then a new byte is fetched.
    EXPECT_EQ(s.read_bits(4), 0x5u);
    EXPECT_EQ(s.read_bits(8), 0x3Cu);
}

TEST(bit_readers, lsb16_takes_bit_zero_of_the_word_first) {
    bytes data = b4_3c();
    lsb_bitstream16 s(nullptr);
    open_bytes(s, data);
    EXPECT_EQ(s.read_bits(3), 4u);
    EXPECT_EQ(s.read_bits(7), 0x16u);
    EXPECT_EQ(s.read_bit(), 1u);
    EXPECT_EQ(s.read_bits(5), 0x07u);  // bits 11-15 of 3CB4
    EXPECT_EQ(s.error(), 0);

    bytes more = {0xB4, 0x3C, 0x5A, 0x96};
    lsb_bitstream16 w(nullptr);
    open_bytes(w, more);
    EXPECT_EQ(w.read_bits(16), 0x3CB4u);
    EXPECT_EQ(w.read_bits(16), 0x965Au);
}

TEST(bit_readers, lsb16_thirty_two_bits_span_two_words) {
    bytes data = {0xB4, 0x3C, 0x5A, 0x96, 0x78, 0x56};
    lsb_bitstream16 s(nullptr);
    open_bytes(s, data);
    EXPECT_EQ(s.read_bits(4), 0x4u);
    EXPECT_EQ(s.read_bits(32), 0x8965A3CBu);
    EXPECT_EQ(s.read_bits(12), 0x567u);
}

TEST(bit_readers, lsb16_rev_appends_bits_at_the_bottom) {
    bytes data = b4_3c();
    lsb_bitstream16_rev s(nullptr);
    open_bytes(s, data);
    EXPECT_EQ(s.read_bits(4), 0x2u);
    EXPECT_EQ(s.read_bit(), 1u);  // bit 4 of 3CB4
    EXPECT_EQ(s.read_bits(11), 0x53Cu);  // bits 5..15 of 3CB4, first highest: 10100111100

    lsb_bitstream16_rev w(nullptr);
    open_bytes(w, data);
    EXPECT_EQ(w.read_bits(16), 0x2D3Cu);  // 3CB4 bit-reversed
}

TEST(bit_readers, bitstream32_whole_words) {
    bytes data = {0xB4, 0x3C, 0x5A, 0x96, 0x78, 0x56, 0x34, 0x12};
    {
        bitstream32 s(nullptr);
        open_bytes(s, data);
        EXPECT_EQ(s.read_bits(32), 0x965A3CB4u);  // a fresh word taken whole
        EXPECT_EQ(s.read_bits(32), 0x12345678u);  // bits_left 0 again: the next word whole
    }
    {
        bitstream32 s(nullptr);
        open_bytes(s, data);
        EXPECT_EQ(s.read_bits(4), 0x9u);
        EXPECT_EQ(s.read_bits(32), 0x65A3CB41u);  // 28 bits of the first word, 4 of the second
        EXPECT_EQ(s.read_bits(28), 0x2345678u);
    }
    {
        bitstream32 s(nullptr);
        open_bytes(s, data);
        EXPECT_EQ(s.read_bit(), 1u);
        EXPECT_EQ(s.read_bit(), 0u);
        EXPECT_EQ(s.read_bits(30), 0x165A3CB4u);
        EXPECT_EQ(s.read_bits(32), 0x12345678u);  // bits_left exactly 0 before a 32-bit read
    }
}

TEST(bit_readers, lsb32_rev_whole_words) {
    bytes data = {0xB4, 0x3C, 0x5A, 0x96, 0x00, 0x00, 0x00, 0x80};
    lsb_bitstream32_rev s(nullptr);
    open_bytes(s, data);
    EXPECT_EQ(s.read_bits(4), 0x2u);
    EXPECT_EQ(s.read_bits(28), 0xD3C5A69u);
    EXPECT_EQ(s.read_bits(32), 0x00000001u);  // bit 0 first: the set bit 31 comes last

    lsb_bitstream32_rev w(nullptr);
    open_bytes(w, data);
    EXPECT_EQ(w.read_bits(32), 0x2D3C5A69u);  // 965A3CB4 bit-reversed
    EXPECT_EQ(w.read_bit(), 0u);
}

// Rules every class shares, run over each of them.
template <typename T>
class bit_reader_rules : public ::testing::Test {};

struct unit_of_bitstream {
    using type = bitstream;
    static constexpr int unit = 8;
};
struct unit_of_dual {
    using type = dual_bitstream;
    static constexpr int unit = 8;
};
struct unit_of_lsb {
    using type = lsb_bitstream;
    static constexpr int unit = 8;
};
struct unit_of_32 {
    using type = bitstream32;
    static constexpr int unit = 32;
};
struct unit_of_32rev {
    using type = lsb_bitstream32_rev;
    static constexpr int unit = 32;
};
struct unit_of_16 {
    using type = lsb_bitstream16;
    static constexpr int unit = 16;
};
struct unit_of_16rev {
    using type = lsb_bitstream16_rev;
    static constexpr int unit = 16;
};

using all_readers =
    ::testing::Types<unit_of_bitstream, unit_of_dual, unit_of_lsb, unit_of_32, unit_of_32rev, unit_of_16, unit_of_16rev>;
TYPED_TEST_SUITE(bit_reader_rules, all_readers);

// Sixteen bytes whose units all differ.
bytes numbered_bytes() {
    bytes b;
    for (int i = 0; i < 16; i++) b.push_back(static_cast<uint8_t>(0x11 * (i + 1)));
    return b;
}

TYPED_TEST(bit_reader_rules, zero_and_negative_counts_read_nothing) {
    bytes data = numbered_bytes();
    typename TypeParam::type s(nullptr);
    open_bytes(s, data);
    EXPECT_EQ(s.read_bits(0), 0u);
    EXPECT_EQ(s.read_bits(-1), 0u);
    EXPECT_EQ(s.tell(), 0);

    typename TypeParam::type fresh(nullptr);
    open_bytes(fresh, data);
    EXPECT_EQ(s.read_bits(13), fresh.read_bits(13));
    // Also in the middle of a unit.
    EXPECT_EQ(s.read_bits(0), 0u);
    EXPECT_EQ(s.read_bits(7), fresh.read_bits(7));
}

TYPED_TEST(bit_reader_rules, drop_bits_continues_at_the_next_unit) {
    bytes data = numbered_bytes();
    const int unit_bytes = TypeParam::unit / 8;
    typename TypeParam::type s(nullptr);
    open_bytes(s, data);
    s.read_bit();
    s.read_bits(2);
    EXPECT_EQ(s.drop_bits(), TypeParam::unit - 3);
    EXPECT_EQ(s.drop_bits(), 0);
    EXPECT_EQ(s.tell(), unit_bytes);

    // What follows equals a fresh reader over the data from the next unit on.
    bytes rest(data.begin() + unit_bytes, data.end());
    typename TypeParam::type fresh(nullptr);
    open_bytes(fresh, rest);
    for (int i = 0; i < 5; i++) EXPECT_EQ(s.read_bit(), fresh.read_bit());
    EXPECT_EQ(s.read_bits(11), fresh.read_bits(11));
}

TYPED_TEST(bit_reader_rules, seek_aligned_drops_pending_bits) {
    bytes data = numbered_bytes();
    typename TypeParam::type s(nullptr);
    open_bytes(s, data);
    s.read_bits(5);
    int64_t r = s.seek_aligned(8, SEEK_FROM_START);
    EXPECT_EQ(r, 8);
    EXPECT_EQ(s.tell(), 8);

    bytes rest(data.begin() + 8, data.end());
    typename TypeParam::type fresh(nullptr);
    open_bytes(fresh, rest);
    EXPECT_EQ(s.read_bits(12), fresh.read_bits(12));

    // With nothing pending the drop count is 0 (bitstream still gives the position).
    typename TypeParam::type t(nullptr);
    open_bytes(t, data);
    EXPECT_EQ(t.seek_aligned(4, SEEK_FROM_START), 4);
}

TYPED_TEST(bit_reader_rules, past_the_end_reads_zero_bits) {
    bytes data = {0xFF};
    typename TypeParam::type s(nullptr);
    open_bytes(s, data);
    // Whatever the order, the eight set bits are followed only by zeros, and the reader never fails.
    uint32_t ones = 0;
    for (int i = 0; i < 64; i++) ones += s.read_bit();
    EXPECT_EQ(ones, 8u);
    EXPECT_EQ(s.read_bits(32), 0u);
    EXPECT_EQ(s.error(), ERR_READ);
}

TYPED_TEST(bit_reader_rules, a_buffered_file_reads_the_bits_of_memory) {
    // Past the stream's 32 KiB buffer, with a byte read first so that units straddle the buffer's refills, and
    // on past the end of the window, which ends inside a unit.
    bytes data;
    for (uint32_t i = 0; i < 2 * STREAM_BUFFER_SIZE + 7; i++) data.push_back(static_cast<uint8_t>(i * 131 + (i >> 9)));
    temp_dir dir;
    const std::string path = dir.write("bits", data);
    typename TypeParam::type file(nullptr), memory(nullptr);
    ASSERT_TRUE(file.open_file(path.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE));
    open_bytes(memory, data);
    EXPECT_EQ(file.read_byte(), memory.read_byte());
    const int widths[] = {1, 7, 32, 3, 16, 13, 8, 31, 2, 24};
    for (int i = 0; memory.remaining() > 0 || i % 10 != 0; i++) {
        const int n = widths[i % 10];
        ASSERT_EQ(file.read_bits(n), memory.read_bits(n)) << "read " << i;
        ASSERT_EQ(file.tell(), memory.tell()) << "read " << i;
        ASSERT_EQ(file.only_zeros_left(), memory.only_zeros_left()) << "read " << i;
    }
    EXPECT_EQ(file.read_bits(32), 0u);
    EXPECT_EQ(memory.read_bits(32), 0u);
    EXPECT_EQ(file.error(), ERR_READ);
    EXPECT_EQ(memory.error(), ERR_READ);
    file.close();
}

TYPED_TEST(bit_reader_rules, only_zeros_left_needs_the_end_and_no_set_bit_in_hand) {
    const int unit_bytes = TypeParam::unit / 8;
    // One unit whose only set bit is read first, whichever end the reader starts at, then a zero unit.
    bytes data(2 * unit_bytes, 0);
    const bool from_top = std::is_same<typename TypeParam::type, bitstream>::value ||
                          std::is_same<typename TypeParam::type, dual_bitstream>::value ||
                          std::is_same<typename TypeParam::type, bitstream32>::value;
    data[from_top ? unit_bytes - 1 : 0] = from_top ? 0x80 : 0x01;
    typename TypeParam::type s(nullptr);
    open_bytes(s, data);
    EXPECT_FALSE(s.only_zeros_left());
    EXPECT_EQ(s.read_bit(), 1u);
    EXPECT_FALSE(s.only_zeros_left());  // a zero unit is still to come
    s.read_bits(TypeParam::unit - 1);
    s.read_bit();
    EXPECT_EQ(s.remaining(), 0);
    EXPECT_TRUE(s.only_zeros_left());  // the bits in hand are zero data bits, and nothing follows
    s.seek_aligned(0, SEEK_FROM_START);
    EXPECT_FALSE(s.only_zeros_left());
    s.read_bits(TypeParam::unit);
    s.read_bits(TypeParam::unit);
    EXPECT_TRUE(s.only_zeros_left());
    // A set bit still in hand at the end is not zeros.
    bytes ones(unit_bytes, 0xFF);
    typename TypeParam::type t(nullptr);
    open_bytes(t, ones);
    t.read_bit();
    EXPECT_EQ(t.remaining(), 0);
    EXPECT_FALSE(t.only_zeros_left());
}

TYPED_TEST(bit_reader_rules, data_ended_when_no_byte_is_left_and_no_bit_of_one_in_hand) {
    const int unit = TypeParam::unit;
    // A whole unit, then one byte: the window ends inside the second unit (for bytes, the second is whole).
    bytes data(unit / 8 + 1, 0xA5);
    typename TypeParam::type s(nullptr);
    open_bytes(s, data);
    int reads = 0;
    while (!s.data_ended() && reads < 1000) {
        s.read_bit();
        reads++;
    }
    // Every bit of a unit the window ends inside is in hand until it is read, its padding included.
    EXPECT_EQ(reads, 2 * unit);
    EXPECT_EQ(s.error(), unit == 8 ? 0 : ERR_READ);
    // Past the end: the unit fetched holds no byte of the window, so its bits are no data either.
    EXPECT_EQ(s.read_bit(), 0u);
    EXPECT_TRUE(s.data_ended());
    s.seek_aligned(0, SEEK_FROM_START);
    EXPECT_FALSE(s.data_ended());
    // Bytes read past the bits end the data too, and a multi-bit read stops where a single bit would.
    s.read_bits(unit);
    EXPECT_FALSE(s.data_ended());
    s.read_byte();
    EXPECT_TRUE(s.data_ended());
    s.seek_aligned(0, SEEK_FROM_START);
    s.read_bits(unit);
    s.read_bits(unit - 1);
    EXPECT_FALSE(s.data_ended());
    s.read_bits(1);
    EXPECT_TRUE(s.data_ended());

    bytes nothing;
    typename TypeParam::type empty(nullptr);
    open_bytes(empty, nothing);
    EXPECT_TRUE(empty.data_ended());
}

TEST(bit_readers, dual_bitstream_low_end_reads_end_the_data_alike) {
    bytes data = b4_3c();
    dual_bitstream s(nullptr);
    open_bytes(s, data);
    s.read_bits_lsb(15);
    EXPECT_FALSE(s.data_ended());
    EXPECT_EQ(s.read_bit_lsb(), 0u);  // bit 7 of 3C, the last of the data
    EXPECT_TRUE(s.data_ended());
    s.read_bit_lsb();
    EXPECT_TRUE(s.data_ended());
}

TYPED_TEST(bit_reader_rules, many_widths_match_single_bits) {
    // A read of n bits carries the same bits as n single reads, in the class's assembly order; checked against
    // the classes' own single-bit reads over a longer input.
    bytes data;
    for (int i = 0; i < 256; i++) data.push_back(static_cast<uint8_t>(i * 37 + 11));
    for (int n = 1; n <= 32; n++) {
        typename TypeParam::type a(nullptr), b(nullptr);
        open_bytes(a, data);
        open_bytes(b, data);
        a.read_bits(3);  // start off the unit boundary
        b.read_bits(3);
        uint32_t v = a.read_bits(n);
        uint32_t msb = 0, lsb = 0;
        for (int i = 0; i < n; i++) {
            uint32_t bit = b.read_bit();
            msb = (msb << 1) | bit;
            lsb |= bit << i;
        }
        if (std::is_same<typename TypeParam::type, lsb_bitstream>::value ||
            std::is_same<typename TypeParam::type, lsb_bitstream16>::value)
            EXPECT_EQ(v, lsb) << "n=" << n;
        else
            EXPECT_EQ(v, msb) << "n=" << n;
    }
}

}  // namespace
