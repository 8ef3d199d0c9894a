// The IPF byte-code decoder on its own: the size of its window and how the window moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "bytestream.h"
#include "ipf_codes.h"
#include "ipf_writer.h"

namespace {

// Decodes `rows` rows of `width` bytes of code through `window`; the rows top first.
bytes decode(ipf_window& window, const bytes& code, uint32_t width, uint32_t rows) {
    bytes copy = code;
    bytestream s(nullptr);
    EXPECT_TRUE(s.open_memory("code", copy.data(), (uint32_t)copy.size(), false, 0));
    bytes block((size_t)width * rows);
    EXPECT_EQ(window.decode_rows(s, width, rows, block.data(), width, nullptr), ERR_OK);
    bytes top_first;
    for (uint32_t r = rows; r-- > 0;) top_first.insert(top_first.end(), block.begin() + (long)(r * width),
                                                       block.begin() + (long)((r + 1) * width));
    return top_first;
}

TEST(ipf_window, holds_the_row_and_the_longest_fill) {
    // 32768 + width + 3583 bytes, and never fewer than 65536.
    const uint32_t cases[][2] = {{1, 65536}, {29185, 65536}, {29186, 65537}, {32767, 69118}};
    for (auto& c : cases) {
        ipf_window w;
        ASSERT_EQ(w.fit(c[0]), ERR_OK);
        EXPECT_EQ(w.size(), c[1]) << c[0];
    }
    // Fitting a narrower row later keeps the window.
    ipf_window w;
    ASSERT_EQ(w.fit(32767), ERR_OK);
    ASSERT_EQ(w.fit(5), ERR_OK);
    EXPECT_EQ(w.size(), 69118u);
}

TEST(ipf_window, its_last_width_bytes_keep_their_contents_when_it_moves) {
    // Rows of 20000 bytes in the 65536-byte window: after the first row the window's last 20000 bytes (offsets
    // 45536 on) still hold that row's bytes from 12768 on. The second row reaches them past its write position
    // with a copy of distance 1 at byte 12768.
    const uint32_t width = 20000;
    ipf_code code;
    auto fill = [&](uint32_t n, uint8_t v) {
        for (; n > 3584; n -= 3584) code.fill(3584, v);
        code.fill(n, v);
    };
    fill(12768, 1);
    code.bytes_of({0x51, 0x52, 0x53, 0x54});
    fill(width - 12772, 2);
    fill(12767, 3);
    code.byte(0x60).copy(1, 5);
    fill(width - 12773, 4);

    bytes want(12768, 1);
    for (uint8_t v : {0x51, 0x52, 0x53, 0x54}) want.push_back(v);
    want.resize(width, 2);
    want.resize(width + 12767, 3);
    for (uint8_t v : {0x60, 0x60, 0x51, 0x52, 0x53, 0x54}) want.push_back(v);
    want.resize(2 * width, 4);
    ipf_window w;
    EXPECT_EQ(decode(w, code.out, width, 2), want);
}

TEST(ipf_window, rows_past_the_data_move_it_as_zero_fills_would) {
    // Rows of 4: the first call's code ends after six bytes, so its last two rows are made of one-byte fills of 0
    // that the data does not hold. The second call copies the twelve bytes before it from the window.
    ipf_window w;
    EXPECT_EQ(decode(w, ipf_code().bytes_of({1, 2, 3, 4, 5, 6}).out, 4, 3),
              (bytes{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(decode(w, ipf_code().copy(12, 12).end().out, 4, 3), (bytes{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}));
    // Code 15 stops without moving it: the next call builds its row over the byte made past the last row, which
    // a copy reaching past its write position reads.
    ipf_window v;
    EXPECT_EQ(decode(v, ipf_code().bytes_of({7, 8, 9, 10, 11}).end().out, 4, 2), (bytes{7, 8, 9, 10, 0, 0, 0, 0}));
    EXPECT_EQ(decode(v, ipf_code().copy(1, 4).out, 4, 1), (bytes{10, 11, 0, 0}));
}

TEST(ipf_window, many_rows_past_the_data_leave_it_as_that_many_zero_fills_would) {
    // The rows past the data leave the window as their one-byte fills of 0 would, also where it stops moving it
    // early: against the same rows coded as fills of 0 that end at each row's end (as the one-byte fills do).
    // Widths below, at and above half the window, and a narrow one that needs thousands of rows to settle.
    const uint32_t cases[][2] = {{20000, 14}, {32767, 9}, {40000, 8}, {7, 12000}};
    for (auto& c : cases) {
        const uint32_t width = c[0], rows = c[1];
        SCOPED_TRACE(width);
        // A row and a half of varied bytes, some past the row end, so that every part of the window differs.
        ipf_code data;
        const uint32_t made = width + width / 2 + 3;
        for (uint32_t i = 0; i < made; i++) data.byte((uint8_t)(32 + (i * 7 + i / 251) % 224));
        ipf_code zeros = data;
        for (uint32_t k = made % width; k < width; k++) zeros.fill(1, 0);
        for (uint32_t r = made / width + 1; r < rows; r++)
            for (uint32_t k = 0; k < width; k += 3584) zeros.fill(std::min(3584u, width - k), 0);
        ipf_window ended, coded;
        const bytes a = decode(ended, data.out, width, rows), b = decode(coded, zeros.out, width, rows);
        EXPECT_EQ(a, b);
        ASSERT_EQ(ended.size(), coded.size());
        EXPECT_EQ(0, memcmp(ended.contents(), coded.contents(), ended.size()));
    }
}

}  // namespace
