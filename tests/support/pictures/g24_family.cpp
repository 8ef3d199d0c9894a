// What the G24 family's tests share.
#include "g24_family.h"

namespace {

// Scales a 5-bit field to 0..255, truncating: 31 gives 255, 16 gives 131.
uint8_t level5(uint32_t v) { return (uint8_t)((v & 31) * 255 / 31); }

}  // namespace

bytes bgr_of_555(const words& w) {
    bytes out;
    // Blue is bits 0-4, green bits 5-9 and red bits 10-14; bit 15 is ignored. 0x7C00 gives 0, 0,
    // 255.
    for (uint16_t v : w) out.insert(out.end(), {level5(v), level5(v >> 5), level5(v >> 10)});
    return out;
}

bytes bgr_of_565(const words& w) {
    bytes out;
    // Green takes the six bits 5-10 and red bits 11-15.
    for (uint16_t v : w) out.insert(out.end(), {level5(v), (uint8_t)((v >> 5 & 63) * 255 / 63), level5(v >> 11)});
    return out;
}

bytes bgr_of_lm1(const words& w) {
    bytes out;
    // Green takes the five bits 6-10; red is bits 11-15 as in 565.
    for (uint16_t v : w) out.insert(out.end(), {level5(v), level5(v >> 6), level5(v >> 11)});
    return out;
}

expected_picture picture24(int32_t width, int32_t height, const bytes& bgr_top_first, int32_t source_depth,
                           int32_t left, int32_t top) {
    expected_picture e;
    e.left = left;
    e.top = top;
    e.source_depth = source_depth;
    e.width = width;
    e.height = height;
    e.bit_count = 24;
    e.pixels = bgr_top_first;
    return e;
}

void expect_decodes(plugin_runner& p, const bytes& file, const expected_picture& want) {
    // EXPECT lets the decode still run when the check disagrees.
    EXPECT_EQ(p.is_supported(file), ERR_OK);
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
    expect_picture(pic, want);
}

memory_stream::memory_stream(bytes d) : data(std::move(d)) {
    // The stream reads this object's own buffer. data is declared before s, so it exists first and
    // outlives the stream.
    s.open_memory("memory", data.data(), (uint32_t)data.size(), false, 0);
}

// Closes the stream before data is destroyed.
memory_stream::~memory_stream() { s.close(); }

bytes gp8_palette(uint8_t fourth) {
    bytes out;
    // The fourth byte is the same in every entry.
    for (const RGBQUAD& q : gp8_quads()) out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, fourth});
    return out;
}

std::vector<RGBQUAD> gp8_quads() { return rgbquads(pattern_palette(256)); }

std::vector<piasdats_record_case> piasdats_record_cases() {
    const uint16_t RED = 0x7C00, BLUE = 0x001F;
    // Width 4 by height 2 is 8 pixels: RED covers one and 0xD001 the other seven.
    const bytes good = piasdats_record(4, 2, {RED, 0xD001});  // 1 + 7 pixels
    auto with_size = [&](uint32_t d) {
        bytes b = good;
        // Overwrites only the D field at offset 0, so the codes stay as they are while D disagrees
        // with them.
        set_u32(b, 0, d);
        return b;
    };
    // Both keep D and change the file's length by one byte, against the D + 8 rule.
    bytes longer = good, shorter = good;
    longer.push_back(0);
    shorter.pop_back();
    return {
        {"codes that cover the picture", good, true},
        {"the last code 5 pixels past", piasdats_record(2, 2, {RED, BLUE, 0xD001}), true},
        {"codes left over after the picture", piasdats_record(4, 2, {RED, 0xD001, RED}), false},
        {"pixels left uncovered", piasdats_record(4, 2, {RED, 0xC001}), false},
        {"D odd", with_size(5), false},
        {"D one code short of the file", with_size(2), false},
        {"a byte more than D + 8", longer, false},
        {"a byte less than D + 8", shorter, false},
        {"width 0", piasdats_record(0, 2, {RED}), false},
        {"height 0x8000", piasdats_record(1, 0x8000, {0xF001}), false},
        {"no codes", piasdats_record(1, 1, {}), false},
    };
}
