// The GP4 header search and decoder on their own, as the pictures that embed GP4 data call them: the
// start-only search, and what each search leaves in the stream and the header.
#include <gtest/gtest.h>

#include "bitstreams.h"
#include "checked.h"
#include "gp4.h"
#include "gp4_writer.h"

namespace {

// Header fields for an 8-by-3 picture placed at x 16, y 2; palette entry j is built from j, 15 - j
// and 3, so entry 1 reads back below as red 0x11, green 0xEE, blue 0x33.
gp4_fields fields() {
    gp4_fields f;
    f.width = 8;
    f.height = 3;
    f.x = 16;
    f.y = 2;
    for (unsigned j = 0; j < 16; j++) f.palette[j] = gp4_palette_word(j, 15 - j, 3);
    return f;
}

// Pixel i is i % 7, so the 24 pixels run 0 to 6 and wrap, and the top row is 0 1 2 3 4 5 6 0.
bytes stream_bytes() {
    bytes pixels(8 * 3);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (uint8_t)(i % 7);
    return gp4_encode(pixels, 8, 3);
}

struct placement_case {
    const char* name;
    bytes file;
    uint32_t header_at;
};

// Each placement is searched both ways: any_placement finds all three, at_start_only only the
// header at 0. After a find the stream stands 40 bytes past the header's start. A fresh stream
// then runs the check for the matching form, which must fill the same x, y, width and height.
TEST(gp4_search, every_placement_or_the_start_only) {
    const placement_case cases[] = {
        {"start", gp4_file(fields(), stream_bytes()), 0},
        {"signature", gp4_signature_file("Kivolaru", fields(), stream_bytes()), 16},
        {"offset", gp4_offset_file(77, fields(), stream_bytes()), 77},
    };
    for (const placement_case& c : cases) {
        SCOPED_TRACE(c.name);
        bytes data = c.file;
        for (gp4_search where : {gp4_search::any_placement, gp4_search::at_start_only}) {
            bitstream s(nullptr);
            ASSERT_TRUE(s.open_memory("memory", data.data(), (uint32_t)data.size(), false, 0));
            const bool found = find_gp4_header(s, nullptr, where);
            EXPECT_EQ(found, where == gp4_search::any_placement || c.header_at == 0);
            if (found) {
                EXPECT_EQ(s.tell(), (int64_t)(c.header_at + 40));  // at the bit stream
            }
            s.close();
        }
        bitstream s(nullptr);
        ASSERT_TRUE(s.open_memory("memory", data.data(), (uint32_t)data.size(), false, 0));
        gp4_header h{};
        uint32_t at = 0;
        // 16 is where the signature form puts the header; any other nonzero offset is the offset
        // form, whose check also reports where it found the header.
        if (c.header_at == 16) {
            EXPECT_TRUE(check_gp4_signature_form(s, &h));
        } else if (c.header_at != 0) {
            EXPECT_TRUE(check_gp4_offset_form(s, &h, &at));
            EXPECT_EQ(at, c.header_at);
        } else {
            EXPECT_TRUE(check_gp4_header_at(s, &h, 0));
        }
        EXPECT_EQ(h.x, 16u);
        EXPECT_EQ(h.y, 2u);
        EXPECT_EQ(h.width, 8u);
        EXPECT_EQ(h.height, 3u);
        s.close();
    }
}

TEST(gp4_search, the_filled_header_decodes_where_the_search_left_the_stream) {
    bytes data = gp4_offset_file(300, fields(), stream_bytes());
    bitstream s(nullptr);
    ASSERT_TRUE(s.open_memory("memory", data.data(), (uint32_t)data.size(), false, 0));
    _pixelinfo info{};
    ASSERT_TRUE(find_gp4_header(s, &info, gp4_search::any_placement));
    EXPECT_EQ(info.left, 16);
    EXPECT_EQ(info.header.biBitCount, 4);
    EXPECT_EQ(info.transparent[3], 0xFF);
    EXPECT_EQ(info.palette[1].rgbRed, 0x11);
    EXPECT_EQ(info.palette[1].rgbGreen, 0xEE);
    EXPECT_EQ(info.palette[1].rgbBlue, 0x33);
    BYTE* bits = nullptr;
    ASSERT_EQ(decode_gp4_picture(s, &info, nullptr, &bits), ERR_OK);
    // Top row 0 1 2 3 4 5 6 0 is the last of three block rows of stride 4.
    EXPECT_EQ(bits[8], 0x01);
    // Two 4-bit pixels go to a byte, the first in the high nibble: pixels 2 and 3 give 0x23, and 6
    // then 0 give 0x60.
    EXPECT_EQ(bits[9], 0x23);
    EXPECT_EQ(bits[10], 0x45);
    EXPECT_EQ(bits[11], 0x60);
    heap_free(bits);
    s.close();
}

TEST(gp4_search, validation_needs_the_whole_stream) {
    bytes full = stream_bytes();
    // Every prefix, from empty to one byte short, must fail validation of the 8-by-3 columns.
    for (size_t n = 0; n < full.size(); n++) {
        bytes cut(full.begin(), full.begin() + (long)n);
        bitstream s(nullptr);
        if (cut.empty()) cut.push_back(0xFF);  // one bits, and then none
        ASSERT_TRUE(s.open_memory("memory", cut.data(), (uint32_t)cut.size(), false, 0));
        EXPECT_FALSE(validate_gp4_columns(s, 8, 3)) << n;
        s.close();
    }
}

}  // namespace
