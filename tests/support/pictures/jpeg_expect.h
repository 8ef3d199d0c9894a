// What the JPEG readers must hand out, taken from libjpeg's own decode of the same file.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "jpeg_writer.h"
#include "test_files.h"

// The rows a reader must give, top row first: grey and blue, green, red as libjpeg decodes them; four
// components (c0, c1, c2, k) as c2 k / 255, c1 k / 255, c0 k / 255.
inline std::vector<bytes> expected_jpeg_rows(const bytes& file) {
    jpeg_image ref = decode_jpeg_reference(file);
    std::vector<bytes> rows;
    size_t in_row = (size_t)ref.width * ref.components;
    for (uint32_t y = 0; y < ref.height; y++) {
        const uint8_t* in = ref.samples.data() + y * in_row;
        if (ref.components != 4) {
            rows.emplace_back(in, in + in_row);
            continue;
        }
        bytes row;
        for (uint32_t x = 0; x < ref.width; x++, in += 4) {
            row.push_back((uint8_t)(in[2] * in[3] / 255));
            row.push_back((uint8_t)(in[1] * in[3] / 255));
            row.push_back((uint8_t)(in[0] * in[3] / 255));
        }
        rows.push_back(row);
    }
    return rows;
}

// Rows compared one by one, naming the first that differs rather than printing every row.
inline ::testing::AssertionResult same_rows(const std::vector<bytes>& got, const std::vector<bytes>& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " rows, not " << want.size();
    for (size_t y = 0; y < got.size(); y++) {
        if (got[y] == want[y]) continue;
        size_t x = 0;
        while (x < got[y].size() && x < want[y].size() && got[y][x] == want[y][x]) x++;
        return ::testing::AssertionFailure() << "row " << y << " differs from byte " << x << ": "
                                             << (x < got[y].size() ? (int)got[y][x] : -1) << " for "
                                             << (x < want[y].size() ? (int)want[y][x] : -1);
    }
    return ::testing::AssertionSuccess();
}

// The last row a decode reported before its final report (rows are reported every 16 at most): where the
// decoding stopped. -1 without reports.
inline int last_row_reported(const std::vector<std::pair<int, int>>& calls) {
    int last = -1;
    for (const auto& c : calls)
        if (c.first < c.second && c.first > last) last = c.first;
    return last;
}

// The offset of the first marker `code` (FF code) in a JPEG file, or 0.
inline size_t find_marker(const bytes& file, uint8_t code) {
    for (size_t i = 0; i + 1 < file.size(); i++)
        if (file[i] == 0xFF && file[i + 1] == code) return i;
    return 0;
}

// The file with its frame size (SOF0 or SOF2) replaced.
inline bytes with_frame_size(bytes file, uint16_t width, uint16_t height) {
    size_t sof = find_marker(file, 0xC0);
    if (!sof) sof = find_marker(file, 0xC2);
    file[sof + 5] = (uint8_t)(height >> 8);
    file[sof + 6] = (uint8_t)height;
    file[sof + 7] = (uint8_t)(width >> 8);
    file[sof + 8] = (uint8_t)width;
    return file;
}

// The file with every scan's Huffman table selectors pointing at table 3, which no file defines: the header
// reads, decoding cannot start.
inline bytes with_missing_huffman_table(bytes file) {
    size_t sos = find_marker(file, 0xDA);
    uint8_t count = file[sos + 4];
    for (uint8_t c = 0; c < count; c++) file[sos + 6 + 2 * c] = 0x33;
    return file;
}
