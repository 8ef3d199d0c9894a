// The shared codes and row decoders on their own: the length codes and their caps, the position codes, and
// the inverted-LZSS rows.
#include <gtest/gtest.h>

#include "bit_writer.h"
#include "bitstreams.h"
#include "ed8_codes.h"
#include "leaf_writer.h"
#include "leafrows.h"
#include "pair_copy.h"
#include "pair_copy_writer.h"
#include "progress.h"

namespace {

template <class Stream>
void open_bytes(Stream& s, bytes& data) {
    ASSERT_TRUE(s.open_memory("memory", data.data(), (uint32_t)data.size(), false, 0));
}

TEST(shared_codes, length_code_cap_covers_the_picture) {
    EXPECT_EQ(length_code_cap(1), 1);
    EXPECT_EQ(length_code_cap(2), 2);   // 2^2 - 1 = 3 >= 2
    EXPECT_EQ(length_code_cap(3), 2);
    EXPECT_EQ(length_code_cap(4), 3);
    EXPECT_EQ(length_code_cap(81), 7);
    EXPECT_EQ(length_code_cap((uint64_t)0x7FFF * 0x7FFF), 30);
    EXPECT_EQ(length_code_cap(UINT64_MAX), 31);
}

TEST(shared_codes, length_code_round_trips) {
    const uint32_t lengths[] = {0, 1, 2, 3, 6, 7, 14, 15, 100, 29999, 30000, 65535, 1000000};
    bit_writer bw = writer_for_lsb_bitstream32_rev();
    for (uint32_t l : lengths) put_length_code(bw, l);
    bytes data = bw.finish();
    lsb_bitstream32_rev s(nullptr);
    open_bytes(s, data);
    // The cap of a picture larger than every length leaves them alone.
    for (uint32_t l : lengths) EXPECT_EQ(read_length_code(s, length_code_cap(2000000)), l);
    EXPECT_EQ(s.error(), 0);
}

TEST(shared_codes, length_code_stops_counting_at_its_cap) {
    bytes ones(64, 0xFF);
    lsb_bitstream32_rev s(nullptr);
    open_bytes(s, ones);
    // Five one bits end the count; five more give v: 2^5 - 1 + 31.
    EXPECT_EQ(read_length_code(s, 5), 62u);
    // The largest cap keeps the value within 32 bits.
    EXPECT_EQ(read_length_code(s, 31), 0xFFFFFFFEu);
}

TEST(shared_codes, position_code14_round_trips) {
    bit_writer bw = writer_for_lsb_bitstream16_rev();
    for (unsigned c = 0; c < 14; c++) put_position_code14(bw, c);
    bytes data = bw.finish();
    lsb_bitstream16_rev s(nullptr);
    open_bytes(s, data);
    for (unsigned c = 0; c < 14; c++) EXPECT_EQ(read_position_code14(s), c);
}

TEST(shared_codes, pair_codes_round_trip) {
    bit_writer bw = writer_for_lsb_bitstream();
    const uint32_t pairs[] = {1, 2, 3, 4, 5, 7, 8, 100, 153599};
    for (unsigned c = 0; c < 12; c++) put_pi_position_code(bw, c);
    for (uint32_t n : pairs) put_pi_length_code(bw, n);
    bytes data = bw.finish();
    lsb_bitstream s(nullptr);
    open_bytes(s, data);
    for (unsigned c = 0; c < 12; c++) EXPECT_EQ(pair_position_code(s), c);
    for (uint32_t n : pairs) EXPECT_EQ(pair_length_code(s, pair_length_cap(153600)), n);
}

TEST(shared_codes, pair_length_of_endless_zero_bits_ends_at_its_cap) {
    bytes zeros(16, 0);
    lsb_bitstream s(nullptr);
    open_bytes(s, zeros);
    // i stops at 5: 2^5 + five zero bits.
    EXPECT_EQ(pair_length_code(s, 5), 32u);
    EXPECT_EQ(pair_length_cap(1), 1);
    EXPECT_EQ(pair_length_cap(153600), 18);
    EXPECT_EQ(pair_length_cap(UINT64_MAX), 30);
}

TEST(shared_codes, pair_distances) {
    const int64_t want[12] = {16, 2, 8, 18, 32, 6, 14, 10, 34, 30, 20, 12};
    for (unsigned c = 0; c < 12; c++) EXPECT_EQ(pair_distance(c, 8), want[c]) << c;
    EXPECT_EQ(pair_distance(5, 1), -1);
}

// Rows through the row decoders straight from a memory stream.
struct row_result {
    int r;
    bytes block;
};

row_result decode_rows8(bytes packed, unsigned width, unsigned rows, bool top_down, int first_step = 0,
                        const _callbackinfo* cb = nullptr, int step = 16) {
    bytestream s(nullptr);
    s.open_memory("memory", packed.data(), (uint32_t)packed.size(), false, 0);
    uint32_t stride = (width + 3) & ~3u;
    row_result out{0, bytes((size_t)stride * rows, 0xCC)};
    progress_reporter reporter((int)(first_step + rows), step, cb);
    out.r = inverted_lzss_rows8(&s, &reporter, first_step, width, rows, out.block.data(), top_down);
    return out;
}

TEST(leaf_rows, rows_go_up_or_down_the_block) {
    bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    bytes packed = leaf_lzss_pack(data, leaf_rows_format());
    row_result up = decode_rows8(packed, 5, 3, false);
    row_result down = decode_rows8(packed, 5, 3, true);
    ASSERT_EQ(up.r, 0);
    ASSERT_EQ(down.r, 0);
    // Stride 8; the padding bytes stay as the caller left them.
    bytes want_up = {1, 2, 3, 4, 5, 0xCC, 0xCC, 0xCC, 6, 7, 8, 9, 10, 0xCC, 0xCC, 0xCC,
                     11, 12, 13, 14, 15, 0xCC, 0xCC, 0xCC};
    bytes want_down = {11, 12, 13, 14, 15, 0xCC, 0xCC, 0xCC, 6, 7, 8, 9, 10, 0xCC, 0xCC, 0xCC,
                       1, 2, 3, 4, 5, 0xCC, 0xCC, 0xCC};
    EXPECT_EQ(up.block, want_up);
    EXPECT_EQ(down.block, want_down);
}

TEST(leaf_rows, references_carry_into_the_next_row_and_read_zeros_at_the_start) {
    // One flag byte (stored complemented): a reference, then literals. The reference copies 18 of the ring's
    // zeros from position 0: a whole row of 12 and 6 bytes of the next; the literals finish that row.
    bytes packed = {(uint8_t)~0x7F, (uint8_t)~0x0F, (uint8_t)~0x00};
    for (uint8_t v = 1; v <= 6; v++) packed.push_back((uint8_t)~v);
    row_result r = decode_rows8(packed, 12, 2, false);
    ASSERT_EQ(r.r, 0);
    bytes want(24, 0);
    for (int i = 0; i < 6; i++) want[12 + 6 + i] = (uint8_t)(i + 1);
    EXPECT_EQ(r.block, want);
}

TEST(leaf_rows, rows_longer_than_the_ring_come_out_whole) {
    const unsigned width = 5000;
    bytes data(2 * width);
    for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)((i * 7 + i / 300) & 0xFF);
    bytes packed = leaf_lzss_pack(data, leaf_rows_format());
    row_result r = decode_rows8(packed, width, 2, false);
    ASSERT_EQ(r.r, 0);
    uint32_t stride = (width + 3) & ~3u;
    for (unsigned row = 0; row < 2; row++)
        EXPECT_TRUE(std::equal(data.begin() + row * width, data.begin() + (row + 1) * width, r.block.begin() + row * stride))
            << "row " << row;
}

TEST(leaf_rows, rows555_widen_each_field) {
    std::vector<uint16_t> words = {0x7FFF, 0x8000, 0x001F, 0x03E0, 0x7C00, 0x4210};
    bytes data = leaf_rows555(words, 3, 2);
    bytes packed = leaf_lzss_pack(data, leaf_rows_format());
    bytestream s(nullptr);
    s.open_memory("memory", packed.data(), (uint32_t)packed.size(), false, 0);
    bytes block(2 * 12, 0);
    progress_reporter reporter(2, 16, nullptr);
    ASSERT_EQ(inverted_lzss_rows555(&s, &reporter, 0, 3, 2, block.data(), true), 0);
    // top_down: the first decoded row (the picture's bottom row: words 3..5) goes to the last block row.
    bytes want = {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0,
                  0, 255, 0, 0, 0, 255, 131, 131, 131, 0, 0, 0};
    EXPECT_EQ(block, want);
}

int cancel_at_step(int done, int, const _callbackinfo*) { return done >= 7 ? 1 : 0; }

TEST(leaf_rows, cancel_answers_one_at_the_step_asked) {
    _callbackinfo cb{};
    cb.progress = cancel_at_step;
    bytes packed = leaf_lzss_pack(bytes(40, 1), leaf_rows_format());
    // Steps count on from first_step: 5, 6, 7 -> the third row is never decoded.
    row_result r = decode_rows8(packed, 4, 10, false, 5, &cb, 1);
    EXPECT_EQ(r.r, 1);
    EXPECT_EQ(r.block[8], 0xCC);
    EXPECT_EQ(r.block[4], 1);
}

}  // namespace
