// pt1-pic through the host: the header rules, a stream that must unpack to the picture and end with the file,
// references into every pre-filled part of the ring, and rows as wide as the ring allows.
#include <functional>

#include "gf_family.h"
#include "pt1_writer.h"

namespace {

// pt1 pictures are 24-bit with no palette. The pixels are compared as the same BGR triples that
// were packed.
expected_picture pt1_expected(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const bytes& bgr) {
    expected_picture e;
    e.left = (int32_t)x;
    e.top = (int32_t)y;
    e.width = (int32_t)width;
    e.height = (int32_t)height;
    e.bit_count = 24;
    e.pixels = bgr;
    return e;
}

// Each index v from the test pattern becomes three bytes v*4, 255 - v*3 and v*7, truncated to 8
// bits. For example, v = 10 gives 40, 225, 70.
bytes test_bgr(uint32_t width, uint32_t height, uint32_t seed) {
    bytes idx = test_indices(width, height, 64, seed);
    bytes out;
    for (uint8_t v : idx) {
        out.push_back((uint8_t)(v * 4));
        out.push_back((uint8_t)(255 - v * 3));
        out.push_back((uint8_t)(v * 7));
    }
    return out;
}

// A flag byte of references only, then each reference: ring position and length 3..18.
bytes references(const std::vector<std::pair<unsigned, unsigned>>& refs) {
    // A zero flag byte starts each group of eight items, marking them all as references. Each
    // reference is two bytes: the position's low 8 bits, then position bits 8 to 11 in the high
    // nibble and length - 3 in the low nibble. For example, (3328, 18) gives 0x00, 0xDF. Positions
    // above 4095 or lengths outside 3..18 do not fit these two bytes.
    bytes b;
    for (size_t i = 0; i < refs.size(); i++) {
        if (i % 8 == 0) b.push_back(0);
        b.push_back((uint8_t)refs[i].first);
        b.push_back((uint8_t)((refs[i].first >> 4 & 0xF0) | (refs[i].second - 3)));
    }
    return b;
}

// Each row is {width, height, x, y}. The cases are a single pixel at (1023, 1023), rows 1024
// pixels wide, and two ordinary sizes.
TEST(pt1, pictures_decode_exactly) {
    plugin_runner p("pt1-pic");
    const uint32_t sizes[][4] = {{23, 11, 100, 1000}, {1, 1, 1023, 1023}, {1024, 3, 0, 0}, {40, 30, 0, 0}};
    for (auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
        bytes bgr = test_bgr(s[0], s[1], s[1]);
        bytes file = pt1_file(s[2], s[3], s[0], s[1], pt1_pack(bgr));
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, pt1_expected(s[2], s[3], s[0], s[1], bgr));
    }
}

TEST(pt1, references_into_the_prefilled_ring) {
    plugin_runner p("pt1-pic");
    struct ref_case {
        const char* name;
        std::vector<std::pair<unsigned, unsigned>> refs;  // ring position, length
        bytes want;
    };
    auto values = [](std::initializer_list<int> list) {
        bytes b;
        for (int v : list) b.push_back((uint8_t)v);
        return b;
    };
    auto ascending = [](int from, int to) {
        bytes b;
        for (int v = from; v <= to; v++) b.push_back((uint8_t)v);
        return b;
    };
    // The cases read a 4096-byte ring in several zones. Positions 13v to 13v + 12 hold v; for
    // example, 75 = 13*5 + 10 still holds 5 and 78 is the first 6. Ascending values start at 3328,
    // descending values at 3584, and zeros at 3840. Spaces follow from 3968 up to the first write
    // position 4078, and zeros come after it.
    const ref_case cases[] = {
        {"13 bytes of each value: 0", {{0, 3}}, values({0, 0, 0})},
        {"13 bytes of each value: 5 then 6", {{13 * 5 + 10, 6}}, values({5, 5, 5, 6, 6, 6})},
        {"13 bytes of each value: 255", {{13 * 255, 12}}, bytes(12, 255)},
        {"ascending values", {{3328, 18}}, ascending(0, 17)},
        {"ascending into descending", {{3328 + 253, 6}}, values({253, 254, 255, 255, 254, 253})},
        {"descending into zeros", {{3584 + 252, 6}}, values({3, 2, 1, 0, 0, 0})},
        {"zeros into spaces", {{3840 + 126, 6}}, values({0, 0, 0x20, 0x20, 0x20, 0x20})},
        {"spaces, then the bytes the copy itself wrote at the write position", {{4075, 9}}, bytes(9, 0x20)},
        {"zeros from the write position on", {{4079, 3}}, bytes(3, 0)},
        {"writes and reads wrap at the end of the ring",
         {{3328, 18}, {4090, 9}},
         [&] {
             // The first copy writes 0..17 at 4078..4095. Reading 9 from 4090 therefore gives
             // 12..17, then wraps to positions 0..2, which this same copy has just written as 12,
             // 13, 14.
             bytes b = ascending(0, 17);
             bytes more = ascending(12, 17);
             b.insert(b.end(), more.begin(), more.end());
             more = ascending(12, 14);
             b.insert(b.end(), more.begin(), more.end());
             return b;
         }()},
    };
    for (const ref_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.want.size() % 3, 0u);
        // The one-row picture is exactly as wide as the copied bytes, three per pixel, so every
        // byte the references produce is checked.
        uint32_t width = (uint32_t)c.want.size() / 3;
        bytes file = pt1_file(0, 0, width, 1, references(c.refs));
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, pt1_expected(0, 0, width, 1, c.want));
    }
}

TEST(pt1, header_and_stream_rules) {
    plugin_runner p("pt1-pic");
    const bytes bgr = test_bgr(4, 3, 2);
    const bytes packed = pt1_pack(bgr);
    struct rule {
        const char* name;
        uint32_t x, y, width, height;
        ERRCODE want;
    };
    // Positions and sizes fit a 1024 by 1024 area: x + width and y + height at most 1024, width
    // and height 1 to 1024. For example, 0xFFFFFFFF + 2 wraps to 1 in 32 bits and must still be
    // refused.
    const rule rules[] = {
        {"x 1023 with width 1", 1023, 0, 1, 1, ERR_OK},
        {"x 1023 with width 2", 1023, 0, 2, 1, ERR_NOT_SUPPORTED},
        {"y 1023 with height 1", 0, 1023, 1, 1, ERR_OK},
        {"y 1023 with height 2", 0, 1023, 1, 2, ERR_NOT_SUPPORTED},
        {"x 1024", 1024, 0, 1, 1, ERR_NOT_SUPPORTED},
        {"width 0", 0, 0, 0, 1, ERR_NOT_SUPPORTED},
        {"width 1025", 0, 0, 1025, 1, ERR_NOT_SUPPORTED},
        {"height 0", 0, 0, 1, 0, ERR_NOT_SUPPORTED},
        {"height 1025", 0, 0, 1, 1025, ERR_NOT_SUPPORTED},
        {"x near 2^32", 0xFFFFFFFF, 0, 2, 1, ERR_NOT_SUPPORTED},
    };
    const bytes one_pixel = pt1_pack({1, 2, 3});
    for (const rule& r : rules) {
        // The stream holds one pixel, the size of every accepted row.
        bytes file = pt1_file(r.x, r.y, r.width, r.height, one_pixel);
        EXPECT_EQ(p.is_supported(file), r.want) << r.name;
    }

    struct stream_rule {
        const char* name;
        std::function<bytes()> make;
        ERRCODE want;
    };
    // packed holds the 4x3 = 12 pixels of bgr. A 13-pixel picture therefore runs out of stream,
    // and a 6-byte reference overfills a one-pixel, 3-byte picture. A trailing flag byte after the
    // last pixel breaks the rule that the stream ends with the file.
    const stream_rule streams[] = {
        {"valid", [&] { return pt1_file(0, 0, 4, 3, packed); }, ERR_OK},
        {"one byte after the stream", [&] {
             bytes b = pt1_file(0, 0, 4, 3, packed);
             b.push_back(0);
             return b;
         }, ERR_NOT_SUPPORTED},
        {"a stream one byte short", [&] {
             bytes b = pt1_file(0, 0, 4, 3, packed);
             b.pop_back();
             return b;
         }, ERR_NOT_SUPPORTED},
        {"a picture one pixel larger than the stream", [&] { return pt1_file(0, 0, 13, 1, packed); },
         ERR_NOT_SUPPORTED},
        {"a reference that passes the picture's end", [&] { return pt1_file(0, 0, 1, 1, references({{0, 6}})); },
         ERR_NOT_SUPPORTED},
        {"a flag byte left with no items", [&] {
             bytes b = pt1_file(0, 0, 1, 1, references({{0, 3}}));
             b.push_back(0);
             return b;
         }, ERR_NOT_SUPPORTED},
        {"the first word not 0", [&] {
             bytes b = pt1_file(0, 0, 4, 3, packed);
             b[0] = 1;
             return b;
         }, ERR_NOT_SUPPORTED},
        {"the second word not 0xFFFFFFFF", [&] {
             bytes b = pt1_file(0, 0, 4, 3, packed);
             // Setting byte 7 to 0x7F leaves the second word no longer all ones.
             b[7] = 0x7F;
             return b;
         }, ERR_NOT_SUPPORTED},
        {"32 bytes", [&] { return pt1_file(0, 0, 4, 3, {}); }, ERR_NOT_SUPPORTED},
    };
    // Every factory builds a fresh file, and both entry points must give the same code for it.
    for (const stream_rule& r : streams) {
        bytes b = r.make();
        EXPECT_EQ(p.is_supported(b), r.want) << r.name;
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(b, &pic), r.want) << r.name;
    }
}

}  // namespace
